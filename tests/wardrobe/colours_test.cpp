// Skin tints and hair colours: what is stored, what is shown, and content that does not add up.
#include <gtest/gtest.h>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "wardrobe/changeMaterial.h"
#include "wardrobe/skin.h"

namespace pt {
namespace {

// Matches error lines by how they begin: rfind with position 0 can only find the text at the very
// start. A test can therefore leave out the tail of a message, and an ordinary line with the same
// text does not count.
bool LoggedError(const std::string& start) {
  for (const LogLine& l : Log::Captured())
    if (l.error && l.text.rfind(start, 0) == 0) return true;
  return false;
}

class ColoursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Store::OpenInMemory();
    Time::Reset();
    Log::ClearCaptured();
    Scene::SetCurrent(&scene);
    GameObject* head = scene.CreateObject("Head");
    face = head->AddComponent<MeshRenderer>();
    // A grey that equals none of the tints AddSkin lists, so a face still in this colour proves
    // that no tint was applied.
    face->SetColor(kSceneSkin);
    GameObject* hairObject = scene.CreateObject("Hair");
    hair = hairObject->AddComponent<MeshRenderer>();
    sceneHair = Resources::NewMaterial();
    sceneHair->color = Color(0.5f, 0.3f, 0.2f);
    hair->SetSharedMaterial(sceneHair);
    for (Material*& m : colours) m = Resources::NewMaterial();
    colours[0]->color = Color(1, 0, 0);
    colours[1]->color = Color(0, 1, 0);
    colours[2]->color = Color(0, 0, 1);
  }
  void TearDown() override { Scene::SetCurrent(nullptr); }
  skin* AddSkin() {
    skin* s = scene.CreateObject("Skin")->AddComponent<skin>();
    // The name is the front part of the store key: "me" gives "meskin", the key the tests read and
    // write.
    s->name = "me";
    s->materialSkin = {face};
    s->colorSkin = {Color(1, 0.9f, 0.8f), Color(0.9f, 0.7f, 0.5f), Color(0.5f, 0.3f, 0.2f)};
    return s;
  }
  changeMaterial* AddHair(std::vector<int> selected) {
    changeMaterial* c = scene.CreateObject("HairColour")->AddComponent<changeMaterial>();
    c->hairrender = hair;
    c->haircolor = {colours[0], colours[1], colours[2]};
    // Records are named by position, hair0, hair1 and so on, and `selected` gives each one's
    // default chosen flag. Its length sets the number of records while the materials stay at
    // three, which lets a test make the two lists disagree.
    for (size_t i = 0; i < selected.size(); ++i) c->materialOBJ.push_back({"hair" + std::to_string(i), 0, selected[i]});
    return c;
  }
  // Call this after the components are filled in and any save is written, because starting is when
  // the stored choice is read and shown.
  void Start() {
    scene.Awaken();
    scene.Frame(1.0f / 60);
  }
  static constexpr Color kSceneSkin{0.2f, 0.2f, 0.2f, 1};
  Scene scene{"dress"};
  MeshRenderer *face = nullptr, *hair = nullptr;
  Material* sceneHair = nullptr;
  Material* colours[3] = {};
};

TEST_F(ColoursTest, SkinWritesIndexZeroOnAFreshStoreAndAppliesTheStoredOne) {
  skin* s = AddSkin();
  Start();
  EXPECT_EQ(Store::GetInt("meskin"), 0);
  EXPECT_EQ(face->color(), s->colorSkin[0]);
  s->SelectItem(2);
  EXPECT_EQ(Store::GetInt("meskin"), 2);
  EXPECT_EQ(face->color(), s->colorSkin[2]);
}

TEST_F(ColoursTest, SkinIndexOutsideTheListKeepsTheColourAndStoresNothing) {
  skin* s = AddSkin();
  // The key exists, so the default 0 is not written over it, and the bad index reaches the range
  // check.
  Store::SetInt("meskin", -1);
  Start();
  EXPECT_EQ(face->color(), kSceneSkin);
  EXPECT_TRUE(LoggedError("skin 'me': colour -1"));
  // With three tints the last index is 2, so 3 is the first one past the end. The store must keep
  // its old -1.
  s->SelectItem(3);
  EXPECT_EQ(Store::GetInt("meskin"), -1);
  EXPECT_EQ(face->color(), kSceneSkin);
}

TEST_F(ColoursTest, HairDefaultsAreWrittenAndTheChosenColourShows) {
  AddHair({0, 1, 0});
  Start();
  EXPECT_EQ(Store::GetInt("hair0selected"), 0);
  EXPECT_EQ(Store::GetInt("hair1selected"), 1);
  EXPECT_EQ(Store::GetInt("hair2selected"), 0);
  EXPECT_FALSE(Store::HasKey("hair1")) << "the owned key is the shop's to write";
  EXPECT_EQ(&hair->currentMaterial(), colours[1]);
}

TEST_F(ColoursTest, HairWithNothingChosenKeepsTheScenesMaterialAndTheLastChosenWins) {
  AddHair({0, 0, 0});
  Start();
  EXPECT_EQ(&hair->currentMaterial(), sceneHair);
  // A save with two chosen (written by hand): the later one is shown.
  Store::SetInt("hair0selected", 1);
  // hair0 and hair2 are now both 1 and hair1 is still 0, so the last chosen record is index 2 and
  // colours[2] is expected.
  Store::SetInt("hair2selected", 1);
  scene.FindObjectOfType<changeMaterial>()->ShowItemSelected();
  EXPECT_EQ(&hair->currentMaterial(), colours[2]);
}

TEST_F(ColoursTest, HairRecordsThatDoNotPairWithTheMaterialsKeepTheScenesHair) {
  Store::SetInt("hair0", 1);
  // The comparison is stored as 0 or 1: hair0selected to hair2selected get 0 and hair3selected
  // gets 1. The chosen record is thus the very one that has no material.
  for (int i = 0; i < 4; ++i) Store::SetInt("hair" + std::to_string(i) + "selected", i == 3);
  AddHair({0, 0, 0, 1});  // four records for three materials
  Start();
  EXPECT_EQ(&hair->currentMaterial(), sceneHair);
  EXPECT_TRUE(LoggedError("changeMaterial on 'HairColour': 4 colour records for 3 materials"));
  changeMaterial* c = scene.FindObjectOfType<changeMaterial>();
  // Index 3 fits the four records but not the three materials, so the material list has to set the
  // limit.
  c->selectcolor(3);
  EXPECT_EQ(&hair->currentMaterial(), sceneHair);
  c->selectcolor(0);  // a preview of a real colour still works
  EXPECT_EQ(&hair->currentMaterial(), colours[0]);
}

}  // namespace
}  // namespace pt
