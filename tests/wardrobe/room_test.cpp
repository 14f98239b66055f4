// The sticker room's drag rules, the roster's unlock from anywhere and the random keepsake,
// on the real content where the scene matters.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "wardrobe/DragDrop.h"
#include "wardrobe/RandomItem.h"
#include "wardrobe/TouchControl.h"
#include "wardrobe/Trach.h"
#include "wardrobe/Vozad.h"
#include "wardrobe/WardrobeStand.h"

namespace pt {
namespace {

class RoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetSink(nullptr);
    Runtime::Init(RuntimeOptions{});
    ComponentRegistry::ResetStatics();
    Store::DeleteAll();
    Log::ClearCaptured();
  }
  void TearDown() override { Runtime::Shutdown(); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Runtime::Frame(1.0f / 60);
  }
  static GameObject* Find(const std::string& path) { return Runtime::scene().Find(path); }
  // Uses EXPECT because gtest's fatal assertions cannot be used in a function that returns a
  // value. A failed load therefore does not stop the test here, and the result may be null. The
  // one frame lets the scene start before the room is used.
  DragDrop* OpenStickers() {
    EXPECT_TRUE(SceneManager::LoadScene("stickers"));
    Frames(1);
    return Runtime::scene().FindObjectOfType<DragDrop>();
  }
};

TEST_F(RoomTest, ADragCutShortEndsLikeADropAndTheCopyStaysWhereItWas) {
  DragDrop* room = OpenStickers();
  ASSERT_NE(room, nullptr);
  room->SelectItem(0);
  GameObject* copy = Find("Canvas/Board/Stickers/Heart");
  ASSERT_NE(copy, nullptr);
  Vector2 from;
  ASSERT_TRUE(EventSystem::ScreenCenterOf(*copy, from));
  EventSystem::PointerDown(from, 3);
  // This move is 50 pixels long and starts the drag. All pointer calls carry the same id, 3, so
  // that they count as one finger.
  EventSystem::PointerMove(from + Vector2(40, 30), 3);
  EventSystem::PointerMove(from + Vector2(80, 60), 3);
  CanvasGroup* group = copy->GetComponent<CanvasGroup>();
  EXPECT_FLOAT_EQ(group->alpha, TouchControl::kDragAlpha);
  EXPECT_FALSE(group->blocksRaycasts);
  EXPECT_TRUE(Find("Canvas/Board/Trash")->activeSelf());
  EventSystem::PointerCancel(3);  // the window lost focus mid-drag
  EXPECT_FLOAT_EQ(group->alpha, 1.0f);
  EXPECT_TRUE(group->blocksRaycasts) << "the copy can be picked up again";
  EXPECT_FALSE(copy->GetComponent<TouchControl>()->dragging());
  Frames(1);
  EXPECT_EQ(room->numberof2d, 1);
  // It follows the finger from where the drag began (the first move), and stays there.
  Vector2 now;
  ASSERT_TRUE(EventSystem::ScreenCenterOf(*copy, now));
  // The finger ended at 80, 60 from the start and the drag began at 40, 30, so the copy has moved
  // by the difference, 40, 30, and not by the whole way.
  EXPECT_NEAR(now.x, from.x + 40, 0.5f);
  EXPECT_NEAR(now.y, from.y + 30, 0.5f);
}

TEST_F(RoomTest, TheTrashTakesOnlyStickerCopies) {
  DragDrop* room = OpenStickers();
  room->SelectItem(1);
  Trach* trash = Find("Canvas/Board/Trash")->GetComponent<Trach>();
  room->ShowTrash(true);
  GameObject* palette = Find("Canvas/Palette/heart");
  PointerEventData e;
  e.pointerDrag = palette;  // not a copy: a palette tile, say
  trash->OnDrop(e);
  Frames(1);
  EXPECT_FALSE(palette->destroyed());
  EXPECT_TRUE(Find("Canvas/Board/Trash")->activeSelf());
  EXPECT_EQ(room->numberof2d, 1);
  e.pointerDrag = nullptr;  // a drop that carries nothing
  trash->OnDrop(e);
  EXPECT_EQ(room->numberof2d, 1);
  e.pointerDrag = Find("Canvas/Board/Stickers/Star");
  trash->OnDrop(e);
  Frames(1);
  EXPECT_EQ(room->numberof2d, 0);
  EXPECT_FALSE(Find("Canvas/Board/Trash")->activeSelf());
  // The count is already 0 after the drop, so one more removal tests the lower limit.
  room->Remove2d();
  EXPECT_EQ(room->numberof2d, 0) << "never below zero";
}

TEST_F(RoomTest, ARosterUnlockWritesItsKeyWithNoRosterInTheScene) {
  ASSERT_TRUE(SceneManager::LoadScene("home"));
  Frames(1);
  // Confirms there is no roster here, so the unlocks below can only work through the static call
  // and the store.
  ASSERT_EQ(Vozad::Instance, nullptr);
  Vozad::Unlock(Vozad::Friend::Noako);
  Vozad::Unlock(Vozad::Friend::Vozad);
  EXPECT_EQ(Store::GetInt("noakoButton"), 1);
  // The key for Vozad does not follow the pattern of the other two: it is "kawiibutton", with a
  // small b. Changing the spelling would lose the unlock in existing saves.
  EXPECT_EQ(Store::GetInt("kawiibutton"), 1);
  EXPECT_FALSE(Store::HasKey("eriButton"));
  ASSERT_TRUE(SceneManager::LoadScene("wardrobe"));
  Frames(1);
  EXPECT_TRUE(Find("Canvas/Friends/Noako")->GetComponent<Button>()->interactable);
  EXPECT_TRUE(Find("Canvas/Friends/Vozad")->GetComponent<Button>()->interactable);
  EXPECT_FALSE(Find("Canvas/Friends/Eri")->GetComponent<Button>()->interactable);
}

TEST(RandomItemTest, NeverTheFirstOfSeveralEachOtherEquallyAndTheOnlyOneOfOne) {
  Scene scene{"shelf"};
  Scene::SetCurrent(&scene);
  GameObject* o[3] = {scene.CreateObject("A"), scene.CreateObject("B"), scene.CreateObject("C")};
  RandomItem* pick = scene.CreateObject("Pick")->AddComponent<RandomItem>();
  pick->item = {o[0], o[1], o[2]};
  int shown[3] = {};
  // Fixed seeds make every run give the same counts, so the tolerance below cannot fail by chance
  // from one run to the next.
  for (uint64_t seed = 1; seed <= 2000; ++seed) {
    Random::InitState(seed);
    // All three are switched on again before each pick, so a count of one proves that Start hides
    // the others as well as showing its choice.
    for (GameObject* x : o) x->SetActive(true);
    pick->Start();
    int count = 0;
    for (int i = 0; i < 3; ++i) {
      shown[i] += o[i]->activeSelf();
      count += o[i]->activeSelf();
    }
    ASSERT_EQ(count, 1);
  }
  EXPECT_EQ(shown[0], 0);
  // 2000 picks shared equally by two objects give about 1000 each. The standard deviation is about
  // 22, so 120 leaves ample room for an even pick and still catches a lopsided one.
  EXPECT_NEAR(shown[1], 1000, 120);
  EXPECT_NEAR(shown[2], 1000, 120);
  pick->item = {o[2]};
  pick->Start();
  EXPECT_TRUE(o[2]->activeSelf()) << "a list of one shows its only object";
  pick->item.clear();
  pick->Start();  // nothing to show, nothing to break
  Scene::SetCurrent(nullptr);
}

}  // namespace
}  // namespace pt

namespace pt {
namespace {

// A fixed look for someone who is not the player (a fashion-show contestant): the character with
// its shops emptied and the wanted pieces shown. The player's own choices must not leak onto it.
TEST_F(RoomTest, AFixedLookIsTheOutfitWithItsShopsEmptiedAndItsPiecesShown) {
  // The player owns and wears the wizard hat. If the contestant's hat shop still read the store,
  // this is the hat that would appear.
  Store::SetInt("hatWizard", 1);
  Store::SetInt("hatWizardselected", 1);
  std::string error;
  // Overrides are keyed by the object's path inside the template, with the empty path for the
  // character itself. Emptying `items` leaves the shop nothing to show or hide, so the piece
  // switched on beside it stays on. Shoes are not overridden, so that shop works as usual.
  std::unique_ptr<Scene> scene = SceneLoader::LoadText(R"({"objects": [
    {"id": "c1", "template": "templates/characters/Leo.json", "name": "Contestant", "tag": "Untagged",
     "overrides": {"": {"Character": {"Startmove": false}},
                   "Outfit/Hats": {"ItemsShop": {"items": []}}, "Outfit/Hats/hatCrown": {"active": true},
                   "Outfit/Tops": {"ItemsShop": {"items": []}}, "Outfit/Tops/topGown": {"active": true}}}]})",
                                                       "contestant.json", error);
  ASSERT_TRUE(scene) << error;
  Scene::SetCurrent(scene.get());
  scene->Awaken();
  scene->Frame(1.0f / 60);
  EXPECT_TRUE(scene->Find("Contestant/Outfit/Hats/hatCrown")->activeSelf());
  EXPECT_FALSE(scene->Find("Contestant/Outfit/Hats/hatWizard")->activeSelf());
  EXPECT_TRUE(scene->Find("Contestant/Outfit/Tops/topGown")->activeSelf());
  EXPECT_FALSE(scene->Find("Contestant/Outfit/Tops/topOwn")->activeSelf());
  EXPECT_TRUE(scene->Find("Contestant/Outfit/Shoes/shoesOwn")->activeSelf()) << "a shop left alone shows the player's pick";
  scene->Unload();
  // The local scene is destroyed when the test ends, so the current scene goes back to the
  // runtime's own before that and before TearDown shuts the runtime down.
  Scene::SetCurrent(&Runtime::scene());
}

}  // namespace
}  // namespace pt

namespace pt {
namespace {

// The stand turns slowly by itself; a finger dragged across it turns it by hand, and the slow turn
// waits a moment after.
TEST_F(RoomTest, DraggingAcrossTheStandTurnsItAndHoldsTheSlowTurn) {
  ASSERT_TRUE(SceneManager::LoadScene("wardrobe"));
  Frames(2);
  Transform& table = Find("Stand/Turntable")->transform();
  auto yaw = [&table] { return table.eulerAngles().y; };
  const float before = yaw();
  Frames(30);
  // 30 frames are half a second, so 24 degrees a second gives 12. Adding 360 before fmod handles
  // the wrap: from 355 to 7 the plain difference is -348, which becomes 12.
  EXPECT_NEAR(std::fmod(yaw() - before + 360.0f, 360.0f), 12.0f, 0.5f) << "24 degrees a second";
  Vector2 at;
  ASSERT_TRUE(EventSystem::ScreenCenterOf(*Find("Canvas/SpinPad"), at));
  EventSystem::PointerDown(at, 7);
  EventSystem::PointerMove(at + Vector2(20, 0), 7);  // past the threshold: the drag begins
  // Read only once the drag has begun, so that the pixels spent getting past the threshold are not
  // part of the measured turn.
  const float grabbed = yaw();
  EventSystem::PointerMove(at + Vector2(60, 0), 7);
  EventSystem::PointerUp(at + Vector2(60, 0), 7);
  // The finger goes from 20 to 60 pixels, so 40 count. The yaw is subtracted from the earlier one
  // because dragging to the right makes it smaller.
  EXPECT_NEAR(std::fmod(grabbed - yaw() + 360.0f, 360.0f), 40 * WardrobeStand::kDegreesPerPixel, 0.5f);
  const float dropped = yaw();
  Frames(60);
  EXPECT_NEAR(yaw(), dropped, 0.01f) << "held after the drag";
  // The stand was still for the first 60 frames and must have turned more than 1 degree by the end
  // of these. At 24 degrees a second that takes about 3 frames, so the wait has to end just short
  // of two seconds after the drop at the latest.
  Frames(60);
  EXPECT_GT(std::fmod(yaw() - dropped + 360.0f, 360.0f), 1.0f) << "and turning again";
}

}  // namespace
}  // namespace pt
