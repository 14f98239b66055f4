/*
 * Turns a displayed model about its own up axis. The per-frame drag and both button operations
 * work out an angle in degrees and pass it to Turn, which does nothing without a model.
 */
#include "player/rotation.h"

#include <filesystem>

#include "platform/data.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/time.h"

namespace pt {

void rotation::Start() {
  const std::string store = Store::Path().empty() ? Store::DefaultPath() : Store::Path();
  Log::Trace(std::filesystem::path(store).parent_path().string());
}

// With the default 200, an axis value of 0.5 over a 0.02 s frame turns 2 degrees.
void rotation::Update() { Turn(CrossInput::GetAxis("Mouse X") * Time::deltaTime() * m_RotationCoeff); }

// While rotat is 0, one press turns exactly 10 degrees, whatever the frame time.
void rotation::right() { Turn(rotat * Time::deltaTime() + 10); }

void rotation::left() { Turn(rotat * Time::deltaTime() - 10); }

void rotation::Turn(float degrees) {
  if (!playerObject) return;
  // About the model's own up axis, after its current turn.
  Transform& t = playerObject->transform();
  t.setLocalRotation(t.localRotation() * Quaternion::AngleAxis(degrees, Vector3::up()));
}

// A member of the class because it registers rotat, which is private.
void rotation::Describe(TypeBuilder<rotation>& t) {
  t.field("rotat", &rotation::rotat);
  t.field("playerObject", &rotation::playerObject);
  t.field("m_RotationCoeff", &rotation::m_RotationCoeff);
  t.op("right", &rotation::right);
  t.op("left", &rotation::left);
}

PT_COMPONENT(rotation) { rotation::Describe(t); }

}  // namespace pt
