#include <gtest/gtest.h>

#include "testing/entry_helpers.h"
#include "testing/harness.h"

namespace maildeck::testing {
namespace {

constexpr std::string_view kEsc = "\x1b";

// Five lines, seven shared fields, the categories.
std::string freeStyleKeys(std::string_view first = "Happy Birthday", std::string_view cats = "2") {
  return std::string(first) + "\rto you\r\r\rFrom all of us\r" + "555-0123\r\r\r\r\r\r\r" +
         std::string(cats) + "\r";
}

class FreeStyleEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.start();
    app.type("1");
  }
  std::string labelFile() { return app.fileBytes("DECK.PPU"); }
  // Types a whole label and files it under the title.
  void fileLabel(std::string_view title, std::string_view first = "Happy Birthday") {
    app.type(freeStyleKeys(first) + "S" + std::string(title) + "\r");
  }
  TestApp app;
};

// The frame is 34 columns wide from column 27, which leaves columns 28 to 59 for the 32 characters
// of a text line.
TEST_F(FreeStyleEntryTest, DrawsTheFrameAndStartsInLine1) {
  EXPECT_EQ(app.text(4, 27, 34), "\xDB" + std::string(32, '\xDF') + "\xDB");
  EXPECT_EQ(app.text(10, 27, 34), "\xDB" + std::string(32, '\xDC') + "\xDB");
  EXPECT_EQ(app.text(5, 27, 1), " ");  // no side edges
  EXPECT_EQ(app.text(12, 26, 48), "\xB1\xB1    Phone 1               " + std::string(20, '\xB1'));
  EXPECT_EQ(app.screen().row(), 5);
  EXPECT_EQ(app.screen().col(), 28);
}

TEST_F(FreeStyleEntryTest, FiledLabelIsLaidOutByteForByte) {
  app.type(freeStyleKeys());
  EXPECT_EQ(app.text(22, 28, 17), "Save Edit Abandon");
  app.type("S");
  EXPECT_EQ(app.text(21, 27, 30), "GIVE YOUR LABEL A UNIQUE TITLE");
  // The closing mark stands in column 60, so the title has columns 48 to 59, twelve characters.
  EXPECT_EQ(app.text(22, 27, 34), "(MAX 12 CHARACTERS)              <");
  EXPECT_EQ(app.screen().col(), 48);
  app.type("bday\r");
  ASSERT_TRUE(onFrontMenu(app)) << app.dump();
  EXPECT_EQ(highlightedItem(app), 1);

  // Title, kind and delete mark take 14 bytes and the five lines of 32 run up to byte 174. Ten
  // zero bytes follow, then the shared fields from 184 and nine category flags from 311. Category
  // 2 gives F, T and seven blanks, because flags after the highest choice stay blank.
  std::string expected = pad("bday", 12) + "L ";
  expected += pad("Happy Birthday", 32) + pad("to you", 32) + pad("", 32) + pad("", 32) +
              pad("From all of us", 32);
  expected += std::string(10, '\0');
  expected += pad("555-0123", 13) + pad("", 13) + pad("", 8) + pad("", 8) + pad("", 25) +
              pad("", 30) + pad("", 30) + "FT       ";
  ASSERT_EQ(expected.size(), 320u);
  EXPECT_EQ(recordOf(labelFile(), 320, 2), expected);
  // The length of 3 is given because the text starts with a zero byte, at which a plain C string
  // would end.
  std::string entry = pad("bday", 12) + "L" + std::string("\0\x02\0", 3);
  EXPECT_EQ(recordOf(app.fileBytes("DECK.PND"), 16, 2), entry);
}

TEST_F(FreeStyleEntryTest, EscInLine3GoesBackToLine2WithItsText) {
  app.type("one\rtwo\r");
  app.type(kEsc);
  EXPECT_EQ(app.screen().row(), 6);
  EXPECT_EQ(app.text(6, 28, 3), "two");
}

TEST_F(FreeStyleEntryTest, EscInLine1LeavesToTheFrontMenu) {
  app.type(kEsc);
  ASSERT_TRUE(onFrontMenu(app));
  EXPECT_EQ(highlightedItem(app), 3);
  EXPECT_EQ(labelFile().size(), 320u);
}

TEST_F(FreeStyleEntryTest, EscInPhone1GoesBackToLine5) {
  app.type("\r\r\r\r\r");
  EXPECT_EQ(app.screen().row(), 12);
  app.type(kEsc);
  EXPECT_EQ(app.screen().row(), 9);
}

// The stored PARTY blocks party, although a title is filed in the case typed. After the key press
// the title is asked for again with the label's text kept, so the second try files it as record 3.
TEST_F(FreeStyleEntryTest, TitlesMustBeUniqueInAnyCase) {
  fileLabel("PARTY");
  app.type("1");
  app.type(freeStyleKeys() + "S" + "party\r");
  EXPECT_EQ(app.text(23, 28, 5), "NAME ");
  EXPECT_EQ(app.text(23, 33, 5), "party");
  EXPECT_EQ(app.cell(23, 33).fg, 11);
  EXPECT_EQ(app.text(23, 38, 26), " ALREADY USED, PRESS A KEY");
  app.type(" ");
  EXPECT_EQ(app.text(21, 27, 30), "GIVE YOUR LABEL A UNIQUE TITLE");
  EXPECT_EQ(app.text(23, 28, 5), "NAME ");  // stays until the title is entered
  app.type(" party\r");                     // a leading blank makes it another title
  ASSERT_TRUE(onFrontMenu(app)) << app.dump();
  EXPECT_EQ(recordOf(labelFile(), 320, 3).substr(0, 12), pad(" party", 12));
}

TEST_F(FreeStyleEntryTest, ADeletedLabelStillHoldsItsTitle) {
  fileLabel("GONE");
  std::string labels = labelFile();
  // Record 2 starts at byte 320 and its delete mark is byte 13. The file is changed while the
  // program runs, so the refusal also shows that the check reads the titles from disk.
  labels[320 + 13] = 'D';
  app.dir().write("DECK.PPU", labels);
  app.type("1");
  app.type(freeStyleKeys() + "S" + "gone\r");
  EXPECT_EQ(app.text(23, 28, 9), "NAME gone");
}

TEST_F(FreeStyleEntryTest, AnEmptyTitleAsksWhetherToAbandon) {
  app.type(freeStyleKeys() + "S\r");
  EXPECT_EQ(app.text(21, 27, 25), "ABANDON THIS LABEL? <y/n>");
  app.type("x");  // asked again
  EXPECT_EQ(app.text(21, 27, 25), "ABANDON THIS LABEL? <y/n>");
  app.type("n");
  EXPECT_EQ(app.text(21, 27, 30), "GIVE YOUR LABEL A UNIQUE TITLE");
  app.type(kEsc);
  app.type("y");
  ASSERT_TRUE(onFrontMenu(app));
  EXPECT_EQ(highlightedItem(app), 1);
  EXPECT_EQ(labelFile().size(), 320u);
}

TEST_F(FreeStyleEntryTest, AbandonAndEscAtTheBarFileNothing) {
  app.type(freeStyleKeys());
  // This reading discards the tones from typing the label, so the next one covers Q alone.
  app.tones();
  app.type("Q");  // not a choice: asked again without a sound
  EXPECT_TRUE(app.tones().empty());
  EXPECT_EQ(app.text(22, 28, 17), "Save Edit Abandon");
  app.type(kEsc);
  ASSERT_TRUE(onFrontMenu(app));
  EXPECT_EQ(highlightedItem(app), 1);
  EXPECT_EQ(labelFile().size(), 320u);
}

TEST(FreeStyleAbandon, EveryWayOfAbandoningWritesNothing) {
  const struct {
    const char* what;
    std::string keys;
  } cases[] = {
      {"A at the bar", "A"},
      {"Esc at the bar", std::string(kEsc)},
      {"an empty title, then y", "S\ry"},
      {"Esc at the title, then y", "S" + std::string(kEsc) + "y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The in-memory disk logs its changes, so a write that was later undone would show too, which
    // a comparison of sizes would miss. The log is cleared after the start, so that creating the
    // files does not count.
    TestApp app(TestApp::Disk::Memory);
    app.start();
    app.type("1");
    app.memory().clearLog();
    app.type(freeStyleKeys() + c.keys);
    ASSERT_TRUE(onFrontMenu(app)) << app.dump();
    EXPECT_EQ(app.memory().changes(), std::vector<MemoryFileSystem::Event>{});
  }
}

TEST_F(FreeStyleEntryTest, F3RepeatsLinesOfTheLastFiledFreeStyleLabel) {
  app.press(kF3);
  EXPECT_EQ(app.text(5, 28, 32), std::string(32, ' '));
  app.type("\r");
  app.type(kEsc);
  fileLabel("FIRST", "Season's greetings");
  app.type("1");
  app.press(kF3);
  EXPECT_EQ(app.text(5, 28, 32), pad("Season's greetings", 32));
  // The shared fields repeat the last filed label.
  app.type("\r\r\r\r\r");
  app.press(kF3);
  EXPECT_EQ(app.text(12, 41, 13), pad("555-0123", 13));
}

TEST_F(FreeStyleEntryTest, EditModeKeys) {
  app.type(freeStyleKeys() + "E");
  EXPECT_EQ(app.text(5, 23, 3), " 1 ");
  EXPECT_EQ(app.text(9, 23, 3), " 5 ");
  app.tones();
  // Digits pick the five text lines and letters the fields after them, from A for Phone 1 to H for
  // the categories, so 6 matches nothing.
  app.type("6");
  EXPECT_EQ(app.tones(), std::vector<Tone>{Tone::Error});
  app.type("A");
  EXPECT_EQ(app.screen().row(), 12);
  // The F4 legend shows while a line is edited.
  EXPECT_EQ(app.text(24, 40, 10), "    F4    ");
  EXPECT_EQ(app.text(25, 40, 10), "Clr to end");
  app.press(kF4);
  app.type("555-9999\r");
  EXPECT_EQ(app.text(12, 41, 13), pad("555-9999", 13));
  app.type("\r");  // done: back to the bar
  EXPECT_EQ(app.text(22, 28, 17), "Save Edit Abandon");
  EXPECT_EQ(app.text(5, 23, 2), "  ");
  app.type("Snew\r");
  EXPECT_EQ(recordOf(labelFile(), 320, 2).substr(184, 13), pad("555-9999", 13));
}

// In a label not yet filed, Esc in an edited line goes to the field before it and on with the
// first pass, not back to the choice of lines.
TEST_F(FreeStyleEntryTest, EscInALineOfANewLabelResumesThePass) {
  app.type(freeStyleKeys() + "E3");
  app.type(kEsc);
  EXPECT_EQ(app.screen().row(), 6);  // line 2
}

TEST_F(FreeStyleEntryTest, CategoriesInEditMode) {
  app.type(freeStyleKeys() + "EH");
  EXPECT_EQ(app.screen().row(), 19);
  app.press(kF4);
  app.type("59\r");
  EXPECT_EQ(app.text(19, 41, 9), "59       ");
  // Category n is marked in row 15 + n, so 5 and 9 show in rows 20 and 24.
  EXPECT_EQ(app.text(20, 21, 1), "\xFB");  // category 5
  EXPECT_EQ(app.text(24, 21, 1), "\xFB");  // category 9
  app.type("\rSx\r");
  EXPECT_EQ(recordOf(labelFile(), 320, 2).substr(311, 9), "FFFFTFFFT");
}

TEST_F(FreeStyleEntryTest, ACancelledCategoryEntryShowsTheChoiceHeld) {
  app.type(freeStyleKeys() + "EH");  // category 2
  app.type("5\x1b");
  EXPECT_EQ(app.screen().row(), 18);  // back in comment 2
  EXPECT_EQ(app.text(19, 41, 9), "2        ");
  EXPECT_EQ(app.text(17, 21, 1), "\xFB");
  // Esc left the cursor in comment 2, so one Enter passes that field and the next accepts the
  // categories still held. S and the title x then file the label.
  app.type("\r\rSx\r");
  ASSERT_TRUE(onFrontMenu(app)) << app.dump();
  EXPECT_EQ(recordOf(labelFile(), 320, 2).substr(311, 9), "FT       ");
}

TEST_F(FreeStyleEntryTest, AFailedWriteReturnsToTheBar) {
  app.type(freeStyleKeys() + "S");
  // Armed after S, the fault hits the write that files the label. The second try uses the same
  // title and lands in record 2, so the failed one used up neither.
  app.files().fail(FaultyFileSystem::Op::Write, 61, "DECK.PPU");
  app.type("card\r");
  EXPECT_NE(app.row(21).find("NOT SAVED: Disk is full"), std::string::npos) << app.dump();
  app.type(" ");
  EXPECT_EQ(app.text(22, 28, 17), "Save Edit Abandon");
  app.type("Scard\r");
  ASSERT_TRUE(onFrontMenu(app));
  EXPECT_EQ(recordOf(labelFile(), 320, 2).substr(0, 12), pad("card", 12));
}

TEST_F(FreeStyleEntryTest, AFailedReadInTheTitleCheckKeepsTheLabel) {
  app.type(freeStyleKeys() + "S");
  // The title check reads the label file before anything is written. Its failure has to be caught
  // within the entry flow, because an error that escaped would end the program and lose the typed
  // text.
  app.files().fail(FaultyFileSystem::Op::Read, 57, "DECK.PPU");
  app.type("card\r");
  ASSERT_FALSE(app.ended()) << app.outcome().message;
  EXPECT_NE(app.row(21).find("NOT SAVED: Device I/O error"), std::string::npos) << app.dump();
  app.type(" ");
  EXPECT_EQ(app.text(22, 28, 17), "Save Edit Abandon");
  app.type("Scard\r");
  ASSERT_TRUE(onFrontMenu(app));
  EXPECT_EQ(recordOf(labelFile(), 320, 2).substr(0, 12), pad("card", 12));
}

}  // namespace
}  // namespace maildeck::testing
