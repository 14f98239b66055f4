#include "minigames/MovingArrowController.h"

#include "platform/animation.h"
#include "platform/log.h"
#include "platform/physics2d.h"
#include "platform/random.h"
#include "platform/ui.h"

namespace pt {

void MovingArrowController::Awake() { gameObject().scene().Destroy(&gameObject(), kLifetime); }

void MovingArrowController::Start() {
  if (!color.empty()) {
    mat = color[static_cast<size_t>(Random::Range(0, static_cast<int>(color.size())))];
  } else {
    Log::Error("MovingArrowController: '" + gameObject().name() + "' has no colours to draw from");
  }
  anim = GetComponent<Animator>();
  rb = GetComponent<Rigidbody2D>();
  rendrer = GetComponent<Image>();
  if (rendrer) rendrer->color = mat;
  // The template gives the speed in canvas units, the body moves in screen pixels: scaled once
  // here, the arrow takes as long to cross its lane on every screen size.
  if (rb) {
    if (const RectTransform* rt = GetComponent<RectTransform>())
      if (const Canvas* c = rt->canvas()) rb->velocity = rb->velocity * c->scaleFactor();
  }
}

void MovingArrowController::taskEnded() {
  if (hit_) return;
  hit_ = true;
  if (anim) anim->SetBool("pop", true);
  // A static body leaves every hit zone, so the lane hears this arrow's exit at the next step.
  if (rb) rb->bodyType = RigidbodyType2D::Static;
  gameObject().scene().Destroy(&gameObject(), kPopSeconds);
}

PT_COMPONENT(MovingArrowController) {
  t.field("color", &MovingArrowController::color);
  t.op("taskEnded", &MovingArrowController::taskEnded);
}

}  // namespace pt
