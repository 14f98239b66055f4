// Item shops on the real dress-up room, and what the room relies on when a purchase must outlive
// a crash.
#include "wardrobe/ItemsShop.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "progress/MenuManager.h"

namespace pt {
namespace {

namespace fs = std::filesystem;

// Gives null both when the object is not in the scene and when it has no ItemsShop. The child
// process turns either case into exit code 3.
ItemsShop* HatShop() {
  GameObject* o = Runtime::scene().Find("Stand/Turntable/Outfit/Hats");
  return o ? o->GetComponent<ItemsShop>() : nullptr;
}

// The child buys the room's item 3 (the sun hat, 300 coins) after its last frame ended, says so,
// and waits to be killed: only the shop's own write-out can have put the purchase on disk.
[[noreturn]] void BuyAndWait(const std::string& path, int doneFd) {
  RuntimeOptions o;
  o.storePath = path;
  Runtime::Init(o);
  // 500 coins less the hat's 300 leaves the 200 that the parent later expects to find in the file.
  Store::SetInt("coins", 500);
  // _exit ends the child at once, without running the exit handlers and static destructors it
  // inherited from the test process. The different codes show up in the status the parent prints.
  if (!SceneManager::LoadScene("wardrobe")) _exit(2);
  Runtime::Frame(1.0f / 60);
  Runtime::Frame(1.0f / 60);
  ItemsShop* hats = HatShop();
  if (!hats || !MenuManager::Instance) _exit(3);
  // Buying takes two steps: tapping the locked hat picks it, and the menu's Buyitems then
  // completes the purchase. No frame runs after this.
  hats->SelectItem(3);
  MenuManager::Instance->Buyitems();
  const char done = 1;
  if (write(doneFd, &done, 1) != 1) _exit(4);
  for (;;) pause();
}

TEST(ItemsShopCrash, APurchaseIsOnDiskTheMomentItIsMade) {
  std::string tmpl = (fs::temp_directory_path() / "pt-items-shop-XXXXXX").string();
  // mkdtemp replaces the X characters in the string itself, so it needs the writable buffer, and
  // the path may be used only after the call.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  const std::string path = (dir / "save.db").string();
  Store::OpenInMemory();  // no connection may cross the fork
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    BuyAndWait(path, fds[1]);
  }
  // The parent must close its own copy of the write end. Otherwise a child that ended early would
  // leave the read below waiting forever instead of returning 0.
  close(fds[1]);
  char done = 0;
  const bool bought = read(fds[0], &done, 1) == 1;
  close(fds[0]);
  // SIGKILL cannot be caught, so no clean-up in the child gets a chance to save anything late. If
  // the child has already exited, it still holds its pid until waitpid collects it.
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(bought) << "the child ended early, status " << status;
  // Makes sure the child died from the signal and did not leave by an exit of its own, which could
  // have written the store.
  ASSERT_TRUE(WIFSIGNALED(status));

  ASSERT_TRUE(Store::Open(path));
  EXPECT_EQ(Store::GetInt("coins"), 200) << "the price was taken";
  EXPECT_EQ(Store::GetInt("hatSun"), 1) << "owned";
  EXPECT_EQ(Store::GetInt("hatSunselected"), 1) << "and worn";
  EXPECT_EQ(Store::GetInt("hatNoneselected"), 0) << "the only hat chosen";
  EXPECT_EQ(Store::GetInt("hatCapselected"), 0);
  // The file is closed before its directory is removed, and the in-memory store is opened again
  // for whatever test runs next.
  Store::Close();
  Store::OpenInMemory();
  fs::remove_all(dir);
}

// A shop outside a menu (the town's avatar) has no desk to sell through.
class ItemsShopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Store::OpenInMemory();
    Time::Reset();
    Scene::SetCurrent(&scene);
    for (int i = 0; i < 3; ++i) {
      worn[i] = scene.CreateObject("Worn" + std::to_string(i));
      lock[i] = scene.CreateObject("Lock" + std::to_string(i));
    }
    shop = scene.CreateObject("Shop")->AddComponent<ItemsShop>();
    // capA is free, owned and worn; capB costs 100 but is already owned; capC costs 500 and is not
    // owned, so it is the locked one.
    shop->items = {{"capA", 0, 1, 1, worn[0], lock[0]}, {"capB", 100, 1, 0, worn[1], lock[1]}, {"capC", 500, 0, 0, worn[2], lock[2]}};
  }
  void TearDown() override { Scene::SetCurrent(nullptr); }
  void StartShop() {
    scene.Awaken();
    scene.Frame(1.0f / 60);
  }
  Scene scene{"shop"};
  GameObject* worn[3] = {};
  GameObject* lock[3] = {};
  ItemsShop* shop = nullptr;
};

TEST_F(ItemsShopTest, OutsideAMenuLocksStayAsTheSceneShowsThemAndALockedTapKeepsTheChoice) {
  StartShop();
  EXPECT_TRUE(lock[0]->activeSelf()) << "lock markers belong to shop menus";
  EXPECT_TRUE(worn[0]->activeSelf());
  shop->SelectItem(2);
  EXPECT_EQ(Store::GetInt("capC"), 0);
  EXPECT_EQ(Store::GetInt("capAselected"), 1);
  EXPECT_TRUE(worn[0]->activeSelf()) << "the stored choice is shown again";
  EXPECT_FALSE(worn[2]->activeSelf());
}

TEST_F(ItemsShopTest, UnlockAllKeepsTheChoiceAndAnErasedStoreGetsTheDefaultsBack) {
  // Set before the start so that the shop handles its lock markers, which it leaves alone outside
  // a menu.
  shop->inmenu = true;
  StartShop();
  shop->SelectItem(1);
  shop->UnlockAllItems();
  EXPECT_EQ(Store::GetInt("capC"), 1);
  EXPECT_FALSE(lock[2]->activeSelf());
  EXPECT_EQ(Store::GetInt("capBselected"), 1) << "items already chosen stay chosen";
  EXPECT_EQ(Store::GetInt("capAselected"), 0);

  shop->delet();
  EXPECT_TRUE(Store::Keys().empty());
  Scene again{"again"};
  Scene::SetCurrent(&again);
  GameObject* shown = again.CreateObject("Worn");
  ItemsShop* fresh = again.CreateObject("Shop")->AddComponent<ItemsShop>();
  // capC has neither an object nor a lock marker here, so the shop also has to start with null
  // entries in its list.
  fresh->items = {{"capA", 0, 1, 1, shown, nullptr}, {"capC", 500, 0, 0, nullptr, nullptr}};
  again.Awaken();
  again.Frame(1.0f / 60);
  EXPECT_EQ(Store::GetInt("capAselected"), 1);
  EXPECT_EQ(Store::GetInt("capC"), 0);
  EXPECT_TRUE(shown->activeSelf());
  // `again` is local and is destroyed when the test body ends, before TearDown runs, so the
  // current scene must stop pointing at it here.
  Scene::SetCurrent(&scene);
}

TEST_F(ItemsShopTest, AnItemAddedLaterGetsItsOwnDefaultsWhileTheOthersKeepTheSave) {
  // Only capA and capB are in the save. capC has no key, and its default must be added without
  // putting capA's default choice back.
  Store::SetInt("capA", 1);
  Store::SetInt("capAselected", 0);
  Store::SetInt("capB", 1);
  Store::SetInt("capBselected", 1);
  StartShop();
  EXPECT_EQ(Store::GetInt("capBselected"), 1);
  EXPECT_EQ(Store::GetInt("capAselected"), 0);
  EXPECT_TRUE(Store::HasKey("capC"));
  EXPECT_TRUE(worn[1]->activeSelf());
  EXPECT_FALSE(worn[0]->activeSelf());
}

}  // namespace
}  // namespace pt
