/*
 * Drives the address entry through a whole running program: keys go in, and the tests read back
 * screen cells, cursor, tones and the bytes of the label and index files. Most tests use a fixture
 * that has already opened the entry from the front menu; the two that need their own start build a
 * TestApp themselves. A usual run types the fields, reaches the Save Edit Redo Abandon bar and
 * picks a letter there. Files are compared by size and by record, where record 1 is the header and
 * the first label filed is record 2.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/entry_helpers.h"
#include "testing/harness.h"

namespace maildeck::testing {
namespace {

constexpr std::string_view kEsc = "\x1b";

class AddressEntryTest : public ::testing::Test {
 protected:
  // Key 2 on the front menu opens the address entry, so a test starts with the cursor in the first
  // name on a set that holds only its header records.
  void SetUp() override {
    app.start();
    app.type("2");
  }
  std::string labelFile() { return app.fileBytes("DECK.PPU"); }
  std::string indexFile() { return app.fileBytes("DECK.PND"); }
  TestApp app;
};

TEST_F(AddressEntryTest, DrawsBothFormsAndTheF3Legend) {
  EXPECT_EQ(app.text(1, 26, 48), std::string(48, '\xB1'));
  // The blanks run to the end of the input cells: 2 shade characters and 25 more from column 26
  // reach column 52, the last of the 12 cells that start at column 41.
  EXPECT_EQ(app.text(2, 26, 48), "\xB1\xB1 First Name              " + std::string(21, '\xB1'));
  EXPECT_EQ(app.text(9, 26, 48), "\xB1\xB1      State    " + std::string(31, '\xB1'));
  EXPECT_EQ(app.text(19, 26, 48), "\xB1\xB1 Categories           " + std::string(24, '\xB1'));
  EXPECT_EQ(app.text(20, 26, 48), std::string(48, '\xB1'));
  EXPECT_EQ(app.text(24, 28, 11), "    F3     ");
  EXPECT_EQ(app.text(25, 28, 11), " Rept last ");
  EXPECT_EQ(app.cell(24, 28).fg, 1);
  EXPECT_EQ(app.cell(24, 28).bg, 7);
  EXPECT_EQ(app.screen().row(), 2);
  EXPECT_EQ(app.screen().col(), 41);
  EXPECT_TRUE(app.screen().cursorVisible());
}

TEST_F(AddressEntryTest, SavedLabelIsLaidOutByteForByte) {
  AddressInput in;
  app.type(in.keys());
  EXPECT_EQ(app.text(22, 28, 24), "Save Edit Redo Abandon  ");
  EXPECT_EQ(app.cell(22, 28).fg, 15);  // hot letters in Emphasis
  EXPECT_EQ(app.cell(22, 29).fg, 7);
  app.type("S");
  ASSERT_TRUE(onFrontMenu(app)) << app.dump();
  EXPECT_EQ(highlightedItem(app), 3);

  // The title is built from the names: 8 characters of the last name, 3 of the first and the
  // initial, each padded to its width.
  std::string expected = "Doe     JohQ";  // 8 + 3 + 1
  expected += "A ";
  expected += pad("John", 12) + "Q" + pad("Doe", 17) + pad("Acme Tools", 32) +
              pad("12 Main Street", 32) + pad("", 32) + pad("Springfield", 17) + "IL" +
              pad("62701", 10);
  // The gap between the zip code, which ends at offset 168, and phone 1 at offset 184 holds zero
  // bytes, not blanks.
  expected += std::string(15, '\0');
  expected += pad("555-0100", 13) + pad("", 13) + pad("01/02/26", 8) + pad("", 8) +
              pad("Mary", 25) + pad("Met at the fair", 30) + pad("", 30);
  // The flags run only as far as the highest category chosen: categories 3 and 1 give T, F, T, and
  // the six places after them stay blank.
  expected += "TFT      ";
  // Checks the hand-built record first, so a wrong pad width shows up here and not as a puzzling
  // mismatch below.
  ASSERT_EQ(expected.size(), 320u);
  std::string labels = labelFile();
  ASSERT_EQ(labels.size(), 640u);
  EXPECT_EQ(recordOf(labels, 320, 2), expected);

  std::string entry = "Doe     JohQ";
  entry += "A";
  // Appended as a char because a string literal holding only a zero byte would add nothing. The
  // last two bytes are the record number 2, low byte first.
  entry += '\0';
  entry += '\x02';
  entry += '\0';
  std::string index = indexFile();
  ASSERT_EQ(index.size(), 32u);
  EXPECT_EQ(recordOf(index, 16, 2), entry);
}

// Typed on a UTF-8 terminal, the letters code page 437 holds are stored as its
// bytes and shown as typed; one it lacks sounds the error tone and stays out.
TEST_F(AddressEntryTest, AccentedLettersAreStoredAsCodePage437) {
  AddressInput in;
  in.first = "José";
  in.last = "Núñez";
  in.company = "Ac李me";
  in.city = "Köln";
  app.press(utf8Keys(in.keys()));
  EXPECT_EQ(app.tones(), std::vector<Tone>{Tone::Error});
  EXPECT_EQ(app.text(2, 41, 12), pad("Jos\x82", 12));
  app.type("S");
  ASSERT_TRUE(onFrontMenu(app)) << app.dump();
  const std::string label = recordOf(labelFile(), 320, 2);
  // One byte per letter keeps the columns right: five bytes of last name and three blanks fill the
  // first 8. The first name is cut to 3 bytes, before its accented letter. The literal is split
  // because the e would otherwise be read as part of the hex escape.
  EXPECT_EQ(label.substr(0, 12), "N\xa3\xa4" "ez   JosQ");
  EXPECT_EQ(label.substr(14, 12), pad("Jos\x82", 12));
  EXPECT_EQ(label.substr(27, 17), pad("N\xa3\xa4" "ez", 17));
  EXPECT_EQ(label.substr(44, 32), pad("Acme", 32));
  EXPECT_EQ(label.substr(140, 17), pad("K\x94ln", 17));
  app.type("3");  // the review screen shows the label as it was typed
  EXPECT_EQ(app.text(5, 28, 12), "Jos\x82 Q N\xa3\xa4" "ez");
  EXPECT_EQ(app.text(8, 28, 15), "K\x94ln, IL  62701");
}

TEST_F(AddressEntryTest, EscStepsBackWithTheTypedTextStillShown) {
  app.type("John\r");
  app.type(kEsc);  // in the initial: back to the first name
  EXPECT_EQ(app.screen().row(), 2);
  EXPECT_EQ(app.text(2, 41, 4), "John");
  // The first Enter accepts the name still standing in the reopened field, so it need not be typed
  // again.
  app.type("\rQ\rDoe\r");
  EXPECT_EQ(app.screen().row(), 5);  // company
}

TEST_F(AddressEntryTest, EscInTheFirstNameLeavesWithoutFiling) {
  app.type("Jo");
  app.type(kEsc);
  ASSERT_TRUE(onFrontMenu(app));
  EXPECT_EQ(highlightedItem(app), 3);
  EXPECT_EQ(labelFile().size(), 320u);
}

TEST_F(AddressEntryTest, EscInPhone1GoesBackToTheZipCodeAndEscInCategoriesToComment2) {
  AddressInput in;
  // The seven Enters end the last name and pass six empty fields, company to zip code, which
  // leaves the cursor in phone 1. Row 11 lies between the two forms and has no field, so Esc goes
  // from row 12 to row 10.
  app.type(in.first + "\r" + in.initial + "\r" + in.last + "\r\r\r\r\r\r\r");
  EXPECT_EQ(app.screen().row(), 12);
  app.type(kEsc);
  EXPECT_EQ(app.screen().row(), 10);
  app.type("\r\r\r\r\r\r\r\r");  // zip, phone1 .. comment2
  EXPECT_EQ(app.screen().row(), 19);
  EXPECT_EQ(app.screen().col(), 41);
  app.type(kEsc);
  EXPECT_EQ(app.screen().row(), 18);
  // The F3 legend comes back for the comment.
  EXPECT_EQ(app.text(25, 28, 11), " Rept last ");
}

TEST_F(AddressEntryTest, TitleOfALongLastNameAndNoInitial) {
  AddressInput in;
  in.first = "Al";
  in.initial = "";
  in.last = "Abercrombie";
  app.type(in.keys() + "S");
  // The last name is cut to 8 characters; the short first name and the missing initial are filled
  // with blanks, so the title is still 12 long.
  EXPECT_EQ(recordOf(labelFile(), 320, 2).substr(0, 12), "AbercromAl  ");
}

TEST_F(AddressEntryTest, F3RepeatsTheLastAddressLabelEvenWhenAbandoned) {
  // The first label of the run: F3 gives blanks.
  app.press(kF3);
  EXPECT_EQ(app.text(2, 41, 12), std::string(12, ' '));
  app.type("\r");
  app.type(kEsc);  // back to first name
  AddressInput in;
  app.type(in.keys() + "A");
  ASSERT_TRUE(onFrontMenu(app));
  // Abandon leaves the highlight on the entry's own menu item, whereas a save or Esc in the first
  // name moves it to item 3.
  EXPECT_EQ(highlightedItem(app), 2);
  app.type("2\r\r");  // first name and initial left empty
  app.press(kF3);
  EXPECT_EQ(app.text(4, 41, 17), pad("Doe", 17));
  // F3 fills the full width of the field, blanks included: 17 cells from column 41 end at column
  // 57.
  EXPECT_EQ(app.screen().col(), 57);  // the cursor on the last cell
}

TEST_F(AddressEntryTest, StateIsStoredUpperCasedButShownAsTyped) {
  AddressInput in;
  in.state = "ny";
  app.type(in.keys());
  EXPECT_EQ(app.text(9, 41, 2), "ny");
  app.type("S");
  // Upper-casing happens on the way into the record, so the screen and the file differ here; the
  // state sits at offset 157.
  EXPECT_EQ(recordOf(labelFile(), 320, 2).substr(157, 2), "NY");
}

TEST_F(AddressEntryTest, EditModeEditsChosenLinesAndReturnsToTheBar) {
  AddressInput in;
  app.type(in.keys() + "E");
  EXPECT_EQ(app.text(22, 28, 29), "Choose a line to edit        ");
  EXPECT_EQ(app.text(23, 31, 29), "Press <Enter> when done      ");
  EXPECT_EQ(app.text(5, 23, 3), " 4 ");
  EXPECT_EQ(app.text(12, 24, 1), "A");
  EXPECT_EQ(app.text(19, 24, 1), "H");
  app.type("4");
  EXPECT_EQ(app.screen().row(), 5);
  app.press(kF4);  // clears the company
  app.type("Widgets Inc\r");
  app.type("A");
  EXPECT_EQ(app.screen().row(), 12);
  app.press(kEnd);
  // Two backspaces from the end turn 555-0100 into 555-01, and 99 makes it 555-0199. The literal
  // is split so that the digits do not join the hex escape.
  app.type(
      "\x08\x08"
      "99\r");
  // Drops the tones sounded so far, so the next check sees only what K causes.
  app.tones();
  app.type("K");  // not a line: the prompt again, silently
  EXPECT_TRUE(app.tones().empty());
  EXPECT_EQ(app.text(22, 28, 21), "Choose a line to edit");
  app.type("\r");  // done: back to the bar
  EXPECT_EQ(app.text(22, 28, 22), "Save Edit Redo Abandon");
  app.type("S");
  std::string rec = recordOf(labelFile(), 320, 2);
  EXPECT_EQ(rec.substr(44, 32), pad("Widgets Inc", 32));
  EXPECT_EQ(rec.substr(184, 13), pad("555-0199", 13));
}

TEST_F(AddressEntryTest, ACommentShownAgainInTheEditModeLeavesTheFormEdge) {
  AddressInput in;
  app.type(in.keys() + "E\rE");  // a second visit: Esc keeps the value
  // A comment is stored 30 characters wide but has 29 cells on the form. Showing the stored value
  // in full would overwrite the shade at column 70, the first of these four.
  const std::string edge(4, '\xB1');
  app.type("Fx\r");
  EXPECT_EQ(app.text(17, 41, 33), pad("xMet at the fair", 29) + edge);
  // Comment 2 was empty, so Esc must wipe the typed y and return to the line prompt, not to the
  // sequential pass.
  app.type("Gy\x1b");
  EXPECT_EQ(app.text(18, 41, 33), pad("", 29) + edge);
  EXPECT_EQ(app.text(22, 28, 21), "Choose a line to edit");
}

TEST_F(AddressEntryTest, F3IsNotArmedForAddressFieldsInEditMode) {
  AddressInput in;
  app.type(in.keys() + "E3");
  app.tones();
  app.press(kF3);
  // The refused key sounds the tone and must leave the last name as it was.
  EXPECT_EQ(app.tones(), std::vector<Tone>{Tone::Error});
  EXPECT_EQ(app.text(4, 41, 17), pad("Doe", 17));
}

TEST_F(AddressEntryTest, EscInAFieldOfTheFirstEditVisitResumesThePass) {
  AddressInput in;
  app.type(in.keys() + "E3");
  app.type(kEsc);  // still creating: back to the initial
  // The last name is position 2 in the pass, so stepping back resumes at position 1, the initial
  // on row 3.
  EXPECT_EQ(app.screen().row(), 3);
}

TEST_F(AddressEntryTest, RedoStartsEmptyAndF3BringsBackEachValue) {
  AddressInput in;
  app.type(in.keys() + "R");
  EXPECT_EQ(app.text(2, 41, 12), std::string(12, ' '));
  // Redo empties the form but the typed label becomes the one F3 repeats, so the values can be
  // recovered field by field.
  app.press(kF3);
  EXPECT_EQ(app.text(2, 41, 12), pad("John", 12));
  app.type("\r");
  app.press(kF3);
  EXPECT_EQ(app.text(3, 41, 1), "Q");
}

TEST_F(AddressEntryTest, EscAtTheBarReopensTheCategoriesAndCancelResumesComment2) {
  AddressInput in;
  app.type(in.keys());
  app.type(kEsc);
  EXPECT_EQ(app.screen().row(), 19);
  app.type(kEsc);
  EXPECT_EQ(app.screen().row(), 18);
}

TEST_F(AddressEntryTest, EscAtTheBarWithANewChoiceKeepsIt) {
  AddressInput in;
  app.type(in.keys());
  app.type(kEsc);
  app.press(kF4);  // the typed digits are still there; clear them
  app.type("2\rS");
  // Category 2 alone gives F for the first place and T for the second; the flags are the last 9
  // bytes, from offset 311.
  EXPECT_EQ(recordOf(labelFile(), 320, 2).substr(311, 9), "FT       ");
}

// However the category entry is reached, cancelling it shows the categories the
// label still holds, and those are the ones filed.
TEST(AddressEntryCategories, ACancelShowsTheCategoriesHeldAndKeepsThem) {
  const AddressInput in;  // categories 31
  struct Case {
    const char* name;
    std::string reach;  // keys that bring up the category entry
    std::string shown;  // row 19 from column 41 after typing 5 and Esc
    int cursorRow;      // 0: the cursor is hidden
    std::string row22;  // from column 28
    std::string finish;
    std::string flags;
  } cases[] = {
      {"FirstPass", in.fieldKeys(), "         ", 18, std::string(22, ' '), "\r\rS", "         "},
      {"EscAtTheBarWhileCreating", in.keys() + "\x1b", "13       ", 18, std::string(22, ' '),
       "\r\rS", "TFT      "},
      {"EscAtTheBarAfterTheEditMode", in.keys() + "E\r\x1b", "13       ", 0,
       "Save Edit Redo Abandon", "S", "TFT      "},
      {"EditModeWhileCreating", in.keys() + "EH", "13       ", 18, std::string(22, ' '), "\r\rS",
       "TFT      "},
      {"EditModeAfterLeavingIt", in.keys() + "E\rEH", "13       ", 0, "Choose a line to edit ",
       "\rS", "TFT      "},
  };
  // A new program for each case keeps the label filed by one from becoming record 2 of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp app;
    app.start("2");
    app.type(c.reach);
    ASSERT_EQ(app.screen().row(), 19) << app.dump();
    // The 5 is typed only to be thrown away: after Esc neither the entry row nor the tick marks
    // may show it.
    app.type("5\x1b");
    EXPECT_EQ(app.text(19, 41, 9), c.shown);
    for (int k = 1; k <= 9; ++k) {
      // Category k has its tick on row 15 + k, so 5 is on row 20. The digits expected on the entry
      // row also say which ticks must remain.
      bool held = c.shown.find(static_cast<char>('0' + k)) != std::string::npos;
      EXPECT_EQ(app.text(15 + k, 21, 1), held ? "\xFB" : " ") << "category " << k;
    }
    EXPECT_EQ(app.screen().cursorVisible() ? app.screen().row() : 0, c.cursorRow);
    EXPECT_EQ(app.text(22, 28, 22), c.row22);
    // Where the cancel resumed comment 2, two Enters pass it and the categories before S. Where it
    // led to the line prompt one Enter ends that, and at the bar S is enough.
    app.type(c.finish);
    ASSERT_TRUE(onFrontMenu(app)) << app.dump();
    EXPECT_EQ(recordOf(app.fileBytes("DECK.PPU"), 320, 2).substr(311, 9), c.flags);
  }
}

TEST_F(AddressEntryTest, AnUnknownKeyAtTheBarSoundsTheErrorTone) {
  AddressInput in;
  app.type(in.keys());
  app.tones();
  app.type("X");
  EXPECT_EQ(app.tones(), std::vector<Tone>{Tone::Error});
  EXPECT_EQ(app.text(22, 28, 22), "Save Edit Redo Abandon");
}

TEST_F(AddressEntryTest, AFailedWriteKeepsTheLabelForAnotherTry) {
  AddressInput in;
  app.type(in.keys());
  // The fault strikes once, so the second S below can succeed with the label still in memory.
  app.files().fail(FaultyFileSystem::Op::Write, 61, "DECK.PPU");
  app.type("S");
  EXPECT_NE(app.row(21).find("NOT SAVED: Disk is full"), std::string::npos) << app.dump();
  EXPECT_EQ(app.text(23, 28, 23), "Press a key to continue");
  app.type(" ");
  EXPECT_EQ(app.text(22, 28, 22), "Save Edit Redo Abandon");
  EXPECT_EQ(labelFile().size(), 320u);
  app.type("S");
  ASSERT_TRUE(onFrontMenu(app));
  EXPECT_EQ(labelFile().size(), 640u);
  EXPECT_EQ(indexFile().size(), 32u);
}

TEST_F(AddressEntryTest, NotSavedMeansTheLabelIsNotInTheFilesAndMayBeKeptIsSaid) {
  AddressInput in;
  app.type(in.keys());
  // The label is written and flushed, its index entry cannot be made durable.
  app.files().fail(FaultyFileSystem::Op::Flush, 61, "DECK.PND");
  app.type("S");
  EXPECT_EQ(app.text(21, 28, 34), "NOT SAVED: Disk is full (DECK.PND)") << app.dump();
  EXPECT_EQ(app.text(22, 28, 22), std::string(22, ' '));
  // The label had already reached the file when the index flush failed. Cutting back to the old
  // count removes it again: 640 bytes become 320.
  EXPECT_EQ(labelFile().size(), 320u);
  EXPECT_EQ(indexFile().size(), 16u);
  // Now the index cannot even be cut back: the user is told the label may stay.
  app.type(" ");
  // Unlike the first fault, this one persists until cleared, so the flush made while cutting the
  // index back fails as well. That turns the message from NOT SAVED into FILING FAILED.
  app.files().fail(FaultyFileSystem::Op::Flush, 61, "DECK.PND", 0, -1);
  app.type("S");
  EXPECT_EQ(app.text(21, 28, 38), "FILING FAILED: Disk is full (DECK.PND)") << app.dump();
  EXPECT_EQ(app.text(22, 28, 45), "The label may still have been kept in the set");
  app.files().clearFaults();
  app.type(" A");
  ASSERT_TRUE(onFrontMenu(app));
}

TEST_F(AddressEntryTest, AFailedIndexWriteLeavesTheCountsAloneAndTheRetryFillsTheSameRecord) {
  AddressInput in;
  app.type(in.keys());
  app.files().fail(FaultyFileSystem::Op::Write, 70, "DECK.PND");
  app.type("S");
  EXPECT_NE(app.row(21).find("Permission denied"), std::string::npos) << app.dump();
  app.type(" S");
  ASSERT_TRUE(onFrontMenu(app));
  EXPECT_EQ(labelFile().size(), 640u);
  EXPECT_EQ(indexFile().size(), 32u);
  // The counts move only after both files are written, so the retry uses record 2 again and not 3.
  // The length is given because the zero byte would otherwise end the literal.
  EXPECT_EQ(recordOf(indexFile(), 16, 2).substr(14), std::string("\x02\0", 2));
}

TEST(AddressEntryFullFile, AFileOfMaximumSizeRefusesANewLabel) {
  TestApp app;
  {
    std::string header(320, '\0');
    header.replace(0, 14, std::string(12, ' ') + "DD");
    app.dir().write("DECK.PPU", header);
    // Grows the file to 32767 records of 320 bytes, header included, without building them in
    // memory; the added part reads as zeros. It is done before the start so the program opens a
    // full set.
    std::filesystem::resize_file(app.dir().path() / "DECK.PPU", 32767u * 320u);
  }
  app.start("2");
  AddressInput in;
  app.type(in.keys() + "S");
  EXPECT_NE(app.row(21).find("Label file is full"), std::string::npos) << app.dump();
  app.type(" ");
  // The limit is checked before anything is written, so the refusal must leave the length
  // unchanged.
  EXPECT_EQ(app.fileBytes("DECK.PPU").size(), 32767u * 320u);
  app.type("A");
  EXPECT_TRUE(onFrontMenu(app));
}

}  // namespace
}  // namespace maildeck::testing
