/*
 * Launches the whole program in a real folder with a fake terminal and clock, and checks the
 * screens, their times in seconds, the files left behind and the way the program ends. TestApp
 * holds the folder, terminal, clock and file faults of one launch. Files and faults have to be in
 * place before start, which takes the program through the title, the opening of the set and the
 * front menu until it has ended or has no key left to act on. Kept frames record what was shown
 * and when.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/file_set.h"
#include "platform/posix_files.h"
#include "testing/harness.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

using testing::charRun;

using testing::TestApp;
using Cell = Screen::Cell;
using Frame = FakeTerminal::Frame;

constexpr double kLaunch = 1000.0;  // the fake clock's time at launch

// An ASSERT in a helper returns from the helper only: the first wrong cell ends the scan of 2000,
// and the calling test goes on.
void expectAllCells(const Screen& s, Cell expected) {
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.cell(r, c), expected) << r << "," << c;
  }
}

TEST(StartUp, FirstLaunchCreatesTheSetShowsTheTitleAndThenTheMenu) {
  TestApp app;
  app.keepFrames();
  app.start();
  ASSERT_FALSE(app.ended()) << app.outcome().message;

  EXPECT_EQ(app.fileBytes("DECK.PPU"), charRun(' ', 12) + "DD" + charRun('\0', 306));
  // The length 4 is given because the bytes include zeros, at which a plain C string would stop.
  // With the 12 blanks the header is 16 bytes, the size of one index entry.
  EXPECT_EQ(app.fileBytes("DECK.PND"), charRun(' ', 12) + std::string("\0\0\x01\0", 4));
  EXPECT_TRUE(app.dir().exists("DECK.RET"));
  EXPECT_EQ(app.fileBytes("DECK.RET"), "");
  EXPECT_FALSE(app.dir().exists("DECK.RNI"));

  std::vector<Frame> frames = app.frames();
  ASSERT_EQ(frames.size(), 2u);
  const Screen& title = frames[0].screen;
  EXPECT_DOUBLE_EQ(frames[0].time, kLaunch);
  EXPECT_EQ(title.border(), 1);
  // The lattice over rows 4 to 21 with the title in its window.
  EXPECT_EQ(title.text(4, 1, 80),
            charRun(' ', 8) + "\xC9" + charRun('\xCB', 61) + "\xBB" + charRun(' ', 9));
  // The parts add up to the 80 columns of the row. 20 columns of margin and lattice and 5 blanks
  // put the start of the title in column 26.
  EXPECT_EQ(title.text(12, 1, 80), charRun(' ', 8) + "\xCC" + charRun('\xCE', 10) + "\xB9" +
                                       charRun(' ', 5) + "MAILDECK MAILING LIST MANAGER" +
                                       charRun(' ', 5) + "\xCC" + charRun('\xCE', 10) + "\xB9" +
                                       charRun(' ', 9));
  EXPECT_EQ(title.text(21, 1, 80),
            charRun(' ', 8) + "\xC8" + charRun('\xCA', 61) + "\xBC" + charRun(' ', 9));

  // The front menu once 1.5 seconds have passed, item 3 highlighted.
  EXPECT_DOUBLE_EQ(frames[1].time, kLaunch + 1.5);
  EXPECT_DOUBLE_EQ(app.slept(), 1.5);
  EXPECT_EQ(app.text(20, 30, 18), "CURRENT FILE: DECK");
  // Item n stands in row 11 + n, so item 3 is in row 14 and item 7 in row 18.
  EXPECT_EQ(app.text(14, 25, 30), " 3  REVIEW, EDIT OR PRINT     ");
  EXPECT_EQ(app.cell(14, 26), (Cell{'3', 4, 7}));
  // A highlighted item swaps the text and background colours, 7 on 1 becoming 1 on 7; its number
  // has a colour of its own.
  EXPECT_EQ(app.cell(14, 27), (Cell{' ', 1, 7}));
  EXPECT_EQ(app.cell(13, 26), (Cell{'2', 15, 1}));
  EXPECT_EQ(app.cell(13, 30), (Cell{'R', 7, 1}));
  EXPECT_EQ(app.cell(1, 1), (Cell{' ', 7, 1}));
  EXPECT_TRUE(app.tones().empty());
}

TEST(StartUp, ASavedSchemeColoursTheMenuButNeverTheTitle) {
  TestApp app;
  // The second number is the background, the third the text, the fourth the item numbers and the
  // fifth the number of the highlighted item. So item 1 has its number in 11 on 2, and item 3 in
  // 12 on 14.
  app.dir().write("DECK.RNI", "0\r\n2\r\n14\r\n11\r\n12\r\n");
  app.keepFrames();
  app.start();
  std::vector<Frame> frames = app.frames();
  ASSERT_GE(frames.size(), 2u);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(frames[0].screen.cell(r, c).fg, 7) << r << "," << c;
      ASSERT_EQ(frames[0].screen.cell(r, c).bg, 1) << r << "," << c;
    }
  }
  EXPECT_EQ(app.cell(7, 33), (Cell{'*', 14, 2}));
  EXPECT_EQ(app.cell(12, 26), (Cell{'1', 11, 2}));
  EXPECT_EQ(app.cell(14, 26), (Cell{'3', 12, 14}));
  EXPECT_EQ(app.cell(14, 29), (Cell{'R', 2, 14}));
  EXPECT_EQ(app.cell(25, 80), (Cell{' ', 14, 2}));
  // The number file is read, not rewritten.
  EXPECT_EQ(app.fileBytes("DECK.RNI"), "0\r\n2\r\n14\r\n11\r\n12\r\n");
}

TEST(StartUp, ColoursNoScreenCanShowAreNotUsed) {
  TestApp app;
  // 99, -3 and 40 each fall back to the default, 1, 7 and 15, while the 12 beside them is still
  // used: one bad number does not spoil the rest. Commas part the numbers as well as line ends do.
  app.dir().write("DECK.RNI", "0,99,-3,40,12");
  app.start();
  EXPECT_EQ(app.cell(7, 33), (Cell{'*', 7, 1}));
  EXPECT_EQ(app.cell(12, 26), (Cell{'1', 15, 1}));
  EXPECT_EQ(app.cell(14, 26), (Cell{'3', 12, 7}));
}

TEST(StartUp, AKeyTypedDuringTheTitleIsTheMenusFirstKey) {
  TestApp app;
  app.keepFrames();
  app.start({kEnd});
  ASSERT_FALSE(app.ended());
  std::vector<Frame> frames = app.frames();
  // The frames are the title, the menu with item 3 and the menu with item 7. The waiting key does
  // not cut the title short, and the menu is drawn once before the key is acted on.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_DOUBLE_EQ(frames[1].time, kLaunch + 1.5);
  EXPECT_EQ(frames[1].screen.cell(14, 26), (Cell{'3', 4, 7}));
  EXPECT_EQ(frames[2].screen.cell(18, 26), (Cell{'7', 4, 7}));
  EXPECT_EQ(frames[2].screen.cell(14, 26), (Cell{'3', 15, 1}));
  EXPECT_DOUBLE_EQ(app.slept(), 1.5);
}

TEST(StartUp, TypeaheadThatFlashesAndQuitsWaitsForTheTitleFirst) {
  TestApp app;
  app.keepFrames();
  // 8 is no menu item and brings the error flash, 0.2 seconds after the 1.5 of the title; only
  // then does Esc quit.
  app.start("8\x1b");
  EXPECT_TRUE(app.ended());
  EXPECT_EQ(app.outcome().status, 0);
  EXPECT_EQ(app.tones(), std::vector<Tone>{Tone::Error});
  EXPECT_NEAR(app.slept(), 1.5 + 0.2, 1e-9);
  bool flashed = false;
  for (const Frame& f : app.frames()) {
    if (f.screen.text(21, 27, 5) == "ERROR") {
      flashed = true;
      EXPECT_DOUBLE_EQ(f.time, kLaunch + 1.5);
    }
  }
  EXPECT_TRUE(flashed);
}

TEST(StartUp, EscTypedDuringTheTitleQuitsAndAKeyTypedAfterItIsNeverRead) {
  TestApp app;
  // Both keys arrive within the 1.5 seconds of the title. Once Esc is taken nothing more is read,
  // so the x is still pending at the end.
  app.terminal().queueAt(kLaunch + 0.5, {kEsc});
  app.terminal().queueAt(kLaunch + 0.8, {Key::character('x')});
  app.start();
  ASSERT_TRUE(app.ended());
  EXPECT_EQ(app.outcome().status, 0);
  EXPECT_TRUE(app.tones().empty());
  // Esc was taken in as it arrived, during the title wait; the key after it
  // stays unread.
  std::vector<FakeTerminal::Taken> taken = app.terminal().taken();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].key, kEsc);
  EXPECT_DOUBLE_EQ(taken[0].time, kLaunch + 0.5);
  EXPECT_EQ(app.terminal().pending(), 1u);
}

TEST(StartUp, EscTypedDuringAnErrorFlashQuitsOnceTheFlashIsOver) {
  TestApp app;
  app.start();
  const double menu = app.now();
  app.terminal().queue({Key::character('8')});
  // The flash runs from menu to menu + 0.2. Esc at 0.1 is taken at once but acted on when the
  // flash ends; the x at 0.4 comes after the program has quit.
  app.terminal().queueAt(menu + 0.1, {kEsc});
  app.terminal().queueAt(menu + 0.4, {Key::character('x')});
  app.press(std::vector<Key>{});
  ASSERT_TRUE(app.ended());
  EXPECT_EQ(app.outcome().status, 0);
  EXPECT_EQ(app.tones(), std::vector<Tone>{Tone::Error});
  std::vector<FakeTerminal::Taken> taken = app.terminal().taken();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[1].key, kEsc);
  EXPECT_DOUBLE_EQ(taken[1].time, menu + 0.1);
  EXPECT_NEAR(app.now(), menu + 0.2, 1e-9);  // quit right after the flash
}

struct QuitCase {
  const char* name;
  std::vector<Key> keys;
};

TEST(StartUp, QuittingLeavesAClearedLightGreyOnBlackScreen) {
  const QuitCase cases[] = {
      {"7", {Key::character('7')}},
      {"Esc", {kEsc}},
      {"Enter on item 7", {kEnd, kEnter}},
      {"Enter after moving down to 7", {kDown, kDown, kDown, kDown, kEnter}},
  };
  for (const QuitCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp app;
    // With a saved scheme in use, a screen of 7 on 0 shows that the colours were set back and not
    // just left as they were.
    app.dir().write("DECK.RNI", "0\r\n2\r\n14\r\n11\r\n12\r\n");
    app.start();
    app.press(c.keys);
    ASSERT_TRUE(app.ended());
    EXPECT_EQ(app.outcome().status, 0);
    EXPECT_EQ(app.outcome().message, "");
    expectAllCells(app.screen(), Cell{' ', 7, 0});
    EXPECT_TRUE(app.tones().empty());
    EXPECT_EQ(app.fileBytes("DECK.PPU").size(), 320u);
  }
}

struct OpenFailure {
  const char* name;
  FaultyFileSystem::Op op;
  const char* file;
  int number;
};

// Errors the disk-error recovery has no way on from: it shows the number for a
// second, and the program ends naming the error and the file.
TEST(StartUp, AnOpeningThatFailsEndsTheProgramNamingTheErrorAndTheFile) {
  const OpenFailure cases[] = {
      {"label file refused", FaultyFileSystem::Op::Open, "DECK.PPU", 70},
      {"index file device error", FaultyFileSystem::Op::Open, "DECK.PND", 57},
      {"settings file unknown error", FaultyFileSystem::Op::Open, "DECK.RET", 99},
      {"header write refused", FaultyFileSystem::Op::Write, "DECK.PPU", 70},
      {"index header write fails", FaultyFileSystem::Op::Write, "DECK.PND", 57},
  };
  for (const OpenFailure& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp app;
    app.files().fail(c.op, c.number, c.file, 0, -1);
    app.start();
    // This is only the second for which the error is shown: the launch ends before the 1.5 seconds
    // of the title are waited out.
    EXPECT_DOUBLE_EQ(app.slept(), 1.0);
    ASSERT_TRUE(app.ended());
    const Outcome& out = app.outcome();
    EXPECT_NE(out.status, 0);
    EXPECT_NE(out.message.find(std::to_string(c.number)), std::string::npos) << out.message;
    EXPECT_NE(out.message.find(ioErrorText(c.number)), std::string::npos) << out.message;
    EXPECT_NE(out.message.find(c.file), std::string::npos) << out.message;
    expectAllCells(app.screen(), Cell{' ', 7, 0});
  }
}

TEST(StartUp, ASetInUseByAnotherProgramIsLeftAloneWithExitStatusOne) {
  TestApp app;
  // The other program: the same folder, opened the way a launch opens it.
  PosixFileSystem other(app.dir().path().string());
  // held has to live until the end of the test, since it keeps the set in use while the program
  // starts.
  FileSet held;
  RunState heldState;
  openFileSet(other, held, heldState);
  app.dir().write("DECK.RNI", "0\r\n2\r\n7\r\n15\r\n4\r\n");
  std::vector<std::string> names = {"DECK.PPU", "DECK.PND", "DECK.RET", "DECK.RNI"};
  std::vector<std::string> before;
  for (const std::string& n : names) before.push_back(app.fileBytes(n));
  app.start("2");
  ASSERT_TRUE(app.ended());
  EXPECT_EQ(app.outcome().status, 1);
  EXPECT_EQ(app.outcome().message, "The label file set DECK is in use by another MAILDECK.");
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(app.fileBytes(names[i]), before[i]) << names[i];
  expectAllCells(app.screen(), Cell{' ', 7, 0});
}

TEST(StartUp, ASetWhoseFilesAreLinkedIsLeftAloneWithExitStatusOneAndTheFilesNamed) {
  TestApp app;
  {
    // The block creates the set's files and lets go of them at its end; otherwise the launch would
    // stop at the set being in use.
    PosixFileSystem fs(app.dir().path().string());
    FileSet files;
    RunState state;
    openFileSet(fs, files, state);
  }
  std::filesystem::remove(app.dir().path() / "DECK.RET");
  // The old name has to be removed first, as a hard link cannot replace an existing file. After
  // this a write to DECK.RET would change DECK.PPU as well.
  std::filesystem::create_hard_link(app.dir().path() / "DECK.PPU", app.dir().path() / "DECK.RET");
  const std::string ppu = app.fileBytes("DECK.PPU");
  app.start("2");
  ASSERT_TRUE(app.ended());
  EXPECT_EQ(app.outcome().status, 1);
  EXPECT_NE(app.outcome().message.find("DECK.PPU and DECK.RET are the same file"),
            std::string::npos)
      << app.outcome().message;
  EXPECT_EQ(app.fileBytes("DECK.PPU"), ppu);
  expectAllCells(app.screen(), Cell{' ', 7, 0});
}

TEST(StartUp, TheSetNamedAtLaunchIsTheOneOpened) {
  TestApp app;
  std::filesystem::create_directory(app.dir().path() / "sub");
  app.startOnSet("sub/CLIENTS");
  app.start();
  ASSERT_FALSE(app.ended()) << app.outcome().message;
  EXPECT_EQ(app.text(20, 30, 25), "CURRENT FILE: sub/CLIENTS");
  EXPECT_EQ(app.fileBytes("sub/CLIENTS.PPU").size(), 320u);
  EXPECT_FALSE(app.dir().exists("DECK.PPU"));
  // Esc at item 6 reopens it, not DECK.
  app.type("6\x1b");
  EXPECT_EQ(app.text(20, 30, 25), "CURRENT FILE: sub/CLIENTS");
}

TEST(StartUp, TheTitleIsOnScreenWhileTheSetIsOpened) {
  // A set that cannot be opened ends the program, but only after the title
  // has been shown: the files are opened with the title already up, and the
  // error is shown over it.
  TestApp app;
  app.keepFrames();
  app.files().fail(FaultyFileSystem::Op::Open, 70, "DECK.PPU", 0, -1);
  app.start();
  ASSERT_TRUE(app.ended());
  std::vector<Frame> frames = app.frames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].screen.text(12, 26, 29), "MAILDECK MAILING LIST MANAGER");
  EXPECT_EQ(frames[0].screen.border(), 1);
  EXPECT_EQ(frames[1].screen.text(12, 26, 29), "MAILDECK MAILING LIST MANAGER");
  EXPECT_EQ(frames[1].screen.text(23, 14, 23), "ERROR Error number  70 ");
  EXPECT_DOUBLE_EQ(frames[2].time - frames[1].time, 1.0);
  expectAllCells(frames[2].screen, Cell{' ', 7, 0});
}

TEST(StartUp, FilesOfAnyLengthAndContentNeverStopTheStart) {
  // With a fixed seed each run of the test tries the same files, so a failing round can be
  // repeated from its number.
  std::mt19937 rng(20240611);
  // The lengths lie at and around the 14 header bytes checked below, the 16 of an index entry and
  // the 320 of a label record, with a few others between and beyond.
  const int lengths[] = {0, 1, 13, 14, 15, 16, 17, 140, 319, 320, 321, 333, 640, 641, 2000};
  auto randomBytes = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(rng() & 0xFF));
    return s;
  };
  auto randomNumbers = [&](int n) {
    static const char kAlphabet[] = "0123456789-+, \r\n\x1a.x";
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(kAlphabet[rng() % (sizeof kAlphabet - 1)]);
    return s;
  };
  for (int round = 0; round < 30; ++round) {
    int ppu = lengths[rng() % std::size(lengths)];
    int pnd = lengths[rng() % std::size(lengths)];
    int ret = lengths[rng() % std::size(lengths)];
    int rni = static_cast<int>(rng() % 60);
    SCOPED_TRACE("round " + std::to_string(round) + ": lengths " + std::to_string(ppu) + " " +
                 std::to_string(pnd) + " " + std::to_string(ret) + " " + std::to_string(rni));
    TestApp app;
    std::string label = randomBytes(ppu);
    std::string index = randomBytes(pnd);
    app.dir().write("DECK.PPU", label);
    app.dir().write("DECK.PND", index);
    app.dir().write("DECK.RET", randomBytes(ret));
    app.dir().write("DECK.RNI", round % 2 == 0 ? randomNumbers(rni) : randomBytes(rni));
    app.start();
    ASSERT_FALSE(app.ended()) << app.outcome().message;
    EXPECT_EQ(app.text(20, 30, 18), "CURRENT FILE: DECK");

    std::string ppuAfter = app.fileBytes("DECK.PPU");
    // A short label file is filled up to one record and a longer one keeps its odd length: 13
    // becomes 320, 333 stays 333.
    ASSERT_EQ(ppuAfter.size(), static_cast<size_t>(std::max(ppu, 320)));
    EXPECT_EQ(ppuAfter.substr(0, 14), charRun(' ', 12) + "DD");
    if (ppu > 320) {
      EXPECT_EQ(ppuAfter.substr(320), label.substr(320));
    }
    std::string pndAfter = app.fileBytes("DECK.PND");
    // Both counts include the header and drop a broken tail: 641 bytes are 2 records, 17 bytes are
    // 1 entry.
    int labels = std::max(ppu, 320) / 320;
    int entries = std::max(pnd, 16) / 16;
    if (labels <= entries) {
      ASSERT_EQ(pndAfter.size(), static_cast<size_t>(std::max(pnd, 16)));
    } else {
      // Labels the index lacks get whole entries after the ones it has.
      ASSERT_EQ(pndAfter.size() % 16, 0u);
      ASSERT_GT(pndAfter.size(), static_cast<size_t>(entries) * 16);
      // Each record after the header can add at most one entry. With 2000 and 17 bytes, labels is
      // 6 and entries is 1, so the index may grow to 6 entries, 96 bytes.
      ASSERT_LE(pndAfter.size(), static_cast<size_t>(entries + labels - 1) * 16);
    }
    EXPECT_EQ(pndAfter.substr(0, 12), charRun(' ', 12));
    EXPECT_EQ(pndAfter.substr(14, 2), std::string("\x01\0", 2));
    if (pnd > 16) {
      // If nothing was added, the whole rest must be unchanged. Otherwise only whole entries are
      // compared, since new ones may overwrite a broken tail: with 17 bytes, kept is 0.
      size_t kept = labels <= entries ? std::string::npos : static_cast<size_t>(entries) * 16 - 16;
      EXPECT_EQ(pndAfter.substr(16, kept), index.substr(16, kept));
    }

    app.type("7");
    EXPECT_TRUE(app.ended());
    EXPECT_EQ(app.outcome().status, 0);
  }
}

}  // namespace
}  // namespace maildeck
