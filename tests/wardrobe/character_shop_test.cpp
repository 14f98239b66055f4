/*
 * Runs CharacterShop against an in-memory store and a small hand-built scene. A test that needs an
 * existing save writes its keys first. StartShop then awakens the scene and runs one frame, and
 * after that the stored keys and the looks' active flags are compared. Each character has two
 * keys: its bare name for owned, and the name followed by "selected" for chosen.
 */
#include "wardrobe/CharacterShop.h"

#include <gtest/gtest.h>

#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"

namespace pt {
namespace {

class CharacterShopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Store::OpenInMemory();
    Time::Reset();
    Scene::SetCurrent(&scene);
    mia = scene.CreateObject("MiaLook");
    leo = scene.CreateObject("LeoLook");
    leoHat = scene.CreateObject("LeoHat");
    shop = scene.CreateObject("Shop")->AddComponent<CharacterShop>();
    // Mia defaults to owned and chosen, Leo to neither. Leo has two objects, so the tests can tell
    // whether a character's whole list is switched and not just its first piece.
    shop->items = {{"Mia", 0, 1, 1, {mia}}, {"Leo", 0, 0, 0, {leo, leoHat}}};
  }
  // The scene belongs to the fixture and dies with it, so the current-scene pointer is cleared
  // before that happens.
  void TearDown() override { Scene::SetCurrent(nullptr); }
  void StartShop() {
    scene.Awaken();
    scene.Frame(1.0f / 60);
  }
  Scene scene{"shop"};
  GameObject *mia = nullptr, *leo = nullptr, *leoHat = nullptr;
  CharacterShop* shop = nullptr;
};

TEST_F(CharacterShopTest, FreshStoreGetsEveryDefaultAndShowsTheChosenOne) {
  StartShop();
  EXPECT_EQ(Store::GetInt("Mia"), 1);
  EXPECT_EQ(Store::GetInt("Miaselected"), 1);
  EXPECT_TRUE(Store::HasKey("Leo"));
  EXPECT_EQ(Store::GetInt("Leoselected"), 0);
  EXPECT_TRUE(mia->activeSelf());
  EXPECT_FALSE(leo->activeSelf());
  EXPECT_FALSE(leoHat->activeSelf());
}

TEST_F(CharacterShopTest, OnlyTheFirstChoiceDecidesWhetherDefaultsAreWritten) {
  Store::SetInt("Leo", 1);
  Store::SetInt("Leoselected", 1);
  StartShop();  // "Mia" is absent, so every default is written again
  EXPECT_EQ(Store::GetInt("Leo"), 0);
  EXPECT_EQ(Store::GetInt("Leoselected"), 0);
  EXPECT_EQ(Store::GetInt("Miaselected"), 1);
}

TEST_F(CharacterShopTest, ChoosingMarksOwnedAndMakesItTheOnlyChosenOne) {
  StartShop();
  shop->SelectItem(1);
  EXPECT_EQ(Store::GetInt("Leo"), 1) << "picked without a price, so owned from now on";
  EXPECT_EQ(Store::GetInt("Leoselected"), 1);
  EXPECT_EQ(Store::GetInt("Miaselected"), 0);
  EXPECT_TRUE(leo->activeSelf());
  EXPECT_TRUE(leoHat->activeSelf());
  EXPECT_FALSE(mia->activeSelf());
  shop->SelectItem(5);  // no such choice: nothing changes
  EXPECT_EQ(Store::GetInt("Leoselected"), 1);
}

}  // namespace
}  // namespace pt
