// Events and the tokens that hold their subscriptions.

#include "core/scene/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

TEST(Event, CallsInOrderAndChangesMadeDuringAFiringCountFromTheNext) {
  Event<int> e;
  Calls calls;
  Subscription late, b;
  Subscription a = e.Subscribe([&](int v) {
    calls.push_back("a" + std::to_string(v));
    if (v == 1) {
      late = e.Subscribe([&](int w) { calls.push_back("late" + std::to_string(w)); });
      b.Release();
    }
  });
  b = e.Subscribe([&](int v) { calls.push_back("b" + std::to_string(v)); });
  EXPECT_FALSE(e.Subscribe({}));  // an empty callback subscribes nothing
  EXPECT_EQ(e.Count(), 2u);

  e.Fire(1);
  EXPECT_EQ(calls, (Calls{"a1", "b1"}));
  calls.clear();
  e.Fire(2);
  EXPECT_EQ(calls, (Calls{"a2", "late2"}));
}

TEST(Event, EachCallGetsItsOwnCopy) {
  Event<std::vector<int>> e;
  std::vector<int> seen;
  Subscription first = e.Subscribe([](std::vector<int> v) { v[0] = 99; });
  Subscription second = e.Subscribe([&](std::vector<int> v) { seen = v; });
  const std::vector<int> sent{1, 2};
  e.Fire(sent);
  EXPECT_EQ(seen, sent);
}

TEST(Subscription, LastsAsLongAsItsToken) {
  Event<> e;
  int calls = 0;
  auto count = [&] { ++calls; };
  {
    Subscription scoped = e.Subscribe(count);
    EXPECT_TRUE(scoped);
  }
  EXPECT_EQ(e.Count(), 0u);

  Subscription moved = e.Subscribe(count);
  Subscription to = std::move(moved);
  EXPECT_FALSE(moved);
  EXPECT_EQ(e.Count(), 1u);

  // A copy holds nothing (a cloned subscriber subscribes for itself), and
  // assigning over a token ends what it held.
  Subscription copy = to;
  EXPECT_FALSE(copy);
  Subscription over = e.Subscribe(count);
  over = copy;
  EXPECT_FALSE(over);
  e.Fire();
  EXPECT_EQ(calls, 1);

  to = e.Subscribe(count);  // replaces the earlier subscription
  EXPECT_EQ(e.Count(), 1u);
}

TEST(Subscription, MayOutliveItsEvent) {
  Subscription token;
  {
    auto e = std::make_unique<Event<>>();
    token = e->Subscribe([] {});
    EXPECT_TRUE(token);
  }
  EXPECT_FALSE(token);
  token.Release();  // nothing left to release
}

}  // namespace
