// The bell sends every street character of the real town to school, and getting up from the
// desk sends them all back to their walks.
#include <gtest/gtest.h>

#include "characters/AICharacter.h"
#include "minigames/SchoolManager.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/time.h"

namespace pt {
namespace {

TEST(SchoolStreetTest, TheBellCallsEveryStreetCharacterAndLeavingSendsThemBack) {
  Log::SetSink(nullptr);
  Runtime::Init(RuntimeOptions{});
  ComponentRegistry::ResetStatics();
  Store::DeleteAll();
  Store::SetInt("Miaselected", 1);
  Clock::Pin(Clock::TicksFromDate(2026, 12, 22, 9, 0, 0));
  ASSERT_TRUE(SceneManager::LoadScene("town"));
  Runtime::Frame(1.0f / 60);
  const std::vector<AICharacter*> people = Runtime::scene().FindObjectsOfType<AICharacter>();
  ASSERT_GE(people.size(), 6u);
  SchoolManager* school = Runtime::scene().FindObjectOfType<SchoolManager>();
  ASSERT_NE(school, nullptr);
  for (AICharacter* c : people) EXPECT_FALSE(c->schoolTime);

  Clock::AdvanceSeconds(61);
  Runtime::Frame(1.0f / 60);
  ASSERT_TRUE(school->isSchool);
  for (AICharacter* c : people) EXPECT_TRUE(c->schoolTime) << c->gameObject().name();

  school->LeaveSchool();
  for (int i = 0; i < 70; ++i) Runtime::Frame(1.0f / 60);
  EXPECT_FALSE(school->isSchool);
  for (AICharacter* c : people) EXPECT_FALSE(c->schoolTime) << c->gameObject().name();
  Runtime::Shutdown();
  Clock::UseSystemClock();
}

}  // namespace
}  // namespace pt
