// The shipped question sets, worked out again: every problem is a sum or a difference a child of
// 5 to 8 can do, its right choice is the right number, and the four choices are distinct.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "minigames/MathDatta.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace pt {
namespace {

TEST(MathDattaTest, EveryRightAnswerIsTheComputedOne) {
  Log::SetSink(nullptr);
  Runtime::Init(RuntimeOptions{});
  const Template* tpl = Resources::LoadTemplate("templates/school/MathDatta.json");
  ASSERT_NE(tpl, nullptr);
  const MathDatta* data = tpl->root()->GetComponent<MathDatta>();
  ASSERT_NE(data, nullptr);
  ASSERT_GE(data->math.size(), 5u) << "at least five sets of ten";

  for (size_t s = 0; s < data->math.size(); ++s) {
    const Mathclass& set = data->math[s];
    std::set<std::string> problems;
    for (int n = 1; n <= 10; ++n) {
      SCOPED_TRACE("set " + std::to_string(s) + " question " + std::to_string(n));
      const std::string& text = *set.problem(n);
      std::istringstream in(text);
      int a = -1, b = -1;
      char op = 0;
      std::string eq, q;
      ASSERT_TRUE(in >> a >> op >> b >> eq >> q) << text;
      ASSERT_TRUE((op == '+' || op == '-') && eq == "=" && q == "?") << text;
      const int right = op == '+' ? a + b : a - b;
      EXPECT_GE(right, 0) << "no negative answers: " << text;
      EXPECT_LE(right, 100) << "within 100: " << text;
      EXPECT_TRUE(problems.insert(text).second) << "asked twice in one set: " << text;

      const std::vector<std::string>& choices = *set.quiz(n);
      ASSERT_EQ(choices.size(), 4u);
      EXPECT_EQ(std::set<std::string>(choices.begin(), choices.end()).size(), 4u) << "choices repeat";
      const int ans = *set.ansower(n);
      ASSERT_TRUE(ans >= 1 && ans <= 4) << "the buttons pass 1 to 4";
      EXPECT_EQ(choices[static_cast<size_t>(ans - 1)], std::to_string(right)) << text;
    }
  }
  // The first sets stay within 20: the youngest start there.
  for (size_t s = 0; s < 5; ++s)
    for (int n = 1; n <= 10; ++n) {
      std::istringstream in(*data->math[s].problem(n));
      int a = 0, b = 0;
      char op = 0;
      in >> a >> op >> b;
      EXPECT_LE(op == '+' ? a + b : a, 20) << "set " << s << ": " << *data->math[s].problem(n);
    }
  Runtime::Shutdown();
}

}  // namespace
}  // namespace pt
