#pragma once
// The coin and star fly-ins that go with every reward. Both pools are made once, when the
// manager is created, and every flight only moves one of their objects and hands it back; the
// balance itself lives in the saved "coins" key and is never touched here.
#include <cstddef>
#include <vector>

#include "platform/data.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace pt {

class Text;

class CoinsManager : public Component {
 public:
  // Parent of every pooled object; its world position is where each flight starts.
  GameObject* canvas = nullptr;
  // The local scale given to every pooled object (the name is the one the scenes use).
  Vector3 CoinPosition = Vector3::one();
  const Template* animatedCoinPrefab = nullptr;
  Text* coinUIText = nullptr;
  const Template* animatedstarPrefab = nullptr;
  int maxCoins = 10;
  float minAnimDuration = 0.5f;
  float maxAnimDuration = 0.9f;
  Ease easeType = Ease::OutQuad;
  float spread = 40;
  GameObject* targetPositionStar = nullptr;
  GameObject* targetPositioncoins = nullptr;

  // Idle pooled objects, first in first out. A fixed ring: taking and returning never allocates.
  class Queue {
   public:
    void Reserve(size_t n) { slots_.resize(n); }
    bool Push(GameObject* o);
    GameObject* Pop();  // the first idle object still alive; null when none is left
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void Clear();

   private:
    std::vector<ObjectRef> slots_;
    size_t head_ = 0, count_ = 0;
  };

  void Awake() override;
  void OnDestroy() override;

  void CoinsAnimate(int amount);
  void StarAnimate(int amount);
  // The position is not used: stars always fly from the canvas.
  void AddCoins(Vector3 collectedCoinPosition, int amount);

  // How many fly-ins have arrived since the manager was made (not the balance).
  int Coins() const { return _c; }
  void setCoins(int value);

  const Queue& coinsQueue() const { return coinsQueue_; }
  const Queue& starQueue() const { return starQueue_; }
  int inFlight() const { return inFlight_; }

 private:
  void Fill(const Template* prefab, Queue& queue, const char* what);
  void Fly(Queue& queue, GameObject* target, int amount, bool coin);
  void Arrived(GameObject* o, bool coin);

  Queue coinsQueue_;
  Queue starQueue_;
  std::vector<ObjectRef> pooled_;  // every object the pools made, to stop their flights on destroy
  int _c = 0;
  int inFlight_ = 0;
};

}  // namespace pt
