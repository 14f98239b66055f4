#include "town/FallReset.h"

#include <string>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "town/ManagerScene.h"

namespace pt {

Vector3 FallReset::Target() const {
  if (resetPoint) return resetPoint->transform().position();
  if (ManagerScene::Instance && ManagerScene::Instance->myPosition)
    return ManagerScene::Instance->myPosition->transform().position();
  return transform().position();
}

void FallReset::LateUpdate() {
  Scene& scene = gameObject().scene();
  auto putBack = [&](Component* mover) {
    Transform& t = mover->transform();
    if (t.position().y >= floorY) return false;
    Log::Trace("FallReset: '" + mover->gameObject().Path() + "' fell out of the town; back at the spawn point");
    t.setPosition(Target());
    return true;
  };
  // Checked once a second of frames is plenty: a fall to floorY takes longer than that.
  if (++frame_ % kEvery != 0) return;
  // The movers are looked up again only when components came or went: with a crowd, a search
  // through every component of the town each second costs more than the checks themselves.
  if (&scene != cachedScene_ || scene.componentsVersion() != cachedVersion_) {
    cachedScene_ = &scene;
    cachedVersion_ = scene.componentsVersion();
    controllers_ = scene.FindObjectsOfType<CharacterController>(true);
    bodies_ = scene.FindObjectsOfType<Rigidbody>(true);
  }
  for (CharacterController* c : controllers_)
    if (c->isActiveAndEnabled()) putBack(c);
  for (Rigidbody* r : bodies_)
    if (r->isActiveAndEnabled() && putBack(r)) r->velocity = Vector3::zero();
}

void FallReset::Describe(TypeBuilder<FallReset>& t) {
  t.field("floorY", &FallReset::floorY);
  t.field("resetPoint", &FallReset::resetPoint);
}

PT_COMPONENT(FallReset) { FallReset::Describe(t); }

}  // namespace pt
