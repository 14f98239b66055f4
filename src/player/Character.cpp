/*
 * Turns the player's input into movement in stages that share the stored speeds and the move
 * direction. In normal mode the current state runs first, so the direction and speeds it sets are
 * used in the same frame; the horizontal speed then ramps towards its target and the controller is
 * moved. The seat modes bypass all that and draw the transform towards a pose. While airborne the
 * vertical speed is rebuilt from the controller's measured velocity, so each move feeds the next
 * frame's gravity.
 */
#include "player/Character.h"

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/time.h"
#include "player/CharacterStateBase.h"
#include "player/ICharacterState.h"

namespace pt {

void Character::Awake() {
  controller_ = GetComponent<CharacterController>();
  animator_ = GetComponent<Animator>();
  if (!controller_) Log::Error("Character on '" + gameObject().Path() + "': no CharacterController on the object");
  if (!animator_) Log::Error("Character on '" + gameObject().Path() + "': no Animator on the object");
  // Assigned directly rather than through ToState, so OnEnter does not run for this first state.
  currentState_ = CharacterStateBase::GROUNDED_STATE;
  // The speed limit starts at 0, and MoveVector would take any input for none until a gait sets
  // it.
  IsJogging(true);
}

void Character::Start() {
  if (!camera_ && useMainCamera) camera_ = pt::Camera::main();
  position_ = transform().position();
}

// ---- Properties -----------------------------------------------------------------------------

void Character::MoveVector(const Vector3& v) {
  // The input's length scales the gait's limit, and the result only picks a speed band. Jogging
  // with the default limit of 4, a length of 0.5 gives 2 and so WalkSpeed, while 0.6 gives 2.4 and
  // so JogSpeed.
  const float m = v.magnitude();
  const float s = m * maxHorizontalSpeed_;
  const pt::MovementSettings& ms = movementSettings_;
  // No input: slow down along the way it was going, so the direction is kept.
  if (s < Mathf::Epsilon) {
    targetHorizontalSpeed_ = 0;
    return;
  }
  if (s > 0.01f && s <= ms.WalkSpeed()) {
    targetHorizontalSpeed_ = ms.WalkSpeed();
  } else if (s > ms.WalkSpeed() && s <= ms.JogSpeed()) {
    targetHorizontalSpeed_ = ms.JogSpeed();
  } else if (s > ms.JogSpeed()) {
    targetHorizontalSpeed_ = ms.SprintSpeed();
  }
  moveVector_ = v;
  // Unit length, because ApplyMotion multiplies this by the speed and the input's length has
  // already been used to pick the band.
  if (s > 0.01f) moveVector_ = m > 0.00001f ? v / m : Vector3::zero();
}

void Character::ControlRotation(const Quaternion& q) {
  controlRotation_ = q;
  AlignRotationWithControlRotationY();
}

Vector3 Character::HorizontalVelocity() const {
  const Vector3 v = Velocity();
  return Vector3(v.x, 0, v.z);
}

void Character::IsWalking(bool x) {
  isWalking_ = x;
  if (x) {
    isJogging_ = false;
    isSprinting_ = false;
    // The limit is a copy: changing the settings later has no effect on it until a gait is chosen
    // again. Passing false leaves it as it was.
    maxHorizontalSpeed_ = movementSettings_.WalkSpeed();
  }
}

void Character::IsJogging(bool x) {
  if (x) {
    isWalking_ = false;
    isSprinting_ = false;
    maxHorizontalSpeed_ = movementSettings_.JogSpeed();
  }
  isJogging_ = x;
}

void Character::IsSprinting(bool x) {
  isSprinting_ = x;
  if (x) {
    isWalking_ = false;
    isJogging_ = false;
    maxHorizontalSpeed_ = movementSettings_.SprintSpeed();
  } else if (!isWalking_ && !isJogging_) {
    // Letting go of Sprint jogs, even if walking was on before sprinting.
    IsJogging(true);
  }
}

// ---- Operations -----------------------------------------------------------------------------

void Character::Jump() {
  // ApplyGravity overwrites this speed, so within a frame the jump has to come after gravity and
  // before ApplyMotion, or the take-off is lost.
  currentVerticalSpeed_ = movementSettings_.JumpForce();
  if (animator_) animator_->SetTrigger("IsJumpRun");
}

void Character::ToggleWalk() {
  IsWalking(!isWalking_);
  // Switching walking off leaves no gait set, so jogging takes over and brings its own limit.
  if (!isWalking_ && !isJogging_) IsJogging(true);
}

// Rising at a measured 10 with the default strength of 27, a 0.02 s frame leaves 10 - 0.54 = 9.46.
// Falling speeds are negative, so std::max is what caps the fall, by default at -38.
void Character::ApplyGravity(bool isGrounded) {
  if (isGrounded) {
    currentVerticalSpeed_ = -gravitySettings_.GroundedGravityForce();
    return;
  }
  // From the measured vertical speed, not the stored one: a bump of the head ends the rise.
  currentVerticalSpeed_ = std::max(VerticalSpeed() - gravitySettings_.GravityStrength() * Time::deltaTime(),
                                   -gravitySettings_.MaxFallSpeed());
}

void Character::SitStart() {
  // Without a seat pose the glide would have no target and the character would freeze until P
  // with nothing on screen to say why: there is nothing to sit on, so O does nothing.
  if (!setPosition1) {
    if (!noSeatTraced_) Log::Trace("Character on '" + gameObject().Path() + "': no seat pose, nothing to sit on");
    noSeatTraced_ = true;
    return;
  }
  noSeatTraced_ = false;
  // From the next Step on the movement state no longer runs. This mode has no timer of its own; it
  // takes SitStop to leave it.
  characterPosition_ = CharacterPosition::sitDawn;
  if (animator_) {
    // A stand-up asked for earlier (P held before any seat) must not replay the moment the
    // graph sits down; the same holds the other way round.
    animator_->ResetTrigger("SitStoolStop");
    animator_->SetTrigger("SitStoolStart");
  }
}

void Character::SitStop() {
  // Step now glides towards setPosition2 until the wait started below hands control back to the
  // movement state.
  characterPosition_ = CharacterPosition::sitstop;
  if (animator_) {
    animator_->ResetTrigger("SitStoolStart");
    animator_->SetTrigger("SitStoolStop");
  }
  StartCoroutine(Wait(1));
}

Routine Character::Wait(float waitTime) {
  // Not cancelled by a later SitStart: the wait always brings the character back.
  co_await WaitForSeconds(waitTime);
  characterPosition_ = CharacterPosition::normal;
}

// ---- Frame ----------------------------------------------------------------------------------

void Character::Update() {
  Step();
  position_ = transform().position();
}

void Character::Step() {
  if (!Startmove) return;
  switch (characterPosition_) {
    case CharacterPosition::sitDawn:
      Glide(setPosition1);
      break;
    case CharacterPosition::sitstop:
      Glide(setPosition2);
      break;
    case CharacterPosition::normal:
      if (currentState_) currentState_->Update(*this);
      UpdateHorizontalSpeed();
      ApplyMotion();
      break;
    case CharacterPosition::none:
      break;
  }
  // Read after the switch, so a new mode first acts in the next frame. With both keys down SitStop
  // runs last and its mode stands.
  if (CrossInput::GetKey(KeyCode::O)) SitStart();
  if (CrossInput::GetKey(KeyCode::P)) SitStop();
}

// A 0.02 s frame closes 2% of what remains, so fifty of them cover 1 - 0.98^50, about 64%. That is
// roughly how far a stand-up glide gets in the one second SitStop gives it.
void Character::Glide(GameObject* pose) {
  if (!pose) {
    // Step calls this every frame, and nothing clears the flag, so the error is logged once per
    // character.
    if (!seatWarned_)
      Log::Error("Character on '" + gameObject().Path() + "': a seat glide without a seat pose; staying put");
    seatWarned_ = true;
    return;
  }
  // The fraction is the frame time itself: the pose is approached ever more slowly, never passed.
  const float f = Time::deltaTime();
  Transform& t = transform();
  const Transform& p = pose->transform();
  t.SetPositionAndRotation(Vector3::Slerp(t.position(), p.position(), f),
                           Quaternion::Slerp(t.rotation(), p.rotation(), f));
}

void Character::UpdateHorizontalSpeed() {
  float& c = currentHorizontalSpeed_;
  const float t = targetHorizontalSpeed_;
  // Within 0.1 the speed snaps to its target. Otherwise it changes by acceleration times frame
  // time: 10 * 0.02 = 0.2 a frame, so 0 to 4 takes about 0.4 s. The min and max keep a long frame
  // from overshooting.
  if (std::fabs(c - t) < 0.1f) {
    c = t;
    return;
  }
  const float step = movementSettings_.Acceleration() * Time::deltaTime();
  c = c < t ? std::min(c + step, t) : std::max(c - step, t);
}

void Character::ApplyMotion() {
  // MoveVector keeps the last direction when input stops, so the body can finish its turn while
  // slowing down.
  OrientRotationToMoveVector(moveVector_);
  if (!controller_) return;
  const Vector3 velocity = moveVector_ * currentHorizontalSpeed_ + Vector3::up() * currentVerticalSpeed_;
  controller_->Move(velocity * Time::deltaTime());
}

bool Character::AlignRotationWithControlRotationY() {
  if (!rotationSettings_.UseControlRotation()) return false;
  // Only the heading is taken; the look rotation's tilt would lean the whole body.
  const float yaw = controlRotation_.eulerAngles().y;
  transform().setRotation(Quaternion::Euler(0, yaw, 0));
  return true;
}

bool Character::OrientRotationToMoveVector(const Vector3& direction) {
  // A zero direction has no heading to look along, so the present rotation stays.
  if (!rotationSettings_.OrientRotationToMovement() || direction.sqrMagnitude() == 0) return false;
  const Quaternion target = Quaternion::LookRotation(direction, Vector3::up());
  const float smoothing = rotationSettings_.RotationSmoothing();
  // With smoothing 15, a 0.02 s frame turns 0.3 of the remaining angle. From 1/15 s upwards the
  // cap of 1 lands on the target instead of beyond it.
  if (smoothing > 0) {
    transform().setRotation(
        Quaternion::Slerp(transform().rotation(), target, std::min(smoothing * Time::deltaTime(), 1.0f)));
  } else {
    transform().setRotation(target);
  }
  return true;
}

// ---- Scene data -----------------------------------------------------------------------------

void MovementSettings::Describe(TypeBuilder<MovementSettings>& r) {
  r.field("acceleration", &MovementSettings::acceleration_);
  r.field("walkSpeed", &MovementSettings::walkSpeed_);
  r.field("jogSpeed", &MovementSettings::jogSpeed_);
  r.field("sprintSpeed", &MovementSettings::sprintSpeed_);
  r.field("jumpForce", &MovementSettings::jumpForce_);
}

void GravitySettings::Describe(TypeBuilder<GravitySettings>& r) {
  r.field("gravityStrength", &GravitySettings::gravityStrength_);
  r.field("maxFallSpeed", &GravitySettings::maxFallSpeed_);
  r.field("groundedGravityForce", &GravitySettings::groundedGravityForce_);
}

void RotationSettings::Describe(TypeBuilder<RotationSettings>& r) {
  r.field("rotationSmoothing", &RotationSettings::rotationSmoothing_);
  r.field("orientRotationToMovement", &RotationSettings::orientRotationToMovement_);
  r.field("useControlRotation", &RotationSettings::useControlRotation_);
}

// Being a member lets this name private fields. The entries point at the fields themselves, so a
// value written through them runs no setter: setting isWalking, for instance, leaves the other
// gait flags and the speed limit alone.
void Character::Describe(TypeBuilder<Character>& t) {
  t.field("Startmove", &Character::Startmove);
  t.field("setPosition1", &Character::setPosition1);
  t.field("setPosition2", &Character::setPosition2);
  t.field("camera", &Character::camera_);
  t.field("useMainCamera", &Character::useMainCamera);
  t.field("movementSettings", &Character::movementSettings_);
  t.field("gravitySettings", &Character::gravitySettings_);
  t.field("rotationSettings", &Character::rotationSettings_);
  // Run-time state, listed so scripts can read it.
  t.field("characterPosition", &Character::characterPosition_);
  t.field("currentHorizontalSpeed", &Character::currentHorizontalSpeed_);
  t.field("targetHorizontalSpeed", &Character::targetHorizontalSpeed_);
  t.field("currentVerticalSpeed", &Character::currentVerticalSpeed_);
  t.field("isWalking", &Character::isWalking_);
  t.field("isJogging", &Character::isJogging_);
  t.field("isSprinting", &Character::isSprinting_);
  t.field("position", &Character::position_);
  t.op("Jump", &Character::Jump);
  t.op("ToggleWalk", &Character::ToggleWalk);
  t.op("SitStart", &Character::SitStart);
  t.op("SitStop", &Character::SitStop);
}

PT_RECORD(MovementSettings, "MovementSettings") { MovementSettings::Describe(r); }
PT_RECORD(GravitySettings, "GravitySettings") { GravitySettings::Describe(r); }
PT_RECORD(RotationSettings, "RotationSettings") { RotationSettings::Describe(r); }
PT_ENUM(Character::CharacterPosition, "Character.CharacterPosition",
        {{"normal", Character::CharacterPosition::normal},
         {"sitDawn", Character::CharacterPosition::sitDawn},
         {"sitstop", Character::CharacterPosition::sitstop},
         {"none", Character::CharacterPosition::none}});
PT_COMPONENT(Character) { Character::Describe(t); }

}  // namespace pt
