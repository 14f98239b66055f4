#pragma once
// The third-person motor of every character the player steers (the town avatar, the race
// mount). Each frame it lets its movement state read the controls, ramps the horizontal speed,
// turns the body and moves the capsule; beside that it glides into and out of a seat.
//
// Tuning lives in three records owned by the component; template data may override any value.
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/data.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace pt {

class ICharacterState;

class MovementSettings {
 public:
  float Acceleration() const { return acceleration_; }
  void Acceleration(float v) { acceleration_ = v; }
  float WalkSpeed() const { return walkSpeed_; }
  void WalkSpeed(float v) { walkSpeed_ = v; }
  float JogSpeed() const { return jogSpeed_; }
  void JogSpeed(float v) { jogSpeed_ = v; }
  float SprintSpeed() const { return sprintSpeed_; }
  void SprintSpeed(float v) { sprintSpeed_ = v; }
  float JumpForce() const { return jumpForce_; }
  void JumpForce(float v) { jumpForce_ = v; }

  static void Describe(TypeBuilder<MovementSettings>& r);

 private:
  float acceleration_ = 10;  // units/s², up and down alike
  float walkSpeed_ = 2;
  float jogSpeed_ = 4;
  float sprintSpeed_ = 6;
  float jumpForce_ = 10;  // take-off speed, units/s
};

class GravitySettings {
 public:
  float GravityStrength() const { return gravityStrength_; }
  void GravityStrength(float v) { gravityStrength_ = v; }
  float MaxFallSpeed() const { return maxFallSpeed_; }
  void MaxFallSpeed(float v) { maxFallSpeed_ = v; }
  float GroundedGravityForce() const { return groundedGravityForce_; }
  void GroundedGravityForce(float v) { groundedGravityForce_ = v; }

  static void Describe(TypeBuilder<GravitySettings>& r);

 private:
  float gravityStrength_ = 27;
  float maxFallSpeed_ = 38;
  float groundedGravityForce_ = 9;  // keeps the capsule pressed onto slopes and steps down
};

class RotationSettings {
 public:
  float RotationSmoothing() const { return rotationSmoothing_; }
  void RotationSmoothing(float v) { rotationSmoothing_ = v; }
  bool OrientRotationToMovement() const { return orientRotationToMovement_; }
  // The two facing modes exclude each other through these setters only; data may set both.
  void OrientRotationToMovement(bool v) {
    orientRotationToMovement_ = v;
    if (v) useControlRotation_ = false;
  }
  bool UseControlRotation() const { return useControlRotation_; }
  void UseControlRotation(bool v) {
    useControlRotation_ = v;
    if (v) orientRotationToMovement_ = false;
  }

  static void Describe(TypeBuilder<RotationSettings>& r);

 private:
  float rotationSmoothing_ = 15;  // fraction of the remaining turn per second; 0 or less: at once
  bool orientRotationToMovement_ = true;
  bool useControlRotation_ = false;
};

class Character : public Component {
 public:
  enum class CharacterPosition : int { normal = 0, sitDawn = 1, sitstop = 2, none = 3 };

  // Master switch: while false the character does nothing at all, seat keys included.
  bool Startmove = false;
  // Seat pose and stand-up pose, set by the seat before it sits the player down.
  GameObject* setPosition1 = nullptr;
  GameObject* setPosition2 = nullptr;
  // A spawned avatar cannot name the scene's camera_ in its template: with this set and no
  // camera_ given, it reads input relative to the main camera_ found before its first frame.
  bool useMainCamera = false;

  // --- Properties. ---
  ICharacterState* CurrentState() const { return currentState_; }
  void CurrentState(ICharacterState* state) { currentState_ = state; }
  Vector3 MoveVector() const { return moveVector_; }
  void MoveVector(const Vector3& v);  // picks the speed band, then stores the direction
  Quaternion ControlRotation() const { return controlRotation_; }
  void ControlRotation(const Quaternion& q);  // also aligns the heading when asked to
  pt::Camera* Camera() const { return camera_; }
  CharacterController* Controller() const { return controller_; }
  pt::MovementSettings& MovementSettings() { return movementSettings_; }
  void MovementSettings(const pt::MovementSettings& s) { movementSettings_ = s; }
  pt::GravitySettings& GravitySettings() { return gravitySettings_; }
  void GravitySettings(const pt::GravitySettings& s) { gravitySettings_ = s; }
  pt::RotationSettings& RotationSettings() { return rotationSettings_; }
  void RotationSettings(const pt::RotationSettings& s) { rotationSettings_ = s; }
  bool IsWalking() const { return isWalking_; }
  void IsWalking(bool x);
  bool IsJogging() const { return isJogging_; }
  void IsJogging(bool x);
  bool IsSprinting() const { return isSprinting_; }
  void IsSprinting(bool x);
  // What the mover measured in its latest move.
  bool IsGrounded() const { return controller_ && controller_->isGrounded(); }
  Vector3 Velocity() const { return controller_ ? controller_->velocity() : Vector3::zero(); }
  Vector3 HorizontalVelocity() const;
  Vector3 VerticalVelocity() const { return Vector3(0, Velocity().y, 0); }
  float HorizontalSpeed() const { return HorizontalVelocity().magnitude(); }
  float VerticalSpeed() const { return Velocity().y; }

  // Run-time state, read by tests, scripts and the movement states.
  CharacterPosition characterPosition() const { return characterPosition_; }
  float maxHorizontalSpeed() const { return maxHorizontalSpeed_; }
  float targetHorizontalSpeed() const { return targetHorizontalSpeed_; }
  float currentHorizontalSpeed() const { return currentHorizontalSpeed_; }
  float CurrentVerticalSpeed() const { return currentVerticalSpeed_; }
  void CurrentVerticalSpeed(float v) { currentVerticalSpeed_ = v; }
  Animator* animator() const { return animator_; }
  // Where the character stood at the end of its latest frame step; scripts read it as a field.
  Vector3 position() const { return position_; }

  // --- Operations. ---
  void Jump();
  void ToggleWalk();
  void ApplyGravity(bool isGrounded);
  void ResetVerticalSpeed() { currentVerticalSpeed_ = 0; }
  void SitStart();
  void SitStop();

  void Awake() override;
  void Start() override;
  void Update() override;

  static void Describe(TypeBuilder<Character>& t);

 private:
  void Step();
  void UpdateHorizontalSpeed();
  void ApplyMotion();
  bool AlignRotationWithControlRotationY();
  bool OrientRotationToMoveVector(const Vector3& direction);
  void Glide(GameObject* pose);
  Routine Wait(float waitTime);

  CharacterPosition characterPosition_ = CharacterPosition::normal;
  Animator* animator_ = nullptr;
  pt::Camera* camera_ = nullptr;
  pt::MovementSettings movementSettings_;
  pt::GravitySettings gravitySettings_;
  pt::RotationSettings rotationSettings_;
  Vector3 moveVector_;
  Quaternion controlRotation_;
  CharacterController* controller_ = nullptr;
  bool isWalking_ = false;
  bool isJogging_ = false;
  bool isSprinting_ = false;
  float maxHorizontalSpeed_ = 0;
  float targetHorizontalSpeed_ = 0;
  float currentHorizontalSpeed_ = 0;
  float currentVerticalSpeed_ = 0;
  ICharacterState* currentState_ = nullptr;
  Vector3 position_;
  bool seatWarned_ = false;
  bool noSeatTraced_ = false;  // one trace line per run of asks to sit with no seat pose
};

}  // namespace pt
