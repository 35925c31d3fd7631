#include "entry/filing.h"

#include <gtest/gtest.h>

#include "testing/flow_fixture.h"

namespace maildeck::testing {
namespace {

TEST(TitleInUse, FindsTitlesInEveryBlockOfAFileAndComparesInUpperCase) {
  FlowFixture f;
  LabelRecord label;
  label.set(LabelRecord::kLabelKind, "L");
  for (int n = 2; n <= 2100; ++n) {
    label.set(LabelRecord::kTitle, "T" + std::to_string(n));
    f.files.writeLabel(RecordNumber(n), label);
  }
  f.state.labelCount = f.files.labelRecordCount();
  struct Case {
    const char* title;
    bool used;
  } cases[] = {
      {"T2", true},     {"t1024", true}, {"T1025", true}, {"T2100", true},
      {"T2101", false}, {" T5", false},  {"T5 x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(titleInUse(f.ctx, c.title), c.used) << c.title;
}

TEST(AppendLabel, RefusesALabelBeyondTheLastRecordNumber) {
  FlowFixture f;
  f.state.labelCount = kMaxRecords;
  EXPECT_THROW(appendLabel(f.ctx, LabelRecord{}), LabelFileFull);
  EXPECT_EQ(f.files.labelRecordCount(), 1);
}

TEST(AppendLabel, AFailedFlushLeavesTheCountsAsTheyWere) {
  FlowFixture f;
  f.fs.fail(FaultyFileSystem::Op::Flush, 61, "DECK.PND");
  EXPECT_THROW(appendLabel(f.ctx, LabelRecord{}), IoError);
  EXPECT_EQ(f.state.labelCount, 1);
  EXPECT_EQ(f.state.indexCount, 1);
  appendLabel(f.ctx, LabelRecord{});
  EXPECT_EQ(f.state.labelCount, 2);
  EXPECT_EQ(f.state.currentRecord, 2);
  EXPECT_EQ(f.state.currentPosition, 2);
}

}  // namespace
}  // namespace maildeck::testing
