#include "platform/render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/time.h"

namespace pt {
namespace {

std::vector<std::string> Listed() {
  std::vector<std::string> names;
  for (const MeshRenderer* r : MeshRenderer::enabledRenderers()) names.push_back(r->name());
  return names;
}

// The renderers are drawn in the order they were enabled, however many come and go between two
// frames, and none that has gone is ever handed out.
TEST(RenderTest, EnabledRenderersKeepTheirOrderThroughComingsAndGoings) {
  Time::Reset();
  Scene scene{"renderers"};
  Scene::SetCurrent(&scene);
  std::vector<MeshRenderer*> parts;
  for (const char* name : {"A", "B", "C", "D", "E", "F"})
    parts.push_back(scene.CreateObject(name)->AddComponent<MeshRenderer>());
  scene.Awaken();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));

  parts[1]->setEnabled(false);
  parts[3]->gameObject().SetActive(false);
  parts[4]->setEnabled(false);
  parts[1]->setEnabled(true);  // back at the end
  EXPECT_EQ(Listed(), (std::vector<std::string>{"A", "C", "F", "B"}));

  // Most of them going at once, then a newcomer.
  for (MeshRenderer* r : {parts[0], parts[2], parts[5]}) r->setEnabled(false);
  scene.CreateObject("G")->AddComponent<MeshRenderer>();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"B", "G"}));

  scene.Destroy(&parts[1]->gameObject());
  scene.Frame(1.0f / 60);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"G"}));
  scene.Unload();
  EXPECT_TRUE(Listed().empty()) << "a scene's renderers leave with it";
  Scene::SetCurrent(nullptr);
}

}  // namespace
}  // namespace pt
