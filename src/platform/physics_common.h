#pragma once
// Trigger delivery shared by the 3D and 2D worlds (physics.cpp, physics2d.cpp); not for game code.
#include "platform/physics.h"
#include "platform/scene.h"

namespace pt::physics_detail {

// The three callbacks a collider kind's trigger events arrive through.
template <typename ColliderT>
struct TriggerHooks {
  void (Component::*enter)(ColliderT&);
  void (Component::*stay)(ColliderT&);
  void (Component::*exit)(ColliderT&);
  bool twoD;  // which of the two stay callbacks a component may leave as it is
};

// The collider's own object hears it, and so does the body it belongs to when that sits higher up.
// A callback may hide or destroy the object, which stops the rest of its components hearing it.
// A component whose type has no stay callback of its own is not asked to stay again.
template <typename ColliderT>
void DeliverTriggerEvent(TriggerLedger::Kind kind, ColliderT& me, ColliderT& them, TriggerHooks<ColliderT> hooks) {
  const bool stay = kind == TriggerLedger::Kind::Stay;
  void (Component::*hook)(ColliderT&) = kind == TriggerLedger::Kind::Enter ? hooks.enter
                                        : stay                             ? hooks.stay
                                                                           : hooks.exit;
  GameObject* receivers[2] = {&me.gameObject(), nullptr};
  if (auto* rb = me.attachedRigidbody(); rb && &rb->gameObject() != receivers[0]) receivers[1] = &rb->gameObject();
  auto skips = [&](const Component* c) { return hooks.twoD ? c->skipsTriggerStay2D() : c->skipsTriggerStay(); };
  for (GameObject* o : receivers) {
    if (!o || (stay && o->staysUnheard(hooks.twoD))) continue;
    // A component is known to ignore stays from its first one on; once every one does, the
    // object is passed over.
    bool anyListens = false, whole = true;
    for (size_t i = 0; i < o->components().size(); ++i) {
      Component* c = o->components()[i].get();
      if (c->destroyed() || (stay && skips(c))) continue;
      if (o->destroyed() || !o->activeInHierarchy()) {
        whole = false;
        break;
      }
      (c->*hook)(them);
      anyListens |= !c->destroyed() && !skips(c);
    }
    if (stay && whole && !anyListens) o->setStaysUnheard(hooks.twoD);
  }
}

// `inWorld`: the collider still has its place in the physics world. Enabled on a shown object but
// already out of the world means it is being destroyed, and hears nothing more.
inline bool CanReceiveTrigger(const Component& collider, bool inWorld) {
  const GameObject& o = collider.gameObject();
  if (collider.destroyed() || o.destroyed() || !o.activeInHierarchy()) return false;
  return inWorld || !collider.enabled();
}

}  // namespace pt::physics_detail
