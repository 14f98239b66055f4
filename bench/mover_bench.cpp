// 100 capsule movers in the real town, moving every frame. Budget: at most 0.2 ms per frame.
//
// BM_CapsuleMovers: the collide-and-slide moves alone (100 CharacterController.Move calls with a
// walk and the ground hold, turning slowly so they meet walls, fences and each other).
// BM_CharacterMotors: 100 full player motors (movement states, input, ramp, turn, move, animation
// feed and graph) in a steady town frame, the stick held and the camera turning; the town frame
// without them (BM_TownFrameAlone) gives the part that is theirs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/animation.h"
#include "platform/data.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/time.h"
#include "player/Character.h"
#include "player/CharacterAnimator.h"

namespace {

using namespace pt;

constexpr float kFrame = 1.0f / 60;
constexpr int kMovers = 100;

void OpenTown(bool withAvatar) {
  Log::SetSink(nullptr);
  Log::SetCaptureEnabled(false);
  Runtime::Init(RuntimeOptions{});
  Store::SetInt("Miaselected", withAvatar ? 1 : 0);
  if (!SceneManager::LoadScene("town")) {
    // Still measure something comparable while the town is missing: a floor of the same size.
    Scene& s = Runtime::scene();
    GameObject* floor = s.CreateObject("Floor");
    floor->transform().setPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {90, 1, 90};
  }
  Runtime::Frame(kFrame);
}

// Open spots on a grid over the town, where a capsule fits without touching anything solid.
std::vector<Vector3> FreeSpots(int count, float spacing = 3.5f) {
  std::vector<Vector3> spots;
  for (float z = -38; z <= 38 && static_cast<int>(spots.size()) < count; z += spacing)
    for (float x = -38; x <= 38 && static_cast<int>(spots.size()) < count; x += spacing) {
      bool clear = true;
      for (Collider* c : Physics::OverlapSphere({x, 1.1f, z}, 1.0f, false)) clear &= c->GetComponent<MeshCollider>() &&
                                                                                  c->gameObject().name() == "Ground";
      if (clear) spots.push_back({x, 0.05f, z});
    }
  return spots;
}

GameObject* MakeMover(Scene& scene, const Vector3& at, bool motor) {
  GameObject* o = scene.CreateObject("Mover");
  o->transform().setPosition(at);
  auto* cc = o->AddComponent<CharacterController>();
  cc->radius = 0.35f;
  cc->height = 2.2f;
  cc->center = {0, 1.1f, 0};
  if (motor) {
    o->AddComponent<Animator>()->controller = Resources::LoadAnimationGraph("Animations/player.json");
    Character* c = o->AddComponent<Character>();
    c->Startmove = true;
    c->useMainCamera = true;
    o->AddComponent<CharacterAnimator>();
  }
  return o;
}

void BM_CapsuleMovers(benchmark::State& state) {
  OpenTown(false);
  Scene& scene = Runtime::scene();
  std::vector<CharacterController*> movers;
  for (const Vector3& p : FreeSpots(kMovers)) movers.push_back(MakeMover(scene, p, false)->GetComponent<CharacterController>());
  Runtime::Frame(kFrame);  // creation waves for the movers
  Time::BeginFrame(kFrame);
  float heading = 0;
  int64_t moves = 0;
  for (auto _ : state) {
    heading += 0.5f;
    for (size_t i = 0; i < movers.size(); ++i) {
      const float a = (heading + static_cast<float>(i) * 37) * Mathf::Deg2Rad;
      movers[i]->Move(Vector3(std::sin(a) * 4, -9, std::cos(a) * 4) * kFrame);
    }
    moves += static_cast<int64_t>(movers.size());
  }
  state.counters["movers"] = static_cast<double>(movers.size());
  state.counters["per_move_us"] =
      benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
  Runtime::Shutdown();
}
BENCHMARK(BM_CapsuleMovers)->Unit(benchmark::kMicrosecond);

// A crowded town: movers 2 m apart wherever there is room, each moving every frame, and the
// frame's physics step (transform sync, trigger overlaps) after the moves. What one mover costs
// a frame must not grow with the crowd (budget: 1 us per mover at 1,000).
void BM_CrowdMovers(benchmark::State& state) {
  OpenTown(false);
  Scene& scene = Runtime::scene();
  std::vector<CharacterController*> movers;
  for (const Vector3& p : FreeSpots(static_cast<int>(state.range(0)), 2.0f))
    movers.push_back(MakeMover(scene, p, false)->GetComponent<CharacterController>());
  Runtime::Frame(kFrame);
  Time::BeginFrame(kFrame);
  float heading = 0;
  int64_t moves = 0;
  for (auto _ : state) {
    heading += 0.5f;
    for (size_t i = 0; i < movers.size(); ++i) {
      const float a = (heading + static_cast<float>(i) * 37) * Mathf::Deg2Rad;
      movers[i]->Move(Vector3(std::sin(a) * 2, -9, std::cos(a) * 2) * kFrame);
    }
    scene.RunFixedStep();
    moves += static_cast<int64_t>(movers.size());
  }
  state.counters["movers"] = static_cast<double>(movers.size());
  state.counters["per_mover_us"] =
      benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
  Runtime::Shutdown();
}
BENCHMARK(BM_CrowdMovers)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
// The same crowd for a fixed 300 frames, so that two versions of the mover can be compared by
// the instructions they run (under callgrind) rather than by a clock other work moves.
BENCHMARK(BM_CrowdMovers)->Name("BM_FixedCrowd")->Arg(1000)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_CharacterMotors(benchmark::State& state) {
  OpenTown(true);
  Scene& scene = Runtime::scene();
  const std::vector<Vector3> spots = FreeSpots(kMovers);
  for (const Vector3& p : spots) MakeMover(scene, p, true);
  CrossInput::SetAxis("Vertical", 1);
  CrossInput::SetAxis("Mouse X", 0.2f);  // the camera turns, so the walkers wander in circles
  for (int i = 0; i < 30; ++i) Runtime::Frame(kFrame);
  for (auto _ : state) Runtime::Frame(kFrame);
  // How many were walking rather than pressed against something at the end, for reading the figure.
  int walking = 0;
  for (Character* c : scene.FindObjectsOfType<Character>()) walking += c->HorizontalSpeed() > 1;
  state.counters["movers"] = static_cast<double>(spots.size());
  state.counters["walking"] = walking;
  Runtime::Shutdown();
}
BENCHMARK(BM_CharacterMotors)->Unit(benchmark::kMicrosecond);

void BM_TownFrameAlone(benchmark::State& state) {
  OpenTown(true);
  CrossInput::SetAxis("Vertical", 1);
  for (int i = 0; i < 30; ++i) Runtime::Frame(kFrame);
  for (auto _ : state) Runtime::Frame(kFrame);
  Runtime::Shutdown();
}
BENCHMARK(BM_TownFrameAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
