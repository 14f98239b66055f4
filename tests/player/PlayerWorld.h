#pragma once
// A small world for the player tests: a floor, boxes placed by the test, and characters built
// as the avatar template builds them (capsule mover, Animator on the player graph, motor,
// animation feed). Frames are 1/60 s, input goes in through the touch-joystick library.
#include <gtest/gtest.h>

#include <string>

#include "platform/animation.h"
#include "platform/data.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "player/Character.h"
#include "player/CharacterAnimator.h"
#include "player/PlayerInput.h"

namespace pt {

class PlayerWorld : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60;

  void SetUp() override {
    Time::Reset();
    InputFeed::Reset();
    PlayerInput::Reset();
    Random::InitState(1);
    Log::ClearCaptured();
    Scene::SetCurrent(&scene);
  }
  void TearDown() override {
    scene.Unload();
    Scene::SetCurrent(nullptr);
    InputFeed::Reset();
    Time::Reset();
  }

  // A solid box centred at `center`.
  GameObject* Box(const std::string& name, Vector3 center, Vector3 size) {
    GameObject* o = scene.CreateObject(name);
    o->transform().setPosition(center);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }
  GameObject* Floor(float halfSize = 100) { return Box("Floor", {0, -0.5f, 0}, {halfSize * 2, 1, halfSize * 2}); }

  // Feet at `feet`, facing +Z.
  Character* MakeCharacter(Vector3 feet, const std::string& name = "Avatar") {
    GameObject* o = scene.CreateObject(name);
    o->setTag("Player");
    o->transform().setPosition(feet);
    auto* cc = o->AddComponent<CharacterController>();
    cc->radius = 0.3f;
    cc->height = 1.6f;
    cc->center = {0, 0.8f, 0};
    auto* animator = o->AddComponent<Animator>();
    animator->controller = Resources::LoadAnimationGraph("Animations/player.json");
    Character* c = o->AddComponent<Character>();
    c->Startmove = true;
    o->AddComponent<CharacterAnimator>();
    return c;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Frame(kFrame);
  }
  // A new mover has not touched anything yet, so a character starts with a short drop onto
  // the ground; this waits until it stands in the grounded state.
  void Settle(Character* c) {
    for (int i = 0; i < 30 && !(c->IsGrounded() && i > 3); ++i) scene.Frame(kFrame);
    ASSERT_TRUE(c->IsGrounded());
  }
  // Frames until `done` holds, at most `limit`; the number run.
  template <typename F>
  int FramesUntil(F done, int limit) {
    for (int i = 1; i <= limit; ++i) {
      scene.Frame(kFrame);
      if (done()) return i;
    }
    return -1;
  }

  Scene scene{"player"};
};

}  // namespace pt
