/*
 * Drives the program by typed keys against a file system that fails on request, and checks what
 * the disk-error recovery shows and where the answer leads. A fault names an operation, an error
 * number and a file, and has to be planted before the step it should hit: before start() for
 * start-up, after it for a change of label file. Rows 23 and 24 are then read off the screen. Two
 * tables of Case share expectEnd for the outcome; the other tests look at colours, real folders in
 * the way, repeated faults and failing listings.
 */
#include "app/disk_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/entry_helpers.h"
#include "testing/harness.h"

namespace maildeck {
namespace {

using testing::TestApp;
using Cell = Screen::Cell;
using Op = FaultyFileSystem::Op;

// n must not be negative: the cast would turn it into a huge length and the string constructor
// would throw.
std::string run(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// These are whole rows as they end up on the screen, although the recovery draws them in pieces:
// ERROR first, then the text with its own two leading blanks.
const std::string kDiskFull = "ERROR  Disk is full.  Need file space";
const std::string kBadName = "ERROR  Invalid file name or path not found";
const std::string kNotReady = "ERROR  Disk drive not ready";
// The disk-full message is the one that offers Esc. After a bad name any key leads on to the name
// prompt, so that row stops at "continue".
const std::string kPressAKey = "Press a key to continue  or Esc to quit";
const std::string kPressAKeyOnly = "Press a key to continue";
// Drawn as " etry or  uit..." with R and Q put into the gaps afterwards, at columns 14 and 14 + 9
// = 23.
const std::string kRetryOrQuit = "Retry or Quit...(Press R or Q)";

// The rows the recovery writes on, from column 14 to 65.
std::string errorRow(TestApp& app) { return app.text(23, 14, 52); }
std::string askRow(TestApp& app) { return app.text(24, 14, 52); }
// Fills up to the 52 columns from 14 to 65, so a comparison also fails on leftovers to the right
// of the message. The text may not be longer than 52.
std::string padded(const std::string& text) { return text + run(' ', 52 - int(text.size())); }

// "Current file is " takes 16 columns, and one more is read after the name. For DECK that is 16 +
// 4 + 1 = 21 columns, and the blank at the end shows that the name stops there.
bool onNamePrompt(TestApp& app, const std::string& current) {
  return app.text(21, 20, 16 + current.size() + 1) == "Current file is " + current + " " &&
         app.text(22, 20, 25) == "Enter name of new file...";
}

// One fault, what the recovery shows for it, what the user answers, and where
// that leads.
struct Case {
  const char* what;
  Op op;
  int number;
  const char* file;
  int skip;  // matching operations that go through before the one that fails
  // Both without trailing blanks; the tests pad them before comparing.
  std::string errorRow, askRow;
  // All keys in one string: the first ones answer the message, the rest go to whatever follows it.
  // In " \r" the space leaves the bad-name message and Enter answers the name prompt.
  std::string answer;
  std::string endsOn;  // the CURRENT FILE of the front menu; empty: the program ended
  // Looked at when endsOn is empty: 0 when the user quit, 1 when an unknown error ended the
  // program.
  int status = 0;
};

// The ASSERT macros here return from this helper and not from the test that calls it, so a table
// goes on with its next case after a failure.
void expectEnd(TestApp& app, const Case& c) {
  if (c.endsOn.empty()) {
    ASSERT_TRUE(app.ended()) << app.dump();
    EXPECT_EQ(app.outcome().status, c.status) << app.outcome().message;
    // An end by error has to tell the user which file failed and why; an end by Esc or Q has no
    // such message to check.
    if (c.status != 0) {
      EXPECT_NE(app.outcome().message.find(c.file), std::string::npos) << app.outcome().message;
      EXPECT_NE(app.outcome().message.find(ioErrorText(c.number)), std::string::npos);
    }
    // The program must leave a blank screen in its plain colours behind. ASSERT stops at the first
    // wrong cell instead of reporting up to 2000 of them.
    for (int r = 1; r <= 25; ++r) {
      for (int col = 1; col <= 80; ++col) ASSERT_EQ(app.cell(r, col), (Cell{' ', 7, 0}));
    }
    return;
  }
  ASSERT_FALSE(app.ended()) << app.outcome().message;
  EXPECT_EQ(testing::currentFileShown(app), c.endsOn) << app.dump();
  EXPECT_EQ(testing::highlightedItem(app), 3);
}

// At start-up, while DECK is opened.
TEST(DiskErrorRecovery, AtStartUp) {
  // These faults strike once, so a repeated or restarted opening goes through. In "x1\rR" the keys
  // x, 1 and Enter each bring the question back before R repeats the write. Esc quits at the
  // disk-full message, but in "\x1bother\r" it merely dismisses the bad-name message, and the rest
  // names the next set.
  const Case cases[] = {
      {"disk full: a key opens the set again", Op::Open, 61, "DECK.PND", 0, kDiskFull, kPressAKey,
       " ", "DECK"},
      {"disk full on the header: opened again", Op::Write, 61, "DECK.PPU", 0, kDiskFull, kPressAKey,
       "x", "DECK"},
      {"disk full: Esc quits", Op::Open, 61, "DECK.PPU", 0, kDiskFull, kPressAKey, "\x1b", ""},
      {"drive not ready: R repeats the open", Op::Open, 71, "DECK.RET", 0, kNotReady, kRetryOrQuit,
       "r", "DECK"},
      {"drive not ready: other keys ask again", Op::Write, 71, "DECK.PND", 0, kNotReady,
       kRetryOrQuit, "x1\rR", "DECK"},
      {"drive not ready: Q quits", Op::Open, 71, "DECK.PPU", 0, kNotReady, kRetryOrQuit, "q", ""},
      {"bad file name or number: the name prompt, Enter tries DECK again", Op::Open, 52, "DECK.PPU",
       0, kBadName, kPressAKeyOnly, " \r", "DECK"},
      {"bad file name: another set can be named", Op::Open, 64, "DECK.PND", 0, kBadName,
       kPressAKeyOnly, "\x1bother\r", "OTHER"},
      {"path not found: Esc at the prompt quits", Op::Open, 76, "DECK.PPU", 0, kBadName,
       kPressAKeyOnly, "q\x1b", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestApp app;
    // Planted before start(), because DECK is opened during start-up.
    app.files().fail(c.op, c.number, c.file, c.skip);
    app.start();
    ASSERT_FALSE(app.ended()) << app.outcome().message;
    // Over the title screen.
    EXPECT_EQ(app.text(12, 26, 29), "MAILDECK MAILING LIST MANAGER");
    EXPECT_EQ(errorRow(app), padded(c.errorRow));
    EXPECT_EQ(askRow(app), padded(c.askRow));
    app.type(c.answer);
    expectEnd(app, c);
  }
}

// During a change of label file from DECK to CLIENTS.
TEST(DiskErrorRecovery, WhenChangingTheLabelFile) {
  // The file name picks the step that fails: plain CLIENTS is hit by the name test, the names with
  // an extension by the opening of the set. Opening the set opens CLIENTS a second time, so a skip
  // of 1 lets the name test pass and fails the opening.
  const Case cases[] = {
      {"disk full creating the new set: it is opened again", Op::Open, 61, "CLIENTS.PND", 0,
       kDiskFull, kPressAKey, " ", "CLIENTS"},
      {"disk full in the name test: the current set is opened again", Op::Open, 61, "CLIENTS", 0,
       kDiskFull, kPressAKey, " ", "DECK"},
      {"disk full: Esc quits", Op::Write, 61, "CLIENTS.PND", 0, kDiskFull, kPressAKey, "\x1b", ""},
      {"drive not ready in the name test: R repeats it", Op::Open, 71, "CLIENTS", 0, kNotReady,
       kRetryOrQuit, "R", "CLIENTS"},
      {"drive not ready writing the header: R repeats it", Op::Write, 71, "CLIENTS.PPU", 0,
       kNotReady, kRetryOrQuit, "?r", "CLIENTS"},
      {"drive not ready: Q quits", Op::Open, 71, "CLIENTS.RET", 0, kNotReady, kRetryOrQuit, "Q",
       ""},
      {"bad name in the name test: the prompt, then Esc keeps DECK", Op::Open, 52, "CLIENTS", 0,
       kBadName, kPressAKeyOnly, " \x1b", "DECK"},
      {"bad name opening the set: the prompt, then another name", Op::Open, 64, "CLIENTS", 1,
       kBadName, kPressAKeyOnly, " other\r", "OTHER"},
      {"path not found: the prompt, then the same name again", Op::Open, 76, "CLIENTS.PND", 0,
       kBadName, kPressAKeyOnly, " clients\r", "CLIENTS"},
      {"an unknown error ends the program", Op::Open, 70, "CLIENTS.PPU", 0,
       "ERROR Error number  70 ", "", "", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestApp app;
    app.start();
    // Planted after start(), so that DECK is already open and the fault meets the change of file.
    app.files().fail(c.op, c.number, c.file, c.skip);
    // The unknown-error message is gone again by the time type() returns, so it can be found only
    // in the kept frames.
    app.keepFrames();
    app.type("6clients\r");
    if (c.number == 70) {
      // Shown for one second, then the end.
      std::vector<FakeTerminal::Frame> frames = app.frames();
      // Guards the index below: size() - 2 would wrap round with fewer than two frames.
      ASSERT_GE(frames.size(), 2u);
      const Screen& shown = frames[frames.size() - 2].screen;
      EXPECT_EQ(shown.text(23, 14, 52), padded(c.errorRow));
      // The last frame is the one after the message, so the gap between the two is the time the
      // message stood.
      EXPECT_DOUBLE_EQ(frames.back().time - frames[frames.size() - 2].time, 1.0);
      EXPECT_NE(app.outcome().message.find("70"), std::string::npos);
      EXPECT_NE(app.outcome().message.find("CLIENTS.PPU"), std::string::npos);
    } else {
      ASSERT_FALSE(app.ended()) << app.outcome().message;
      EXPECT_EQ(errorRow(app), padded(c.errorRow));
      EXPECT_EQ(askRow(app), padded(c.askRow));
      // The listing and the prompt stay above the message.
      EXPECT_EQ(app.text(1, 1, 8), "DECK    ");
      EXPECT_EQ(app.text(22, 20, 25), "Enter name of new file...");
      app.type(c.answer);
    }
    expectEnd(app, c);
  }
}

TEST(DiskErrorRecovery, ColoursOfTheMessageAndTheQuestion) {
  TestApp app;
  app.start();
  app.files().fail(Op::Open, 71, "CLIENTS");
  app.type("6clients\r");
  // ERROR fills columns 14 to 18 and two blanks follow, so the message text starts at 21. Its
  // colour 11 is the light cyan, and 27 the blinking one used for ERROR.
  EXPECT_EQ(app.cell(23, 14), (Cell{'E', 27, 1}));
  EXPECT_EQ(app.cell(23, 18), (Cell{'R', 27, 1}));
  EXPECT_EQ(app.cell(23, 21), (Cell{'D', 11, 1}));
  // First asked: R and Q in Emphasis, the rest in light cyan.
  EXPECT_EQ(app.cell(24, 14), (Cell{'R', 15, 1}));
  EXPECT_EQ(app.cell(24, 15), (Cell{'e', 11, 1}));
  EXPECT_EQ(app.cell(24, 23), (Cell{'Q', 15, 1}));
  EXPECT_EQ(app.cell(24, 43), (Cell{')', 11, 1}));
  // Asked again after a wrong key: the rest in Text.
  app.type("x");
  EXPECT_EQ(askRow(app), padded(kRetryOrQuit));
  EXPECT_EQ(app.cell(24, 14), (Cell{'R', 15, 1}));
  // The first pass inherits light cyan from diskErrorRecovery; notReady sets Text before it waits,
  // so the second pass draws the rest of the question in 7.
  EXPECT_EQ(app.cell(24, 15), (Cell{'e', 7, 1}));
  EXPECT_EQ(app.cell(24, 23), (Cell{'Q', 15, 1}));
  EXPECT_EQ(app.cell(24, 43), (Cell{')', 7, 1}));
  // A wrong key is answered by the question alone, without a sound.
  EXPECT_TRUE(app.tones().empty());
  app.type("r");
  EXPECT_EQ(testing::currentFileShown(app), "CLIENTS");

  // The bad-name message in light cyan; the prompt after it in Text again.
  app.files().fail(Op::Open, 76, "NOWHERE");
  app.type("6nowhere\r");
  EXPECT_EQ(app.cell(23, 21), (Cell{'I', 11, 1}));
  EXPECT_EQ(app.cell(24, 14), (Cell{'P', 11, 1}));
  app.type(" ");
  EXPECT_EQ(app.text(21, 20, 23), "Current file is CLIENTS");
  EXPECT_EQ(app.cell(21, 20), (Cell{'C', 7, 1}));
  EXPECT_EQ(app.text(23, 14, 52), run(' ', 52));
}

// Real file-system errors, not injected ones.
TEST(DiskErrorRecovery, AFolderInTheWayOrAMissingFolderIsABadName) {
  TestApp app;
  // A folder under the name of a set file makes the real open fail.
  std::filesystem::create_directory(app.dir().path() / "DECK.PPU");
  app.start();
  EXPECT_EQ(errorRow(app), padded(kBadName));
  app.type(" ");
  // The folder itself is listed, the way the set would be.
  EXPECT_EQ(app.text(1, 1, 8), "DECK    ");
  ASSERT_TRUE(onNamePrompt(app, "DECK")) << app.dump();
  // No set is open yet at start-up, so Esc offers to quit. The text begins at column 20, which
  // puts the E of Esc at 26.
  EXPECT_EQ(app.text(24, 20, 17), "Press Esc to quit");
  EXPECT_EQ(app.cell(24, 26), (Cell{'E', 15, 1}));

  app.type("missing/deck\r");
  EXPECT_EQ(errorRow(app), padded(kBadName));
  app.type(" ");
  // The failed name is not taken over: the prompt still gives DECK as the current file.
  ASSERT_TRUE(onNamePrompt(app, "DECK")) << app.dump();
  app.type("work\r");
  EXPECT_EQ(testing::currentFileShown(app), "WORK");
  EXPECT_TRUE(std::filesystem::is_directory(app.dir().path() / "DECK.PPU"));
  EXPECT_FALSE(app.dir().exists("missing"));

  // From the front menu Esc at the prompt goes back to the open set.
  app.type("6missing/deck\r \x1b");
  EXPECT_EQ(testing::currentFileShown(app), "WORK");
}

TEST(DiskErrorRecovery, ASetThatFailsToOpenLeavesTheOldOneAsItWas) {
  TestApp app;
  app.start();
  app.type("2" + testing::AddressInput{}.keys() + "S");
  // The bytes of both files are compared twice, at the prompt after the failure and again once
  // DECK is back in use.
  const std::string before = app.fileBytes("DECK.PPU") + app.fileBytes("DECK.PND");
  app.files().fail(Op::Open, 64, "BROKEN.PND", 0, -1);
  app.type("6broken\r");
  EXPECT_EQ(errorRow(app), padded(kBadName));
  app.type(" ");
  EXPECT_EQ(app.fileBytes("DECK.PPU") + app.fileBytes("DECK.PND"), before);
  app.type("\r");
  EXPECT_EQ(testing::currentFileShown(app), "DECK");
  EXPECT_EQ(app.fileBytes("DECK.PPU") + app.fileBytes("DECK.PND"), before);
}

TEST(DiskErrorRecovery, ADiskThatStaysFullAsksEachTime) {
  TestApp app;
  app.start();
  // The fault lets 0 writes pass and then strikes 3 times, so three messages appear and the fourth
  // opening succeeds.
  app.files().fail(Op::Write, 61, "FULL.PPU", 0, 3);
  app.type("6full\r");
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(errorRow(app), padded(kDiskFull)) << i;
    app.type(" ");
  }
  EXPECT_EQ(testing::currentFileShown(app), "FULL");
}

TEST(DiskErrorRecovery, AnErrorAfterAnotherLeavesNoTraceOfIt) {
  TestApp app;
  app.start();
  app.files().fail(Op::Write, 61, "FULL.PPU");
  // The skip of 1 lets the first open pass so that the write of the header can fail; the opening
  // started again then meets this fault. The second message is shorter, 27 columns against 37, so
  // remains of the first would show.
  app.files().fail(Op::Open, 71, "FULL.PPU", 1);
  app.type("6full\r");
  ASSERT_EQ(errorRow(app), padded(kDiskFull));
  app.type(" ");
  EXPECT_EQ(errorRow(app), padded(kNotReady));
  EXPECT_EQ(askRow(app), padded(kRetryOrQuit));
  app.type("r");
  EXPECT_EQ(testing::currentFileShown(app), "FULL");
}

TEST(DiskErrorRecovery, AListingThatFailsIsRecoveredToo) {
  TestApp app;
  app.start();
  app.files().fail(Op::List, 76, "");
  app.type("6");
  EXPECT_EQ(errorRow(app), padded(kBadName));
  app.type(" ");
  EXPECT_TRUE(onNamePrompt(app, "DECK"));
  // The listing failed and was not repeated, so the prompt stands without one.
  EXPECT_EQ(app.text(1, 1, 8), run(' ', 8));
  app.files().fail(Op::List, 71, "");
  // Two literals, because in "\x1b6" the 6 would be read as another hex digit of the escape.
  app.type(
      "\x1b"
      "6");
  EXPECT_EQ(errorRow(app), padded(kNotReady));
  app.type("r");
  // R repeats the listing itself, so this time it is on the screen above the prompt.
  EXPECT_EQ(app.text(1, 1, 8), "DECK    ");
  EXPECT_TRUE(onNamePrompt(app, "DECK"));
}

}  // namespace
}  // namespace maildeck
