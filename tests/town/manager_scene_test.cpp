/*
 * Checks the town's manager in the real town scene: where it spawns the avatar and pet, how it
 * pays coins and XP, and how it drives the panels, messages and the shared confirm action. A test
 * writes its choices to the store first and then opens the town, because the manager reads them
 * while the scene loads. After that it calls the manager directly and steps frames only for what
 * happens over time, such as labels, coin flights and the overlay.
 */
#include "town/ManagerScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/physics.h"
#include "platform/ui.h"
#include "progress/CoinsManager.h"
#include "town/town_fixture.h"

namespace pt {
namespace {

class town_ManagerScene : public TownTest {
 protected:
  // Loads the real town with these characters chosen and this place recorded ("" leaves it absent).
  ManagerScene* OpenTown(std::vector<const char*> selected, const std::string& place = "") {
    // A character is chosen by a key made of its name and "selected", so Mia becomes
    // "Miaselected". These keys must be in the store before LoadScene, which spawns the avatars.
    for (const char* name : selected) Store::SetInt(std::string(name) + "selected", 1);
    if (!place.empty()) Store::SetString("MyPosition", place);
    EXPECT_TRUE(SceneManager::LoadScene("town"));
    return ManagerScene::Instance;
  }
  static Vector3 At(std::string_view path) { return Find(path)->transform().position(); }
  // The ASSERT leaves only this helper, not the test that called it, so a test that uses the
  // object afterwards still needs its own null check.
  static void ExpectAt(const GameObject* o, Vector3 want) {
    ASSERT_NE(o, nullptr);
    const Vector3 p = o->transform().position();
    EXPECT_NEAR(p.x, want.x, 1e-4f);
    EXPECT_NEAR(p.y, want.y, 1e-4f);
    EXPECT_NEAR(p.z, want.z, 1e-4f);
  }
};

// Place names must match exactly. A different case, as in "school", or a leading space, as in "
// Home", falls back to the city centre just like an unknown or missing name.
TEST_F(town_ManagerScene, SpawnsAtTheRecordedPlaceOrTheDefault) {
  struct Case {
    const char* stored;  // "" = never written
    const char* point;
  };
  const Case cases[] = {{"Home", "SpawnPoints/CityCenter"},     {"UnicornRace", "SpawnPoints/RaceStart"},
                        {"School", "SpawnPoints/SchoolGate"},   {"Music", "SpawnPoints/DanceFloor"},
                        {"", "SpawnPoints/CityCenter"},         {"Nowhere", "SpawnPoints/CityCenter"},
                        {"school", "SpawnPoints/CityCenter"},   {" Home", "SpawnPoints/CityCenter"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("MyPosition \"") + c.stored + "\"");
    // Starts each case from a fresh app, so a place recorded by an earlier case cannot leak into
    // one that leaves it absent.
    SetUp();
    ManagerScene* hub = OpenTown({"Mia"}, c.stored);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->myPosition, Find(c.point));
    const Vector3 spot = At(c.point);
    ExpectAt(hub->Player, spot);
    EXPECT_EQ(hub->Player->name(), "Mia");
    EXPECT_TRUE(hub->Player->CompareTag("Player"));
    // The pet is placed two units along world x from the spawn point, whichever way the avatar is
    // facing.
    ExpectAt(hub->spawnedPet(), spot + Vector3(2, 0, 0));
    // Arriving faces the place: the avatar takes the spawn point's heading.
    EXPECT_LT(Quaternion::Angle(hub->Player->transform().rotation(), Find(c.point)->transform().rotation()), 0.1f);
    EXPECT_EQ(Errors(), 0);
  }
}

// Every spawn spot, the pet's included, leaves room for a child-sized capsule: nobody appears
// inside a house, a fence or a tree.
TEST_F(town_ManagerScene, SpawnSpotsAreClearOfEverySolidThing) {
  // No character is chosen, so no avatar stands on a spawn point when the colliders are gathered.
  OpenTown({});
  Frames(2);
  std::vector<Collider*> solid;
  for (Collider* c : Runtime::scene().FindObjectsOfType<Collider>())
    if (!c->isTrigger && c->gameObject().name() != "Ground") solid.push_back(c);
  // Without this guard an empty list would let every spot pass.
  ASSERT_GT(solid.size(), 50u) << "houses, fences, hedges, trees and stands are solid";
  for (const char* point : {"SpawnPoints/CityCenter", "SpawnPoints/RaceStart", "SpawnPoints/SchoolGate",
                            "SpawnPoints/DanceFloor"}) {
    // The first spot is the avatar's and the second the pet's, with the same offset the manager
    // uses.
    for (const Vector3 spot : {At(point), At(point) + Vector3(2, 0, 0)}) {
      for (Collider* c : solid) {
        Vector3 centre, extents;
        ASSERT_TRUE(c->GetWorldBounds(centre, extents));
        // Treats the collider as an upright box, widened by half a unit for the body. Its height
        // must also meet the band from 0.3 to 2.0: a box centred at height 3 with half-height 0.5
        // starts at 2.5 and is passed under, and one whose top is at 0.2 is stepped over.
        const bool overlaps = std::fabs(spot.x - centre.x) < extents.x + 0.5f &&
                              std::fabs(spot.z - centre.z) < extents.z + 0.5f && centre.y - extents.y < 2.0f &&
                              centre.y + extents.y > 0.3f;
        EXPECT_FALSE(overlaps) << point << " (" << spot.x << ", " << spot.z << ") is inside " << c->gameObject().Path();
      }
    }
  }
}

// No frame is stepped here on purpose: the avatar has to be there as soon as LoadScene returns, so
// that other components can find it by tag in their first step.
TEST_F(town_ManagerScene, TheAvatarExistsBeforeAnyFirstFrameStep) {
  // Found by tag while the town is still being told it was created.
  OpenTown({"Leo"});
  EXPECT_NE(Runtime::scene().FindWithTag("Player"), nullptr);
  EXPECT_EQ(Runtime::scene().FindWithTag("Player"), ManagerScene::Instance->Player);
}

TEST_F(town_ManagerScene, TwoSelectedCharactersBothAppearAndTheLaterOneIsThePlayer) {
  ManagerScene* hub = OpenTown({"Mia", "Leo"}, "School");
  const std::vector<GameObject*> players = Runtime::scene().FindGameObjectsWithTag("Player");
  ASSERT_EQ(players.size(), 2u);
  // The search by tag promises no order here, so Mia is picked by name.
  GameObject* mia = players[0]->name() == "Mia" ? players[0] : players[1];
  ASSERT_EQ(hub->Player->name(), "Leo") << "Leo comes after Mia in the town's list";
  ExpectAt(mia, At("SpawnPoints/SchoolGate"));
  ExpectAt(hub->Player, At("SpawnPoints/SchoolGate"));

  // The manager keeps one Player, the last one spawned, and switches it together with the pet. Mia
  // carries the same tag but is not held by the manager, so she stays visible.
  hub->ActiveChacareter(false);
  EXPECT_FALSE(hub->Player->activeSelf());
  EXPECT_FALSE(hub->spawnedPet()->activeSelf());
  EXPECT_TRUE(mia->activeSelf()) << "only the steered one hides";
  EXPECT_TRUE(Logged("activeFalse"));
  hub->ActiveChacareter(true);
  EXPECT_TRUE(hub->Player->activeSelf());
  EXPECT_TRUE(hub->spawnedPet()->activeSelf());
  EXPECT_TRUE(Logged("activeTrue"));
}

// A stored 0 counts as not chosen, the same as a missing key. The manager must then work with a
// null Player: the pet still spawns and can be hidden and shown.
TEST_F(town_ManagerScene, ATownWithNoCharacterChosenStillRuns) {
  Store::SetInt("Miaselected", 0);
  ManagerScene* hub = OpenTown({});
  EXPECT_EQ(hub->Player, nullptr);
  EXPECT_EQ(Runtime::scene().FindWithTag("Player"), nullptr);
  ExpectAt(hub->spawnedPet(), At("SpawnPoints/CityCenter") + Vector3(2, 0, 0));
  hub->ActiveChacareter(false);
  EXPECT_FALSE(hub->spawnedPet()->activeSelf());
  hub->ActiveChacareter(true);
  Frames(120);
  // The pet and each street character have nobody to meet or follow: one error line each, and the
  // pet stays where it was put.
  int noAvatar = 0;
  for (const LogLine& l : Log::Captured()) noAvatar += l.error && l.text.find("no object tagged \"Player\"") != std::string::npos;
  // Equal counts mean that no error of another kind was logged in the 120 frames.
  EXPECT_EQ(Errors(), noAvatar);
  EXPECT_EQ(noAvatar, 7);
  ExpectAt(hub->spawnedPet(), At("SpawnPoints/CityCenter") + Vector3(2, 0, 0));
}

// Destroy followed by a frame frees the avatar while the manager still has its reference.
// ActiveChacareter has to notice this, skip the avatar and still hide the pet.
TEST_F(town_ManagerScene, ADestroyedAvatarReadsAsNone) {
  ManagerScene* hub = OpenTown({"Mia"});
  Runtime::scene().Destroy(hub->Player);
  Frames(1);
  hub->ActiveChacareter(false);  // must not touch the freed object
  EXPECT_FALSE(hub->spawnedPet()->activeSelf());
}

// Follows one balance through each kind of payout: 0 + 100 for the plain reward, + 200 for the
// doubled one, + 200 through the registry, ending at 500. XP goes 0, 20, 60 and then stays, as the
// amount form grants none.
TEST_F(town_ManagerScene, PayoutsAddCoinsFlyTwentyAndGrantXp) {
  ManagerScene* hub = OpenTown({"Mia"});
  Frames(1);
  CoinsManager* flights = Runtime::scene().FindObjectOfType<CoinsManager>(true);
  ASSERT_NE(flights, nullptr);
  // Read before the payout, so the coins in flight can be worked out as the pool size less what is
  // left in the queue. A pool smaller than 20 sends all it has.
  const int pool = flights->maxCoins;

  hub->RewardCoins();
  EXPECT_EQ(Store::GetInt("coins"), 100) << "from 0 on a fresh save";
  EXPECT_EQ(hub->lastWrittenCoins(), 100);
  EXPECT_EQ(Store::GetInt("xp"), 20);
  EXPECT_EQ(pool - static_cast<int>(flights->coinsQueue().size()), std::min(20, pool)) << "coins in the air";

  // No video: nothing at all.
  hub->X2Reward();
  // X2Reward without a ready video must neither pay nor count as a video shown.
  EXPECT_EQ(Store::GetInt("coins"), 100);
  EXPECT_EQ(Store::GetInt("xp"), 20);
  EXPECT_EQ(RewardedVideo::shownCount(), 0);

  // With a video: paid in the same frame the video is asked for.
  RewardedVideo::SetScripted(true);
  // Pays double the plain reward: 200 coins on top of 100 and 40 XP on top of 20.
  hub->X2Reward();
  EXPECT_EQ(RewardedVideo::shownCount(), 1);
  EXPECT_EQ(Store::GetInt("coins"), 300);
  EXPECT_EQ(Store::GetInt("xp"), 60);

  // The amount form adds coins only, as the level-up popup asks through the registry.
  const ComponentType* type = ComponentRegistry::Of(*hub);
  // RewardCoins is registered under one name in more than one form, so the number of arguments
  // picks the one that takes an amount.
  const OpInfo* withAmount = nullptr;
  for (const OpInfo& op : type->ops)
    if (op.name == "RewardCoins" && op.args.size() == 1) withAmount = &op;
  ASSERT_NE(withAmount, nullptr);
  withAmount->call(*hub, {Value::Int(200)});
  EXPECT_EQ(Store::GetInt("coins"), 500);
  EXPECT_EQ(Store::GetInt("xp"), 60);

  // The store changes at once, but the label catches up only when a frame runs.
  Frames(1);
  EXPECT_EQ(hub->coinsText->text(), "500");
}

// Runs all three payout forms with the panel open; closing it is left to something other than the
// payouts.
TEST_F(town_ManagerScene, PayoutsNeverHideTheRewardPanel) {
  ManagerScene* hub = OpenTown({"Mia"});
  RewardedVideo::SetScripted(true);
  hub->ShowRewardPanel();
  hub->RewardCoins();
  hub->X2Reward();
  hub->RewardCoins(5);
  EXPECT_TRUE(hub->RewardPanel->activeInHierarchy());
}

// The label is rewritten from the store, so a change made elsewhere shows after one frame. A
// negative balance is printed as it is, not clamped to zero.
TEST_F(town_ManagerScene, CoinLabelFollowsTheStoreEveryFrame) {
  ManagerScene* hub = OpenTown({});
  Store::SetInt("coins", 321);
  Frames(1);
  EXPECT_EQ(hub->coinsText->text(), "321");
  Store::SetInt("coins", -4);
  Frames(1);
  EXPECT_EQ(hub->coinsText->text(), "-4");
}

// The buttons appear in the first frame in which a video is ready and are not hidden again when it
// stops being ready. X2Reward therefore has to cope with a press when there is no video.
TEST_F(town_ManagerScene, DoubleRewardButtonsShowOnceAVideoIsReadyAndStay) {
  ManagerScene* hub = OpenTown({"Mia"});
  hub->ShowRewardPanel();
  Frames(30);
  EXPECT_FALSE(hub->double2xbutton1->activeInHierarchy());
  EXPECT_FALSE(hub->double2xbutton2->activeInHierarchy());
  RewardedVideo::SetScripted(true);
  Frames(1);
  EXPECT_TRUE(hub->double2xbutton1->activeInHierarchy());
  EXPECT_TRUE(hub->double2xbutton2->activeInHierarchy());
  RewardedVideo::SetScripted(false);
  Frames(30);
  EXPECT_TRUE(hub->double2xbutton1->activeInHierarchy());
  EXPECT_TRUE(hub->double2xbutton2->activeInHierarchy());
}

// Globals, because the handlers that write to them capture nothing. Each test resets the one it
// uses, as they outlive a single test.
int g_fired = 0;
std::vector<int> g_order;

TEST_F(town_ManagerScene, ExecutionFiresTheConfirmActionInOrderAndNothingWithoutOne) {
  ManagerScene* hub = OpenTown({"Mia"});
  // With an empty action this logs a plain line and no error, which the check on Errors confirms.
  hub->Execution();  // nothing registered
  EXPECT_TRUE(Logged("ManagerScene.Execution: no action to confirm"));
  EXPECT_EQ(Errors(), 0);

  g_order.clear();
  ManagerScene::action.Add(Handler::Lambda([] { g_order.push_back(1); }));
  ManagerScene::action.Add(Handler::Lambda([] { g_order.push_back(2); }));
  hub->Execution();
  EXPECT_EQ(g_order, (std::vector<int>{1, 2}));
  // Since the handlers stay registered, a second Execution would run both again.
  EXPECT_EQ(ManagerScene::action.size(), 2u) << "firing never clears it";
}

// The action is static, so it survives loading the town a second time, while Runtime::Restart
// empties it.
TEST_F(town_ManagerScene, TheConfirmActionOutlivesTheTownButNotARestart) {
  g_fired = 0;
  OpenTown({});
  // The plus sign turns the lambda into a plain function pointer, the other form a Handler can be
  // built from.
  ManagerScene::action.Add(Handler(+[] { ++g_fired; }));
  ASSERT_TRUE(SceneManager::LoadScene("town"));
  // Instance is read again here because the second load replaced the manager of the first town.
  ManagerScene::Instance->Execution();
  EXPECT_EQ(g_fired, 1);
  Runtime::Restart();
  EXPECT_TRUE(ManagerScene::action.empty());
  EXPECT_EQ(ManagerScene::Instance, nullptr);
}

// Instance must point at the manager in the current scene and turn null on a restart, so callers
// have to check it outside the town.
TEST_F(town_ManagerScene, InstanceIsTheLoadedTownsManagerOnly) {
  OpenTown({});
  ManagerScene* hub = ManagerScene::Instance;
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub, Runtime::scene().FindObjectOfType<ManagerScene>());
  Runtime::Restart();
  EXPECT_EQ(ManagerScene::Instance, nullptr);
}

TEST_F(town_ManagerScene, MessagingShowsEachControlByItsFlag) {
  ManagerScene* hub = OpenTown({"Mia"});
  struct Case {
    bool yes, no, next, close;
  };
  // Between them the four rows give any two controls different flags at least once, so a mix-up of
  // two buttons cannot pass. Yes and no, for example, differ in the third row.
  for (const Case& c : {Case{true, true, false, false}, Case{false, false, true, true}, Case{true, false, true, false},
                        Case{false, true, false, true}}) {
    hub->MessagingManeger("win the race and get 100 coins!!, only first 3", c.yes, c.no, c.next, c.close);
    EXPECT_EQ(hub->dyalogueText->text(), "win the race and get 100 coins!!, only first 3");
    EXPECT_EQ(hub->yesobj->activeSelf(), c.yes);
    EXPECT_EQ(hub->nobj->activeSelf(), c.no);
    EXPECT_EQ(hub->nextbj->activeSelf(), c.next);
    EXPECT_EQ(hub->closebj->activeSelf(), c.close);
  }
  EXPECT_FALSE(hub->dyalogueobj->activeSelf()) << "the panel is opened by its own controls";
}

// Checks 0.1 s on either side of the two seconds, so rounding to whole frames does not decide the
// result.
TEST_F(town_ManagerScene, LoadAnimationShowsTheOverlayForTwoSeconds) {
  ManagerScene* hub = OpenTown({"Mia"});
  Frames(1);
  hub->LoadAnimation();
  EXPECT_TRUE(hub->LoadMission->activeInHierarchy());
  Seconds(1.9f);
  EXPECT_TRUE(hub->LoadMission->activeInHierarchy());
  Seconds(0.2f);
  EXPECT_FALSE(hub->LoadMission->activeInHierarchy());
}

// Checks activeInHierarchy, so the button's parents must be active as well for it to count as
// shown.
TEST_F(town_ManagerScene, HandButtonFollowsItsFlag) {
  ManagerScene* hub = OpenTown({"Mia"});
  hub->HandManager(true);
  EXPECT_TRUE(hub->buttonHand->activeInHierarchy());
  hub->HandManager(false);
  EXPECT_FALSE(hub->buttonHand->activeInHierarchy());
}

}  // namespace
}  // namespace pt
