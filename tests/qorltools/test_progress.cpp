// The progress-callback stack and the nesting counter.
#include <gtest/gtest.h>

#include <vector>

#include "qorltools/services/progress.h"

namespace {

// A follower: records the calls it gets and answers with its own value.
struct Follower {
  bool answer = false;
  std::vector<unsigned> flags;
  int lastPosition = -1;

  static bool Callback(unsigned flag, const ProcessProgressInfo& info, void* user) {
    auto* self = static_cast<Follower*>(user);
    self->flags.push_back(flag);
    CXSingleLock lock(&info.lock, true);
    self->lastPosition = info.position;
    return self->answer;
  }
};

TEST(Progress, EmptyStackAnswersFalse) {
  void* user = &user;
  EXPECT_EQ(progressGetCallback(user), nullptr);
  EXPECT_EQ(user, nullptr);
  EXPECT_FALSE(progressUserCancel());
  EXPECT_FALSE(progressPopCallback());
  progressPushCallback(nullptr, &user);  // ignored
  EXPECT_EQ(progressGetCallback(user), nullptr);
  ProcessProgressInfo info;
  EXPECT_FALSE(progressCallCallback(0x12, info));
}

TEST(Progress, CallsGoToTheTopAndEachKeepsItsCancelState) {
  Follower a;
  Follower b;
  progressPushCallback(&Follower::Callback, &a);
  a.answer = true;
  {
    ProcessProgressInfo info;
    EXPECT_TRUE(progressCallCallback(0x12, info));  // A says cancel
  }
  EXPECT_TRUE(progressUserCancel());

  progressPushCallback(&Follower::Callback, &b);
  void* user = nullptr;
  EXPECT_EQ(progressGetCallback(user), &Follower::Callback);
  EXPECT_EQ(user, &b);
  EXPECT_FALSE(progressUserCancel());  // a new entry starts without cancel
  {
    ProcessProgressInfo info;
    info.position = 40;
    b.answer = true;
    EXPECT_TRUE(progressCallCallback(0x02, info));  // no cancel query: state unchanged
    EXPECT_FALSE(progressUserCancel());
    EXPECT_TRUE(progressCallCallback(0x10, info));
    EXPECT_TRUE(progressUserCancel());
    b.answer = false;
    EXPECT_FALSE(progressCallCallback(0x12, info));
    EXPECT_FALSE(progressUserCancel());
  }
  // The record's end went to B with the other calls; A saw only its own.
  EXPECT_EQ(b.flags, (std::vector<unsigned>{0x02, 0x10, 0x12, 0x20}));
  EXPECT_EQ(b.lastPosition, 40);
  EXPECT_EQ(a.flags, (std::vector<unsigned>{0x12, 0x20}));

  EXPECT_FALSE(progressPopCallback());  // B's last answer
  EXPECT_TRUE(progressUserCancel());    // A's state, untouched by B
  EXPECT_TRUE(progressPopCallback());
  EXPECT_FALSE(progressUserCancel());
}

// A callback that pushes another one while it answers a cancel query: the
// answer still goes to its own entry.
TEST(Progress, AnswerGoesToTheEntryThatWasCalled) {
  static Follower inner;
  struct Outer {
    static bool Callback(unsigned, const ProcessProgressInfo&, void*) {
      progressPushCallback(&Follower::Callback, &inner);
      return true;
    }
  };
  progressPushCallback(&Outer::Callback, nullptr);
  ProcessProgressInfo* info = new ProcessProgressInfo;
  EXPECT_TRUE(progressCallCallback(0x10, *info));
  EXPECT_FALSE(progressUserCancel());  // the pushed entry
  EXPECT_FALSE(progressPopCallback());
  EXPECT_TRUE(progressUserCancel());
  EXPECT_TRUE(progressPopCallback());
  delete info;  // the end notification finds an empty stack
  EXPECT_TRUE(inner.flags.empty());
}

TEST(Progress, PopValueFollowsTheScope) {
  int counter = 3;
  unsigned depth = 0;
  {
    CPopValue outer(counter);
    CPopValue level(depth);
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(depth, 1u);
    {
      CPopValue copy(outer);  // shares the counter, changes nothing
      EXPECT_EQ(counter, 4);
    }
    EXPECT_EQ(counter, 4);
  }
  EXPECT_EQ(counter, 3);
  EXPECT_EQ(depth, 0u);
}

}  // namespace
