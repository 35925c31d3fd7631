#include "platform/console.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "testing/fakes.h"

namespace maildeck {

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() { terminal_.useClock(clock_); }

  std::vector<double> takenTimes() {
    std::vector<double> times;
    for (const FakeTerminal::Taken& t : terminal_.taken()) times.push_back(t.time - start_);
    return times;
  }

  FakeTerminal terminal_;
  FakeClock clock_;
  Console console_{terminal_, clock_};
  const double start_ = clock_.now();
};

TEST_F(ConsoleTest, ASleepTakesInKeysAsTheyArriveAndKeepsThemInOrder) {
  terminal_.queue({Key::character('a')});  // typed before the sleep
  terminal_.queueAt(start_ + 0.2, {kEsc});
  terminal_.queueAt(start_ + 1.8, {Key::character('x')});
  console_.sleep(1.5);
  EXPECT_DOUBLE_EQ(clock_.now(), start_ + 1.5);
  EXPECT_EQ(console_.waitKey(), Key::character('a'));
  EXPECT_EQ(console_.waitKey(), kEsc);
  EXPECT_DOUBLE_EQ(clock_.now(), start_ + 1.5);  // both were there already
  EXPECT_EQ(console_.waitKey(), Key::character('x'));
  EXPECT_DOUBLE_EQ(clock_.now(), start_ + 1.8);  // the wait lasted until it came
  // Each key was taken in when it arrived, not when the program read it.
  const std::vector<double> times = takenTimes();
  ASSERT_EQ(times.size(), 3u);
  EXPECT_DOUBLE_EQ(times[0], 0.0);
  EXPECT_NEAR(times[1], 0.2, 1e-9);
  EXPECT_NEAR(times[2], 1.8, 1e-9);
}

TEST_F(ConsoleTest, APollNeverWaitsForAKeyStillToCome) {
  terminal_.queueAt(start_ + 1.0, {Key::character('x')});
  EXPECT_FALSE(console_.pollKey().has_value());
  EXPECT_DOUBLE_EQ(clock_.now(), start_);
  console_.sleepUntil(start_ + 1.0);
  EXPECT_EQ(console_.pollKey(), Key::character('x'));
}

TEST_F(ConsoleTest, UpAndDownOffDropsThemWhereverTheyWereTakenIn) {
  console_.setUpDownOff(true);
  terminal_.queueAt(start_ + 0.1, {kUp, Key::character('1'), kDown});
  terminal_.queueAt(start_ + 0.3, {kDown, Key::character('2')});
  console_.sleep(0.2);
  EXPECT_EQ(console_.waitKey(), Key::character('1'));
  EXPECT_EQ(console_.waitKey(), Key::character('2'));
  EXPECT_FALSE(console_.pollKey().has_value());
}

TEST_F(ConsoleTest, TypeAheadIsTakenAsideAndGivenBackInOrder) {
  terminal_.queue({Key::character('a')});
  terminal_.queueAt(start_ + 0.01, {kEsc});  // its byte still becoming a key
  terminal_.queueAt(start_ + 2.0, {Key::character('b')});
  EXPECT_EQ(console_.takeTypeAhead(), (std::vector<Key>{Key::character('a'), kEsc}));
  EXPECT_LT(clock_.now(), start_ + 0.1);
  EXPECT_FALSE(console_.pollKey().has_value());
  // Given back, the keys come before any typed later, and a prompt that
  // takes the type-ahead again takes them too.
  console_.giveBack({Key::character('a'), kEsc});
  EXPECT_EQ(console_.takeTypeAhead(), (std::vector<Key>{Key::character('a'), kEsc}));
  console_.giveBack({Key::character('a'), kEsc});
  EXPECT_EQ(console_.pollKey(), Key::character('a'));
  EXPECT_EQ(console_.waitKey(), kEsc);
  EXPECT_EQ(console_.waitKey(), Key::character('b'));
  EXPECT_DOUBLE_EQ(clock_.now(), start_ + 2.0);
}

}  // namespace
}  // namespace maildeck
