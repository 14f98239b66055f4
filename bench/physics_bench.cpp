// Town-sized physics load: 100 character controllers walking every frame on a ground plane among
// 40 static boxes (houses and fences), with a few trigger volumes. Reports the cost of one frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/physics.h"
#include "platform/time.h"

namespace pt {
namespace {

constexpr float kDt = 1.0f / 60;

// Walks in a wide circle, as a street character or the player would, pressed to the ground.
class Stroller : public Component {
 public:
  float heading = 0;  // degrees
  float turnRate = 20;
  float speed = 3;
  CharacterController* cc = nullptr;
  void Start() override { cc = GetComponent<CharacterController>(); }
  void Update() override {
    heading += turnRate * Time::deltaTime();
    const float a = heading * Mathf::Deg2Rad;
    const Vector3 walk{std::sin(a) * speed, -9, std::cos(a) * speed};
    cc->Move(walk * Time::deltaTime());
  }
};

struct Town {
  Scene scene{"bench"};

  explicit Town(int walkers, int triggers) {
    Time::Reset();
    Time::setFixedStep(0.02f);
    Scene::SetCurrent(&scene);
    GameObject* ground = scene.CreateObject("Ground");
    ground->transform().setLocalScale({10, 1, 10});
    ground->AddComponent<MeshCollider>()->shape = MeshCollider::Shape::Plane;
    // 20 houses and 20 fences on a loose grid across the 100 x 100 plane.
    for (int i = 0; i < 40; ++i) {
      const float x = -40 + 20.0f * static_cast<float>(i % 5) + static_cast<float>(i % 3);
      const float z = -40 + 10.0f * static_cast<float>(i / 5);
      GameObject* o = scene.CreateObject(i % 2 ? "Fence" : "House");
      auto* box = o->AddComponent<BoxCollider>();
      if (i % 2) {
        box->size = {6, 1, 0.2f};
        o->transform().SetPositionAndRotation({x + 6, 0.5f, z}, Quaternion::Euler(0, 15.0f * static_cast<float>(i), 0));
      } else {
        box->size = {4, 3, 4};
        o->transform().setPosition({x, 1.5f, z});
      }
    }
    for (int i = 0; i < triggers; ++i) {
      GameObject* o = scene.CreateObject("Area");
      o->transform().setPosition({-30 + 15.0f * static_cast<float>(i % 5), 1.5f, -20 + 20.0f * static_cast<float>(i / 5)});
      auto* box = o->AddComponent<BoxCollider>();
      box->size = {6, 3, 6};
      box->isTrigger = true;
    }
    for (int i = 0; i < walkers; ++i) {
      GameObject* o = scene.CreateObject("Walker");
      const float a = static_cast<float>(i) * 2.39996f;  // golden angle: an even spread
      const float r = 4 + 40 * std::sqrt(static_cast<float>(i) / static_cast<float>(walkers));
      o->transform().setPosition({r * std::cos(a), 1.08f, r * std::sin(a)});
      o->AddComponent<CharacterController>();
      auto* s = o->AddComponent<Stroller>();
      s->heading = static_cast<float>(i) * 37;
      s->turnRate = 10 + static_cast<float>(i % 7) * 5;
    }
    scene.Awaken();
    for (int i = 0; i < 60; ++i) scene.Frame(kDt);  // settled on the ground, walking
  }
  ~Town() {
    scene.Unload();
    Scene::SetCurrent(nullptr);
  }
};

void BM_TownFrame(benchmark::State& state) {
  Town town(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) town.scene.Frame(kDt);
  // Seconds per walker per frame.
  state.counters["per_walker"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_TownFrame)->Args({100, 0})->Args({100, 10})->Args({50, 10})->Args({200, 10})->Unit(benchmark::kMicrosecond);

// The physics step alone (transform sync, broadphase, trigger overlaps), without the moves.
void BM_PhysicsStepOnly(benchmark::State& state) {
  Town town(100, 10);
  for (auto _ : state) town.scene.RunFixedStep();
}
BENCHMARK(BM_PhysicsStepOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pt
