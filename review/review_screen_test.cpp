/*
 * Drives the review screen with queued keys and checks the text cells, colours, tones, state and
 * file bytes it leaves behind. Tests up to the last two put labels into a set, run the screen
 * inside the fixture or call one of its drawing functions, then read the result. The last two go
 * through the whole program from the front menu. A run gives the Destination the screen left with,
 * or nullopt when the keys ran out while it was still waiting for one. Index position 1 is the
 * header, so label number n sits at position n + 1, and many expected values rest on that.
 */
#include "review/review_screen.h"

#include <gtest/gtest.h>

#include <functional>

#include "testing/review_helpers.h"
#include "screen/toolkit.h"
#include "testing/harness.h"

namespace maildeck::testing {
namespace {

using Kind = Destination::Kind;

TEST_F(ReviewTest, TheScreenShowsTheFirstLabelWithItsParts) {
  LabelRecord label = freeStyleLabel("NOTE", "first line", "TFT");
  label.set(LabelRecord::textLine(5), "fifth line");
  label.set(LabelRecord::kPhone1, "555-0100");
  label.set(LabelRecord::kAssociate, "Mary");
  label.set(LabelRecord::kComment1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
  add(label);
  EXPECT_EQ(run(), std::nullopt);
  // The prefix takes 6 cells, DECK 4, the middle part 9 and the stock name 9, which makes 28; the
  // 29th cell shows that nothing follows the name.
  EXPECT_EQ(f.text(2, 28, 29), "File: DECK   Type: 15/16\" 1x ");
  // The row splits into 14 cells for the caption from column 27, five for the number from column
  // 41 and 12 for the title from column 46. Number 1 is printed as blank, 1, blank, and the last
  // two of its five cells stay cleared.
  EXPECT_EQ(f.text(3, 27, 31), " Label Number  1   NOTE        ");
  EXPECT_EQ(f.text(5, 28, 32), pad("first line", 32));
  EXPECT_EQ(f.text(9, 28, 32), pad("fifth line", 32));
  EXPECT_EQ(f.text(12, 41, 13), pad("555-0100", 13));
  EXPECT_EQ(f.text(16, 41, 25), pad("Mary", 25));
  // A comment shows in its 29 cells; column 70 keeps the form's shade.
  EXPECT_EQ(f.text(17, 41, 29), "ABCDEFGHIJKLMNOPQRSTUVWXYZ123");
  EXPECT_EQ(f.screen().cell(17, 70).ch, cp437::kShade);
  // Rows 16 to 18 follow the flags TFT given to the label: checked, unchecked, checked.
  EXPECT_EQ(f.screen().cell(16, 21).ch, cp437::kCheck);
  EXPECT_EQ(f.screen().cell(17, 21).ch, ' ');
  EXPECT_EQ(f.screen().cell(18, 21).ch, cp437::kCheck);
  EXPECT_EQ(f.text(19, 41, 9), "13       ");
  // The literal is split before "Categories" because a hex escape swallows the hex digits after
  // it: the C and the a would become part of \xC4.
  EXPECT_EQ(f.text(15, 1, 22),
            "  \xDA\xC4\xC4\xC4\xC4"
            "Categories\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(f.text(24, 28, 8), "   F2   ");
  EXPECT_EQ(f.text(25, 28, 8), " Colors ");
  EXPECT_EQ(f.text(1, 6, 17), "\xC9" + charRun('\xCD', 15) + "\xBB");
  EXPECT_EQ(f.text(4, 7, 15), "    Search     ");
  EXPECT_EQ(f.text(14, 6, 17), "\xC8" + charRun('\xCD', 15) + "\xBC");
  EXPECT_EQ(highlightedCommand(), Command::Next);
}

// Each set takes a different way through showCurrentLabel to the same message. With no label added
// there is no index entry to try; the others have entries that are all refused, and the loop has
// to stop after one turn instead of circling for ever.
TEST(ReviewScreen, NoLabelToShowSaysSoAndGoesBackToTheFrontMenu) {
  struct Case {
    const char* name;
    std::function<void(ReviewSet&)> setUp;
  };
  const Case cases[] = {
      {"a new label file", [](ReviewSet&) {}},
      {"every label deleted",
       [](ReviewSet& t) {
         t.addNumbered(3, {1, 2, 3});
       }},
      {"index entries pointing below 1 and past the end",
       [](ReviewSet& t) {
         t.addNumbered(3);
         // With three labels labelCount is 4, counting the header, so only records 2 to 4 can hold
         // a label. 0 and -7 fall below that range and 900 above it. They are written as raw
         // 16-bit values because setRecordNumber takes a RecordNumber.
         const int16_t bad[] = {0, -7, 900};
         for (int p = 2; p <= 4; ++p) {
           IndexRecord entry = t.f.files.readIndex(RecordNumber(p));
           entry.setInt16(IndexRecord::kRecordNumberOffset, bad[p - 2]);
           t.f.files.writeIndex(RecordNumber(p), entry);
         }
       }},
      {"an index entry pointing at the header",
       [](ReviewSet& t) {
         t.addNumbered(1);
         IndexRecord entry = t.f.files.readIndex(RecordNumber(2));
         // Record 1 exists in the label file, so a test for existence alone would let this entry
         // through; isLabelRecord starts at 2 to keep the header from being shown as a label.
         entry.setRecordNumber(kHeaderRecord);
         t.f.files.writeIndex(RecordNumber(2), entry);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewSet t;
    c.setUp(t);
    // Taken before the run, so that the comparison at the end shows that stepping over dead
    // entries and leaving the message wrote nothing to the label file.
    std::string labels = t.f.dir.bytes("DECK.PPU");
    // The message waits for a single key, and one other than R leaves for the front menu even
    // where a restore is offered. Nothing pending afterwards shows that the x was used up by the
    // message.
    EXPECT_EQ(t.run("x"), Destination::frontMenu(3));
    EXPECT_EQ(t.f.text(8, 32, 18), "No records to edit");
    EXPECT_EQ(t.f.text(9, 32, 18), "Press a key.......");
    EXPECT_EQ(t.f.terminal.pending(), 0u);
    EXPECT_EQ(t.f.dir.bytes("DECK.PPU"), labels);
  }
}

// Labels L1 to L3 at positions 2 to 4, some deleted; the screen starts at a
// position and a key moves from it.
TEST(ReviewScreen, NextAndLastStepOverDeletedLabelsAndWrapAround) {
  struct Case {
    const char* name;
    std::initializer_list<int> deleted;
    int startPosition;
    std::vector<Key> keys;
    int shownNumber;
  };
  // Wrapping passes through the header at position 1, which holds no label and is stepped over
  // like a deleted one. For Last from position 2 with label 3 deleted, the position goes 2, 1,
  // then 4 (the index count), where L3 is deleted, then 3, which shows L2. In the final case the
  // first L shows L2 at position 3; the second finds 2 deleted, passes 1 and stops at 4, label 3.
  const Case cases[] = {
      {"next from the first skips a deleted label", {2}, 2, {Key::character('N')}, 3},
      {"last from the last skips a deleted label", {2}, 4, {Key::character('L')}, 1},
      {"next on the last label wraps to the first", {}, 4, {Key::character('n')}, 1},
      {"last on the first label wraps to the last", {}, 2, {Key::character('l')}, 3},
      {"last wraps past the header onto the last live label", {3}, 2, {Key::character('L')}, 2},
      {"enter on Last steps backwards too", {2}, 4, {kDown, kEnter}, 1},
      {"enter on Next after an arrow steps forwards", {2}, 2, {kDown, kUp, kEnter}, 3},
      {"an entry on a deleted label steps forwards", {1}, 2, {}, 2},
      {"an entry after Last steps backwards",
       {1},
       4,
       {Key::character('L'), Key::character('L')},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewSet t;
    t.addNumbered(3, c.deleted);
    t.f.state.currentPosition = RecordNumber(c.startPosition);
    t.f.terminal.queue(c.keys);
    EXPECT_EQ(t.run(), std::nullopt);
    EXPECT_EQ(t.labelNumber(), c.shownNumber);
    EXPECT_EQ(t.title(), pad("L" + std::to_string(c.shownNumber), 12));
    EXPECT_EQ(t.f.state.currentPosition, RecordNumber(c.shownNumber + 1));
    EXPECT_EQ(t.f.tones(), std::vector<Tone>{});
  }
}

// Row 3 holds five cells for the number between " Label Number " and the
// title: a long number gives up its blanks, never the title's first letters.
TEST(ReviewScreen, ALongLabelNumberKeepsOffTheTitle) {
  ReviewSet t;
  t.addNumbered(1);
  const struct {
    int number;
    // Worked through showLabel: 999 gains a blank in front, is then 4 long and gains one behind;
    // 1000 gains only the one in front; 10000 already fills the five cells and gains none.
    const char* row;
  } cases[] = {
      {999, " Label Number  999 L1          "},
      {1000, " Label Number  1000L1          "},
      {10000, " Label Number 10000L1          "},
  };
  // Far positions of a long index, all leading to the one label.
  for (const auto& c : cases)
    t.f.files.writeIndex(RecordNumber(c.number + 1), t.f.files.readIndex(RecordNumber(2)));
  // showCurrentLabel sends a position beyond indexCount back to the header, so the count has to
  // reach 10001, the position of label number 10000. The runs below start at 'D' because step 'A'
  // would take the counts from the files again.
  t.f.state.indexCount = 10001;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    t.f.state.currentPosition = RecordNumber(c.number + 1);
    EXPECT_EQ(t.run('D'), std::nullopt);
    EXPECT_EQ(t.f.text(3, 27, 31), c.row);
    EXPECT_EQ(t.labelNumber(), c.number);
  }
}

TEST(ReviewScreen, AddressLabelsShowTheRowsThatAreFilled) {
  struct Case {
    const char* name;
    std::string_view initial, company, address2;
    std::vector<std::string> rows;
  };
  const std::string city = "Springfield, IL  62701     ";
  // A row that is left out moves the later ones up, as the row number advances only when a line is
  // printed. Company is left out when it is blank throughout, but the second address line already
  // when its first character is a blank, so " Suite 9" does not show. The empty strings at the end
  // of a case stand for rows that must be blank.
  const Case cases[] = {
      {"every row",
       "Q",
       "Acme Tools",
       "Suite 9",
       {"Ann Q Smith            ", "Acme Tools", "1 Elm Road", "Suite 9", city}},
      {"no company and a second line starting with a blank",
       "Q",
       "",
       " Suite 9",
       {"Ann Q Smith            ", "1 Elm Road", city, "", ""}},
      {"a blank initial",
       " ",
       "Acme Tools",
       "",
       {"Ann Smith            ", "Acme Tools", "1 Elm Road", city, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewSet t;
    LabelRecord label = addressLabel("Smith");
    label.set(LabelRecord::kInitial, c.initial);
    label.set(LabelRecord::kCompany, c.company);
    label.set(LabelRecord::kAddress2, c.address2);
    t.add(label);
    EXPECT_EQ(t.run(), std::nullopt);
    // 33 cells from column 28 reach column 60, the full width that is cleared for label text, so
    // leftovers to the right of a short row would be noticed.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t.f.text(5 + i, 28, 33), pad(c.rows[i], 33)) << i;
  }
}

TEST(ReviewScreen, AFullCityLineIsClearedWithTheNextLabel) {
  ReviewSet t;
  LabelRecord wide = addressLabel("Smith");
  // 17 letters of city, a comma and blank, 2 of state, 2 blanks and 10 of zip code make 33
  // characters, the widest city line there is room for, ending in column 60.
  wide.set(LabelRecord::kCity, "Abcdefghijklmnopq");
  wide.set(LabelRecord::kZipCode, "1234567890");
  t.add(wide);
  t.add(freeStyleLabel("NEXT", "short"));
  t.f.state.currentPosition = RecordNumber(2);
  EXPECT_EQ(t.run(), std::nullopt);
  EXPECT_EQ(t.f.text(7, 28, 33), "Abcdefghijklmnopq, IL  1234567890");
  FlowFixture& f = t.f;
  f.terminal.queue({Key::character('N')});
  // Starting at 'G' matters: an entry at 'A' clears the whole screen and would hide a city line
  // left behind. Here N redraws from 'F' on, so only the clearing done by showLabel can remove it.
  // The exception is the normal end, thrown when the screen asks for a key after the last one.
  EXPECT_THROW(runReviewScreen(f.ctx, 'G'), ScriptExhausted);
  EXPECT_EQ(f.text(5, 28, 33), pad("short", 33));
  EXPECT_EQ(f.text(7, 28, 33), charRun(' ', 33));
}

TEST(ReviewScreen, CommandKeysMoveTheHighlight) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    Command highlighted;
    int flashes;
  };
  const Key F1 = Key::scan(scan::kF1);
  // The highlight wraps at both ends of rows 2 to 13, so Left twice from Next passes Quit and
  // stops on New. Last stays highlighted after its letter because Next and Last resume drawing at
  // 'F', past the step that puts the highlight back on Next. Key::scan('N') is an extended key
  // whose code equals the letter's; it has to flash and not run Next.
  const Case cases[] = {
      {"up from Next highlights Quit", {kUp}, Command::Quit, 0},
      {"left moves up as well", {kLeft, kLeft}, Command::New, 0},
      {"down from Quit wraps to Next", {kEnd, kDown}, Command::Next, 0},
      {"right moves down", {kRight, kRight}, Command::Search, 0},
      {"home highlights Next", {kEnd, kHome}, Command::Next, 0},
      {"a command letter highlights its item", {Key::character('l')}, Command::Last, 0},
      {"letters that are no commands flash", keysOf("GHKM<"), Command::Next, 5},
      {"a dot is ignored", {kEnd, Key::character('.')}, Command::Quit, 0},
      {"other extended keys flash", {F1, Key::scan('N')}, Command::Next, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewSet t;
    t.addNumbered(2);
    t.f.terminal.queue(c.keys);
    double start = t.f.clock.now();
    EXPECT_EQ(t.run(), std::nullopt);
    EXPECT_EQ(t.highlightedCommand(), c.highlighted);
    EXPECT_EQ(t.f.screenState.commandBarHighlight, commandRow(c.highlighted));
    EXPECT_EQ(t.f.tones(), std::vector<Tone>(static_cast<size_t>(c.flashes), Tone::Error));
    // Each flash takes 0.2 seconds of the fixture's clock, so the five wrong letters account for
    // 1.0 second and the keys that are accepted for none.
    EXPECT_NEAR(t.f.clock.now() - start, 0.2 * c.flashes, 1e-9);
    EXPECT_EQ(t.f.text(21, 27, 5), "     ");
  }
}

TEST(ReviewScreen, QuitGoesToTheFrontMenuOnItemSeven) {
  // Q and Esc return from the command loop directly, while Enter on the bar goes through
  // runCommand, so both routes must name the same item. Up reaches Quit by wrapping from Next.
  for (const std::vector<Key>& keys : std::vector<std::vector<Key>>{
           {Key::character('q')}, {kEsc}, {kUp, kEnter}, {kEnd, kEnter}}) {
    ReviewSet t;
    t.addNumbered(1);
    t.f.terminal.queue(keys);
    EXPECT_EQ(t.run(), Destination::frontMenu(7));
    EXPECT_EQ(t.f.terminal.pending(), 0u);
  }
}

// Quit and F2 are commands like any other: the key that ran the last one,
// not an earlier Last, decides the direction when the screen is next entered
// at the header (as after a set is opened).
TEST(ReviewScreen, AfterLastAndLeavingTheNextEntryStartsAtTheFirstLabel) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    Destination left;
    bool failSave;
  };
  const Key q = Key::character('q');
  const Case cases[] = {
      {"q", {q}, Destination::frontMenu(7), false},
      {"Q", {Key::character('Q')}, Destination::frontMenu(7), false},
      {"Esc", {kEsc}, Destination::frontMenu(7), false},
      {"Enter on Quit", {kEnd, kEnter}, Destination::frontMenu(7), false},
      {"F2 whose save fails", {Key::scan(scan::kF2), kEnter}, Destination::frontMenu(3), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewSet t;
    t.addNumbered(3);
    // With the replacing of the colour file failing, F2 leaves the screen for the front menu
    // instead of redrawing it, which gives a way out that is not Quit.
    if (c.failSave) t.f.fs.fail(FaultyFileSystem::Op::Replace, ioerr::kDiskFull, "DECK.RNI");
    t.f.terminal.queue({Key::character('l')});
    t.f.terminal.queue(c.keys);
    ASSERT_EQ(t.run(), c.left);
    // The header holds no label, so the entry has to step away from it, and the direction shows in
    // the result: forwards goes to position 2 and L1, whereas a leftover Last would wrap to
    // position 4 and show L3.
    t.f.state.currentPosition = kHeaderRecord;
    EXPECT_EQ(t.run(), std::nullopt);
    EXPECT_EQ(t.labelNumber(), 1);
    EXPECT_EQ(t.title(), pad("L1", 12));
  }
}

TEST_F(ReviewTest, TheHighlightedCommandIsABarOfTheTextColour) {
  f.state.scheme.entries = {0, 2, 6, 13, 12};  // Background 2, Text 6, Emphasis 13, Highlight 12
  highlightCommand(f.ctx, Command::Search);
  const Screen& s = f.screen();
  // Cells are given as character, foreground, background. Item text starts at column 7 with four
  // blanks, so the S of Search is at column 11. The hot letter is the capital one wherever it
  // stands in the word: column 12 in sOrt, column 13 in neW.
  EXPECT_EQ(s.cell(4, 11), (Screen::Cell{'S', 12, 6}));  // hot letter in Highlight
  EXPECT_EQ(s.cell(4, 12), (Screen::Cell{'e', 2, 6}));
  EXPECT_EQ(s.cell(4, 7), (Screen::Cell{' ', 2, 6}));
  EXPECT_EQ(s.cell(4, 21), (Screen::Cell{' ', 2, 6}));
  EXPECT_EQ(s.cell(5, 11), (Screen::Cell{'s', 6, 2}));  // sOrt drawn normally
  EXPECT_EQ(s.cell(5, 12), (Screen::Cell{'O', 13, 2}));
  EXPECT_EQ(s.cell(12, 13), (Screen::Cell{'W', 13, 2}));
  EXPECT_EQ(s.cell(1, 6).ch, 201);
  EXPECT_EQ(s.cell(14, 22).ch, 188);
  EXPECT_EQ(f.screenState.commandBarHighlight, 4);
  EXPECT_EQ(s.foreground(), 6);
  EXPECT_EQ(s.background(), 2);
}

TEST(ReviewScreen, TheHeaderNamesTheFileAndTheStock) {
  // Known stocks give 9 characters and unknown ones 8 blanks, so the width compared below is 20
  // for the fixed text with MYSET plus the length of the name.
  const std::pair<int, std::string> cases[] = {
      {1, "15/16\" 1x"}, {2, "15/16\" 2x"}, {3, "Rolodex  "}, {4, "Envelopes"},
      {5, "Shipping "},  {0, "        "},   {9, "        "},
  };
  for (const auto& [stock, text] : cases) {
    ReviewSet t;
    t.f.state.currentStock = stock;
    t.f.state.baseName = "MYSET";
    showReviewHeader(t.f.ctx);
    EXPECT_EQ(t.f.text(2, 28, 20 + static_cast<int>(text.size())), "File: MYSET   Type: " + text);
  }
}

// Edit on either kind: Up and Down do nothing while it runs, in the fields
// too, and the label shows again as filed.
TEST(ReviewScreen, EditSwitchesUpAndDownOffAndShowsTheFiledLabel) {
  struct Case {
    const char* name;
    LabelRecord label;
    int row;            // where the edited text shows afterwards
    std::string shown;  // what it shows
  };
  const Case cases[] = {
      {"address", addressLabel("Smith", "Ann"), 5, "XAnn Smith"},
      {"free style", freeStyleLabel("NOTE", "ab"), 5, "Xab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewSet t;
    t.add(c.label);
    // Line 1; Up and Down are dropped, X goes in before the first character;
    // Enter, Enter, then item 1 of the filing menu.
    t.f.type("E1");
    t.f.press(kUp);
    t.f.press(kDown);
    t.f.type("X\r\r1");
    EXPECT_EQ(t.run(), std::nullopt);
    EXPECT_EQ(t.f.text(c.row, 28, static_cast<int>(c.shown.size())), c.shown);
    // Record 2 is the first label, after the header. Byte 14 is where the first name of an address
    // label and the first line of a free-style one both begin, so one check serves both kinds.
    EXPECT_EQ(static_cast<char>(t.labelBytes(2)[14]), 'X');
    // The switch belongs to the console and outlives the edit, so left on it would also stop the
    // arrows on the command bar.
    EXPECT_FALSE(t.f.console.upDownOff());
    EXPECT_EQ(t.labelNumber(), 1);
    EXPECT_EQ(t.f.terminal.pending(), 0u);
  }
}

TEST(ReviewScreen, AFreeStyleEditNotFiledShowsTheStoredLabelAgain) {
  struct Case {
    const char* name;
    std::string keys;
  };
  // Both endings leave the typed text on the screen but not in the file. Edit resumes at 'D',
  // which reads the label again, and that is what brings the stored text back.
  const Case cases[] = {
      {"do not file", "E1CHANGED\r\r3"},
      {"left with Esc", "E1CHANGED\r\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewSet t;
    t.add(freeStyleLabel("NOTE", "stored text"));
    std::string before = t.labelBytes(2);
    EXPECT_EQ(t.run(c.keys), std::nullopt);
    EXPECT_EQ(t.f.text(5, 28, 32), pad("stored text", 32));
    EXPECT_EQ(t.labelBytes(2), before);
    EXPECT_FALSE(t.f.console.upDownOff());
  }
}

TEST_F(ReviewTest, NewLabelBoxCancelledRedrawsTheCommandBar) {
  addNumbered(1);
  f.type("W");
  f.type("x");  // any other key flashes and offers the box again
  f.press(kEsc);
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(f.tones(), std::vector<Tone>{Tone::Error});
  // Columns 3 to 5 lie to the left of the command bar's frame, which begins at column 6, so
  // drawing the bar again would not by itself blank them.
  EXPECT_EQ(f.text(6, 3, 3), "   ");
  EXPECT_EQ(f.text(7, 7, 15), "    Print      ");
  // Typing W had moved the highlight to New; Next shows that drawing resumed early enough to
  // include the command bar.
  EXPECT_EQ(highlightedCommand(), Command::Next);
}

TEST_F(ReviewTest, ANewLabelStartedHereComesBackToThisScreen) {
  addNumbered(1);
  // A free-style label left at its first line comes back; the screen is drawn
  // afresh on the label that was on show.
  EXPECT_EQ(run("W1\x1b"), std::nullopt);
  EXPECT_EQ(title(), pad("L1", 12));
  EXPECT_EQ(f.text(7, 7, 15), "    Print      ");
  EXPECT_EQ(f.text(21, 27, 30), charRun(' ', 30));
}

TEST(ReviewScreen, SortShowsTheFirstLabelInTitleOrder) {
  ReviewSet t;
  // The capital Z has a lower character code than the small a, so a plain byte comparison would
  // leave Zulu first; alpha comes first only if case is ignored.
  t.add(freeStyleLabel("Zulu", "last"));
  t.add(freeStyleLabel("alpha", "first"));
  t.f.state.currentPosition = RecordNumber(2);
  EXPECT_EQ(t.run("O"), std::nullopt);
  EXPECT_EQ(t.title(), pad("alpha", 12));
  // The number shown comes from the index position and not from the record, so alpha, added
  // second, becomes number 1 once it is sorted to the front.
  EXPECT_EQ(t.labelNumber(), 1);
  EXPECT_EQ(t.highlightedCommand(), Command::Next);
}

TEST(ReviewScreen, F2RedrawsTheScreenInTheColoursChosenAndSavesThem) {
  ReviewSet t;
  t.addNumbered(1);
  ColourScheme before = t.f.state.scheme;
  t.f.press(kF2);
  t.f.type("1\r");  // the next Text colour, kept
  EXPECT_EQ(t.run(), std::nullopt);
  // Stops here if the colour did not change, since the checks below would then also hold for a
  // screen that was never redrawn.
  ASSERT_NE(t.f.state.scheme, before);
  EXPECT_EQ(t.f.screen().cell(5, 28).fg, t.f.state.scheme.text());
  // This cell is in the highlighted Next item, where the Text colour serves as the background.
  EXPECT_EQ(t.f.screen().cell(2, 8).bg, t.f.state.scheme.text());
  EXPECT_EQ(t.f.text(3, 46, 12), pad("L1", 12));
  EXPECT_EQ(t.f.dir.bytes("DECK.RNI"), formatNumberFile(t.f.state.scheme));
}

TEST(ReviewScreenApp, ItemThreeReviewsAndQuitHighlightsItemSeven) {
  TestApp app;
  app.start();
  app.type("3");
  ASSERT_EQ(app.text(8, 32, 18), "No records to edit") << app.dump();
  app.type("x");
  ASSERT_TRUE(onFrontMenu(app));
  EXPECT_EQ(highlightedItem(app), 3);

  AddressInput first;
  first.last = "Abel";
  app.type("2" + first.keys() + "S");
  ASSERT_TRUE(onFrontMenu(app)) << app.dump();
  app.type("3");
  // The title is made of 8 cells of last name, 3 letters of the first name and the initial,
  // filling its 12 cells exactly.
  EXPECT_EQ(app.text(3, 27, 31), " Label Number  1   Abel    JohQ");

  // A label typed from here comes back here, on the new label.
  AddressInput second;
  second.last = "Baker";
  app.type("W2" + second.keys() + "S");
  EXPECT_EQ(app.text(3, 27, 31), " Label Number  2   Baker   JohQ") << app.dump();
  EXPECT_EQ(app.text(5, 28, 16), "John Q Baker    ");

  app.type("Q");
  ASSERT_TRUE(onFrontMenu(app));
  EXPECT_EQ(highlightedItem(app), 7);
  // Enter takes the item that is already highlighted, so quitting the review and pressing Enter
  // ends the program with status 0.
  app.type("\r");
  EXPECT_TRUE(app.ended());
  EXPECT_EQ(app.outcome().status, 0);
}

TEST(ReviewScreenApp, AReadErrorStopsTheProgramNamingTheError) {
  TestApp app;
  app.start();
  AddressInput input;
  app.type("2" + input.keys() + "S3");
  ASSERT_EQ(app.text(3, 27, 14), " Label Number ") << app.dump();
  // Set only once a label is on show, so that start-up, filing and entering the review succeed and
  // the reading done for Next is what meets the error.
  app.files().fail(FaultyFileSystem::Op::Read, 57, "PND");
  app.type("N");
  ASSERT_TRUE(app.ended()) << app.dump();
  EXPECT_EQ(app.outcome().status, 1);
  EXPECT_NE(app.outcome().message.find(ioErrorText(57)), std::string::npos)
      << app.outcome().message;
}

}  // namespace
}  // namespace maildeck::testing
