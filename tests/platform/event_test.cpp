#include "platform/event.h"

#include <gtest/gtest.h>

namespace pt {
namespace {

std::string g_trace;
void Alpha() { g_trace += "a"; }
void Beta() { g_trace += "b"; }

struct Listener {
  char mark;
  void Hit() { g_trace += mark; }
  void Other() { g_trace += '?'; }
};

TEST(Event, AddsAppendFireInOrderRemoveTakesOneAndClearEmpties) {
  g_trace.clear();
  Event e;
  e.Fire();  // empty: nothing happens
  e += Alpha;
  e += Beta;
  e += Alpha;
  e.Fire();
  EXPECT_EQ(g_trace, "aba");
  e -= Alpha;  // one registration goes, the last one added
  g_trace.clear();
  e.Fire();
  EXPECT_EQ(g_trace, "ab");
  e.Clear();
  g_trace.clear();
  e.Fire();
  EXPECT_EQ(g_trace, "");
}

TEST(Event, MemberHandlersCompareByObjectAndOperation) {
  g_trace.clear();
  Listener x{'x'}, y{'y'};
  Event e;
  e += Handler::Bind(&x, &Listener::Hit);
  e += Handler::Bind(&y, &Listener::Hit);
  e -= Handler::Bind(&x, &Listener::Other);  // same object, other operation: not equal
  e -= Handler::Bind(&y, &Listener::Hit);
  e.Fire();
  EXPECT_EQ(g_trace, "x");
  e.RemoveObject(&x);
  EXPECT_TRUE(e.empty());
}

TEST(Event, FiringRunsTheListAsItWasWhenFired) {
  Event e;
  int runs = 0;
  e += Handler::Lambda([&] {
    ++runs;
    e += Handler::Lambda([&] { ++runs; });  // added while firing: runs next time
  });
  e.Fire();
  EXPECT_EQ(runs, 1);
  e.Fire();
  EXPECT_EQ(runs, 3);
}

}  // namespace
}  // namespace pt
