/*
 * Launches the whole program, checks the file name shown on row 20, and quits with 7, expecting
 * status 0.
 */
#include <gtest/gtest.h>

#include "testing/harness.h"

namespace maildeck::testing {
namespace {

TEST(FrontMenuSmoke, StartsAndQuits) {
  TestApp app;
  app.start();
  EXPECT_EQ(app.text(20, 30, 18), "CURRENT FILE: DECK") << app.dump();
  app.type("7");
  EXPECT_TRUE(app.ended());
  EXPECT_EQ(app.outcome().status, 0);
}

}  // namespace
}  // namespace maildeck::testing
