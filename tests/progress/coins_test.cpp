// The coin and star fly-ins: pooled, capped, and never touching the balance.
#include "economy_scene.h"

namespace pt::test {
namespace {

using progress_Coins = EconomyTest;

// No frame is stepped before the first checks, so the pools must already be full once the
// constructor has awakened the scene. With a pool of 6 there are 6 coins and 6 stars, which makes
// 12 children under the fly object.
TEST_F(progress_Coins, PoolsAreMadeOnceWithTheirScaleAndStayIdle) {
  EconomyOptions o;
  o.pool = 6;
  EconomyScene s(o);
  EXPECT_EQ(s.coins->coinsQueue().size(), 6u) << "filled when the manager is created";
  EXPECT_EQ(s.coins->starQueue().size(), 6u);
  EXPECT_EQ(s.fly->transform().childCount(), 12u);
  for (Transform* t : s.fly->transform().children()) EXPECT_FALSE(t->gameObject().activeSelf());

  const size_t objects = s.scene->objectCount();
  for (int i = 0; i < 5; ++i) {
    s.coins->CoinsAnimate(6);
    s.coins->StarAnimate(6);
    // The longest flight lasts 1.0 s, so after 1.1 s the whole pool is idle again. A shorter step
    // would leave objects in the air, the next round would be cut and the total below would fall
    // short.
    s.Step(1.1f);
  }
  EXPECT_EQ(s.scene->objectCount(), objects) << "flights reuse the pool";
  // Coins() counts landings of both kinds: 5 rounds of 6 coins and 6 stars give 60.
  EXPECT_EQ(s.coins->Coins(), 60);
}

TEST_F(progress_Coins, RequestBeyondTheIdlePoolIsCutNotQueued) {
  EconomyScene s;  // pool of 10
  s.Step();
  // Read after the first frame, when the menu has already stored its starting balance, so a later
  // difference could only come from the flights.
  const int balance = Store::GetInt("coins");
  s.coins->CoinsAnimate(500);
  EXPECT_EQ(s.Flying("FlyingCoin"), 10);
  s.coins->CoinsAnimate(5);
  EXPECT_EQ(s.Flying("FlyingCoin"), 10) << "a call while all fly starts nothing";
  s.Step(1.1f);
  EXPECT_EQ(s.Flying("FlyingCoin"), 0);
  EXPECT_EQ(s.coins->Coins(), 10);
  EXPECT_EQ(s.arrivals->text(), "10");
  EXPECT_EQ(s.coins->coinsQueue().size(), 10u);
  // Two seconds are longer than any flight, so a leftover of the 500 that had been queued would
  // have launched and landed by now.
  s.Step(2);
  EXPECT_EQ(s.coins->Coins(), 10) << "the cut part never flies later";
  EXPECT_EQ(Store::GetInt("coins"), balance);
}

TEST_F(progress_Coins, ZeroAndNegativeRequestsStartNothing) {
  EconomyScene s;
  s.Step();
  for (int amount : {0, -1, -1000}) {
    s.coins->CoinsAnimate(amount);
    s.coins->StarAnimate(amount);
    // AddCoins takes its amount through the same limits, so it is held to the same rule as the two
    // animate calls.
    s.coins->AddCoins(Vector3(1, 2, 3), amount);
  }
  EXPECT_EQ(s.Flying("FlyingCoin") + s.Flying("FlyingStar"), 0);
  s.Step(1.1f);
  EXPECT_EQ(s.coins->Coins(), 0);
}

TEST_F(progress_Coins, FlightsLeaveFromTheCanvasWithinTheSpreadAndLandOnTheirTargets) {
  EconomyScene s;
  s.Step();
  s.coins->CoinsAnimate(10);
  // The coin pool of 10 is used up by the call before, so the total of 20 further down holds only
  // because AddCoins flies stars.
  s.coins->AddCoins(Vector3(900, 900, 0), 10);  // the position is not used
  const Vector3 from = s.fly->transform().position();
  for (Transform* t : s.fly->transform().children()) {
    if (t->gameObject().activeSelf()) {
      // Checked before any frame runs, so this is the launch position itself: the spread shifts x
      // and leaves y alone.
      EXPECT_FLOAT_EQ(t->position().y, from.y);
    }
  }
  // The coin target moves from (100, 680) after the launch, yet the coins must still land at the
  // old place.
  s.coinTarget->transform().setPosition({120, 650, 0});  // where the target is at launch counts
  s.Step(1.1f);
  EXPECT_EQ(s.coins->Coins(), 20);
  for (Transform* t : s.fly->transform().children()) {
    const Vector3 want = t->gameObject().name() == "FlyingCoin" ? Vector3(100, 680, 0) : Vector3(1000, 680, 0);
    EXPECT_NEAR(t->position().x, want.x, 0.01f);
    EXPECT_NEAR(t->position().y, want.y, 0.01f);
  }
}

TEST_F(progress_Coins, SpreadBoundsTheHorizontalLaunchOffset) {
  EconomyOptions o;
  o.pool = 30;
  EconomyScene s(o);
  s.coins->spread = 25;
  s.coins->minAnimDuration = s.coins->maxAnimDuration = 100;  // hold them near the start
  s.Step();
  s.coins->CoinsAnimate(30);
  const Vector3 from = s.fly->transform().position();
  // Both bounds start at 0, so a spread that went to one side only would leave the other bound at
  // 0 and fail the strict checks below.
  float lo = 0, hi = 0;
  for (Transform* t : s.fly->transform().children()) {
    if (!t->gameObject().activeSelf()) continue;
    lo = std::min(lo, t->position().x - from.x);
    hi = std::max(hi, t->position().x - from.x);
  }
  EXPECT_GE(lo, -25.0f);
  EXPECT_LE(hi, 25.0f);
  EXPECT_LT(lo, -5.0f) << "offsets spread both ways";
  EXPECT_GT(hi, 5.0f);
}

TEST_F(progress_Coins, PooledObjectDestroyedElsewhereIsDroppedFromThePool) {
  EconomyOptions o;
  o.pool = 3;
  EconomyScene s(o);
  s.Step();
  GameObject* first = s.fly->transform().GetChild(0)->gameObject().Ref().get();
  // Child 0 is a coin, as the count of 2 out of 3 below shows. The pool must skip the destroyed
  // entry instead of launching it.
  s.scene->Destroy(first);
  s.Step();
  s.coins->CoinsAnimate(3);
  EXPECT_EQ(s.Flying("FlyingCoin"), 2);
  s.Step(1.1f);
  EXPECT_EQ(s.coins->Coins(), 2);
}

// EconomyScene always sets the templates, so this test builds its own scene. The fields are set
// before Awaken because that is when the pools are filled.
TEST_F(progress_Coins, MissingTemplatesOrABadPoolSizeAreErrorsAndFlyNothing) {
  Scene scene("bad", true);
  Scene::SetCurrent(&scene);
  auto* a = scene.CreateObject("NoTemplates")->AddComponent<CoinsManager>();
  auto* b = scene.CreateObject("NegativePool")->AddComponent<CoinsManager>();
  b->maxCoins = -4;
  b->animatedCoinPrefab = Resources::LoadTemplate("templates/ui/FlyingCoin.json");
  scene.Awaken();
  scene.Frame(1.0f / 60);
  EXPECT_TRUE(LoggedError("animatedCoinPrefab"));
  EXPECT_TRUE(LoggedError("maxCoins is -4"));
  a->CoinsAnimate(5);
  b->CoinsAnimate(5);
  EXPECT_EQ(a->inFlight() + b->inFlight(), 0);
  scene.Unload();
  // The scene is a local variable, so the current-scene pointer must be cleared before it goes out
  // of scope.
  Scene::SetCurrent(nullptr);
}

TEST_F(progress_Coins, DestroyingTheManagerMidFlightStopsItsFlights) {
  EconomyScene s;
  s.Step();
  s.coins->CoinsAnimate(10);
  s.scene->Destroy(s.coins);
  // The frame after Destroy must already have ended the tweens; ten of them were running.
  s.Step();
  EXPECT_EQ(Tween::runningCount(), 0);
  s.Step(1.1f);  // nothing calls back into the destroyed manager
}

}  // namespace
}  // namespace pt::test
