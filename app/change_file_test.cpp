/*
 * Plays the change of label file from the keyboard: keys go into a TestApp, and the checks read
 * back screen cells, tones and the bytes of the files in its folder. The key strings follow one
 * path: "6" on the front menu brings up the listing and the prompt, a name and "\r" open that set,
 * and a successful opening ends on the front menu again. DECK is the set open at the start, so it
 * appears in listings although no test writes it there. Two tables check zoneText and setNameFor
 * directly, without the screen. Where another program is needed, a second PosixFileSystem on the
 * same folder opens a set and holds it until its FileSet is closed.
 */
#include "app/change_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/file_set.h"
#include "testing/entry_helpers.h"
#include "platform/posix_files.h"
#include "testing/harness.h"
#include "testing/memory_files.h"

namespace maildeck {
namespace {

using testing::TestApp;
using Cell = Screen::Cell;
namespace fs = std::filesystem;

std::string run(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// 12 + 2 + 306 = 320 bytes, the length of one record: a new set holds its header and no label.
// Filing one label takes the file to 640.
const std::string kNewLabelFile = run(' ', 12) + "DD" + run('\0', 306);
// The length 4 is passed because the literal starts with a NUL; without it the string would end
// there and come out empty.
const std::string kNewIndexFile = run(' ', 12) + std::string("\0\0\x01\0", 4);
// 50 columns from column 20: the text fills 20 to 44, the 24 blanks are the name field at 45 to
// 68, and the end mark stands at 69.
const std::string kPrompt = "Enter name of new file...                        <";

TEST(ChangeFile, ListsTheSetsInFiveZonesAndAsksForAName) {
  TestApp app;
  // The last three have no .PPU extension and must stay out. With DECK that leaves seven sets:
  // five on row 1, and indexes 5 and 6 on row 2.
  for (const char* name : {"ALPHA.PPU", "BETA.PPU", "C.PPU", "DELTA.PPU", "ECHO.PPU", "FOXTROT.PPU",
                           "NOTES.TXT", "ZULU.PND", "PPU"}) {
    app.dir().write(name, "");
  }
  app.start();
  app.type("6");
  EXPECT_EQ(app.row(1),
            "ALPHA         BETA          C             DECK          DELTA" + run(' ', 19));
  EXPECT_EQ(app.row(2), "ECHO          FOXTROT" + run(' ', 59));
  for (int r = 3; r <= 20; ++r) EXPECT_EQ(app.row(r), run(' ', 80)) << r;
  EXPECT_EQ(app.row(21), run(' ', 19) + "Current file is DECK" + run(' ', 41));
  EXPECT_EQ(app.row(22), run(' ', 19) + kPrompt + run(' ', 11));
  EXPECT_EQ(app.row(23), run(' ', 80));
  EXPECT_EQ(app.row(24), run(' ', 80));
  EXPECT_EQ(app.cell(22, 69), (Cell{'<', 7, 1}));
  // The cursor waits on the first column of the name field, not after the end mark that was
  // printed last.
  EXPECT_EQ(app.screen().row(), 22);
  EXPECT_EQ(app.screen().col(), 45);
  EXPECT_TRUE(app.screen().cursorVisible());
  // No shell, no listing file.
  EXPECT_FALSE(app.dir().exists("DIRFILE"));
}

TEST(ChangeFile, AListingTooLongForTwentyRowsLeavesThePromptInPlace) {
  TestApp app;
  // Counting from 1000 gives each number four digits, so the order of the names as text is also
  // their order as numbers.
  for (int i = 0; i < 120; ++i) app.dir().write("S" + std::to_string(1000 + i) + ".PPU", "");
  app.start();
  app.type("6");
  // 121 sets with DECK: 95 on rows 1-19, then the count of the rest.
  EXPECT_EQ(app.text(1, 1, 8), "DECK    ");
  EXPECT_EQ(app.text(1, 15, 8), "S1000   ");
  // DECK has index 0, so S1093 has index 94, the last one shown: row 1 + 94 / 5 = 19, column 1 +
  // 14 * 4 = 57.
  EXPECT_EQ(app.text(19, 57, 8), "S1093   ");
  EXPECT_EQ(app.row(20), "... and 26 more label files" + run(' ', 53));
  EXPECT_EQ(app.text(21, 20, 20), "Current file is DECK");
  EXPECT_EQ(app.text(22, 20, 50), kPrompt);
}

TEST(ChangeFile, ExactlyOneHundredSetsAllFit) {
  TestApp app;
  // With DECK this makes 100, the most that fits without a count row. One set more would drop the
  // listing to 95 names and "... and 6 more label files".
  for (int i = 0; i < 99; ++i) app.dir().write("S" + std::to_string(1000 + i) + ".PPU", "");
  app.start();
  app.type("6");
  EXPECT_EQ(app.text(20, 57, 8), "S1098   ");
  EXPECT_EQ(app.text(21, 20, 20), "Current file is DECK");
}

// A zone keeps its 14th column blank, so 13 characters pass whole and 14 become 12 and "~". The
// length is taken after the conversion: seven umlauts are 14 bytes of UTF-8 but 7 cells, and so
// are padded, not cut.
TEST(ChangeFile, ZoneTextShowsFileNamesInCodePage437) {
  struct Zone {
    std::string_view base, shown;
  } zones[] = {
      {"A", "A       "},
      {"ABCDEFGH", "ABCDEFGH"},
      {"ABCDEFGHIJKLM", "ABCDEFGHIJKLM"},
      {"ABCDEFGHIJKLMN", "ABCDEFGHIJKL~"},
      {"", "        "},
      // UTF-8 names: letters the code page has, one cell each; others as ?.
      {"\xC3\x84rzte", "\x8Erzte   "},
      {"Caf\xC3\xA9 M\xC3\xBCller", "Caf\x82 M\x81ller"},
      {"\xE6\x9D\x8E", "?       "},
      {"\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84",
       "\x8E\x8E\x8E\x8E\x8E\x8E\x8E "},
      {"\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"
       "\xC3\x84\xC3\x84\xC3\x84\xC3\x84",
       "\x8E\x8E\x8E\x8E\x8E\x8E\x8E\x8E\x8E\x8E\x8E\x8E~"},
      // Bytes that are not UTF-8, and control characters.
      {"\xC9T\xC9", "?T?     "},
      {"a\x1b]0;x\x07", "a?]0;x? "},
  };
  for (const Zone& z : zones) EXPECT_EQ(zoneText(z.base), z.shown) << z.base;
}

// The expected order of choice: an exact spelling wins, so "Mixed" stays Mixed beside MIXED;
// otherwise a set differing only in case is taken, so "LOWER" gives lower. With no such set the
// last part of the path goes to upper case and the folder stays as typed. "camel" finds nothing,
// as Camel is in sub, and "odd" finds nothing, as its extension is in small letters.
TEST(ChangeFile, ATypedNameOpensTheSetSpeltAlikeIgnoringCase) {
  // Kept in memory so that Mixed.PPU and MIXED.PPU can exist side by side, which a disk that
  // ignores case would not allow.
  testing::MemoryFileSystem mem;
  for (const char* name : {"lower.PPU", "Mixed.PPU", "MIXED.PPU", "sub/Camel.PPU", "odd.ppu"}) {
    mem.put(name, "");
  }
  struct Name {
    std::string_view typed, set;
  } names[] = {
      {"clients", "CLIENTS"},       {"lower", "lower"},          {"LOWER", "lower"},
      {"lOwEr", "lower"},           {"Mixed", "Mixed"},          {"mixed", "MIXED"},
      {"sub/camel", "sub/Camel"},   {"camel", "CAMEL"},          {"odd", "ODD"},
      {"MiXeD 2", "MIXED 2"},       {"sub/clients", "sub/CLIENTS"}, {"/tmp/Abc", "/tmp/ABC"},
      {"a/b/c.x", "a/b/C.X"},       {"sub/", "sub/"},            {"  lead", "  LEAD"},
      {"{}|x", "{}|X"},
  };
  for (const Name& n : names) EXPECT_EQ(setNameFor(mem, n.typed), n.set) << n.typed;
}

TEST(ChangeFile, ANameInOtherLetterCaseOpensTheExistingSetAndTheListingShowsUtf8Names) {
  TestApp app;
  {
    // The inner block ends the life of this FileSet before the app starts; a set still held here
    // would be refused when the app asks for it.
    PosixFileSystem fs(app.dir().path().string());
    FileSet files;
    RunState state;
    state.baseName = "lower";
    openFileSet(fs, files, state);
  }
  app.dir().write("\xC3\x84rzte.PPU", "");
  const std::string lower = app.fileBytes("lower.PPU");
  app.start();
  app.type("6");
  EXPECT_EQ(app.text(1, 1, 42), "DECK          lower         \x8Erzte         ");
  app.type("lower\r");
  ASSERT_TRUE(testing::onFrontMenu(app)) << app.dump();
  EXPECT_EQ(testing::currentFileShown(app), "lower");
  EXPECT_FALSE(app.dir().exists("LOWER.PPU"));
  // Equal bytes show that the existing set was opened as it stood and not set up afresh.
  EXPECT_EQ(app.fileBytes("lower.PPU"), lower);
}

TEST(ChangeFile, ALowerCaseNameCreatesAndOpensTheUpperCaseSet) {
  TestApp app;
  app.start();
  // A label in the old set, so there is more to keep than a header.
  app.type("2" + testing::AddressInput{}.keys() + "S");
  // All three files are kept for comparison, since changing to another set must leave the old one
  // byte for byte as it was.
  const std::string deck[] = {app.fileBytes("DECK.PPU"), app.fileBytes("DECK.PND"),
                              app.fileBytes("DECK.RET")};
  ASSERT_EQ(deck[0].size(), 640u);

  app.type("6clients\r");
  ASSERT_TRUE(testing::onFrontMenu(app)) << app.dump();
  // A completed change returns Destination::frontMenu(3), hence item 3 and not the 6 that was
  // pressed.
  EXPECT_EQ(testing::highlightedItem(app), 3);
  EXPECT_EQ(app.text(20, 30, 21), "CURRENT FILE: CLIENTS");
  EXPECT_EQ(app.fileBytes("CLIENTS.PPU"), kNewLabelFile);
  EXPECT_EQ(app.fileBytes("CLIENTS.PND"), kNewIndexFile);
  EXPECT_TRUE(app.dir().exists("CLIENTS.RET"));
  EXPECT_EQ(app.fileBytes("CLIENTS.RET"), "");
  EXPECT_FALSE(app.dir().exists("CLIENTS.RNI"));
  // The name test leaves its empty file.
  EXPECT_TRUE(app.dir().exists("CLIENTS"));
  EXPECT_EQ(app.fileBytes("CLIENTS"), "");
  EXPECT_FALSE(app.dir().exists("clients.PPU"));
  EXPECT_EQ(app.fileBytes("DECK.PPU"), deck[0]);
  EXPECT_EQ(app.fileBytes("DECK.PND"), deck[1]);
  EXPECT_EQ(app.fileBytes("DECK.RET"), deck[2]);
  EXPECT_TRUE(app.tones().empty());

  // The new set is the one in use: a label filed now goes into it.
  app.type("2" + testing::AddressInput{}.keys() + "S");
  EXPECT_EQ(app.fileBytes("CLIENTS.PPU").size(), 640u);
  EXPECT_EQ(app.fileBytes("DECK.PPU"), deck[0]);

  // And the listing now shows both.
  app.type("6");
  EXPECT_EQ(app.text(1, 1, 22), "CLIENTS       DECK    ");
  EXPECT_EQ(app.text(21, 20, 23), "Current file is CLIENTS");
}

// File names hold no code page 437 byte: an accented letter typed into the
// name sounds the error tone and stays out.
TEST(ChangeFile, ANameTakesAsciiOnly) {
  TestApp app;
  app.start();
  app.type("6");
  app.press(testing::utf8Keys("Köln\r"));
  ASSERT_TRUE(testing::onFrontMenu(app)) << app.dump();
  // One tone for the one refused letter: K, l, n and Enter pass quietly, and the remaining "Kln"
  // becomes KLN as the name of a new set.
  EXPECT_EQ(app.tones(), std::vector<Tone>{Tone::Error});
  EXPECT_EQ(testing::currentFileShown(app), "KLN");
  EXPECT_TRUE(app.dir().exists("KLN.PPU"));
}

// Each of these answers leaves newName equal to oldName_, so open() finds the set in use, closes
// it and opens it again. The two blanks must count as an empty name, or a set named with blanks
// would be asked for.
TEST(ChangeFile, EscOrAnEmptyNameReopensTheCurrentSet) {
  for (std::vector<Key> answer : {std::vector<Key>{kEsc},
                                  {kUp},
                                  {kEnter},
                                  {Key::character(' '), Key::character(' '), kEnter}}) {
    TestApp app;
    app.start();
    app.type("6");
    // A stray byte in a category name: only a new opening blanks it.
    std::string header = app.fileBytes("DECK.PPU");
    // The replacement is again 14 bytes, 4 and 10 blanks, so the header keeps its length and the
    // bytes behind it their offsets.
    header.replace(14, 14, "Bad\xC8" + run(' ', 10));
    app.dir().write("DECK.PPU", header);
    app.press(answer);
    ASSERT_TRUE(testing::onFrontMenu(app)) << app.dump();
    EXPECT_EQ(testing::highlightedItem(app), 3);
    EXPECT_EQ(testing::currentFileShown(app), "DECK");
    EXPECT_EQ(app.fileBytes("DECK.PPU").substr(14, 14), run(' ', 14));
    // The name test is skipped when the name is unchanged, so no empty file called DECK is left
    // behind.
    EXPECT_FALSE(app.dir().exists("DECK"));
    // Esc quits only when the change was started at start-up; from the front menu it goes back to
    // the current set.
    EXPECT_FALSE(app.ended());
  }
}

TEST(ChangeFile, ANumberFileOfTheNewSetSetsTheColours) {
  TestApp app;
  // There is no BRIGHT.PPU, so the typed "bright" is a new name put in upper case, and only then
  // does it match this number file. The 2 and 14 in it come back in the cell checked below.
  app.dir().write("BRIGHT.RNI", "0\r\n2\r\n14\r\n11\r\n12\r\n");
  app.start();
  app.type("6bright\r");
  EXPECT_EQ(testing::currentFileShown(app), "BRIGHT");
  EXPECT_EQ(app.cell(7, 33), (Cell{'*', 14, 2}));
  // A set without one keeps the colours of the moment.
  app.type("6plain\r");
  EXPECT_EQ(testing::currentFileShown(app), "PLAIN");
  EXPECT_EQ(app.cell(7, 33), (Cell{'*', 14, 2}));
}

TEST(ChangeFile, ANameWithAFolderOpensTheSetThere) {
  TestApp app;
  // The folder has to be there beforehand: the name test opens sub/CLIENTS inside it.
  fs::create_directory(app.dir().path() / "sub");
  app.start();
  app.type("6sub/clients\r");
  ASSERT_TRUE(testing::onFrontMenu(app)) << app.dump();
  EXPECT_EQ(testing::currentFileShown(app), "sub/CLIENTS");
  EXPECT_EQ(app.fileBytes("sub/CLIENTS.PPU"), kNewLabelFile);
  EXPECT_EQ(app.fileBytes("sub/CLIENTS.PND"), kNewIndexFile);
  EXPECT_TRUE(app.dir().exists("sub/CLIENTS.RET"));
  EXPECT_FALSE(app.dir().exists("CLIENTS.PPU"));
  // The listing is of the current folder, where the program started.
  app.type("6");
  EXPECT_EQ(app.row(1), "DECK" + run(' ', 76));
  EXPECT_EQ(app.text(21, 20, 27), "Current file is sub/CLIENTS");
}

TEST(ChangeFile, ASetInUseByAnotherProgramIsRefusedAndTheNameAskedAgain) {
  TestApp app;
  // The other program, with the set OTHER open.
  PosixFileSystem otherFs(app.dir().path().string());
  // This holder lives in the same process as the app, so the test passes only if a lock also
  // refuses a second opening from its own process. That is why open() closes the current set
  // before opening it again.
  FileSet held;
  RunState heldState;
  heldState.baseName = "OTHER";
  openFileSet(otherFs, held, heldState);
  const std::string before = app.fileBytes("OTHER.PPU") + app.fileBytes("OTHER.PND");
  app.start();
  app.type("6other\r");
  ASSERT_FALSE(app.ended()) << app.outcome().message;
  // The message has 43 characters and the 9 blanks fill the box to 52, columns 14 to 65, the same
  // box that showPrompt clears when the name is asked again.
  EXPECT_EQ(app.text(23, 14, 52), "That file set is in use by another MAILDECK" + run(' ', 9));
  EXPECT_EQ(app.cell(23, 14), (Cell{'T', 11, 1}));
  EXPECT_EQ(app.text(24, 14, 23), "Press a key to continue");
  app.type(" ");
  EXPECT_EQ(app.text(21, 20, 21), "Current file is DECK ");
  EXPECT_EQ(app.text(23, 14, 52), run(' ', 52));
  app.type("\r");
  EXPECT_EQ(testing::currentFileShown(app), "DECK");
  EXPECT_EQ(app.fileBytes("OTHER.PPU") + app.fileBytes("OTHER.PND"), before);
  // Once the other program lets go, the set opens.
  held.close();
  app.type("6other\r");
  EXPECT_EQ(testing::currentFileShown(app), "OTHER");
}

TEST(ChangeFile, ASetWhoseFilesAreLinkedIsRefusedNamingThemAndTheOldSetStays) {
  TestApp app;
  app.dir().write("LINKED.PPU", std::string(320, '\0'));
  // The link's target is relative and so is looked up in the link's own folder, whatever the
  // current folder is.
  fs::create_symlink("LINKED.PPU", app.dir().path() / "LINKED.PND");
  app.start();
  app.type("6linked\r");
  ASSERT_FALSE(app.ended()) << app.outcome().message;
  EXPECT_EQ(app.text(23, 14, 52), "LINKED.PPU and LINKED.PND are the same file" + run(' ', 9));
  app.type(" \r");
  EXPECT_EQ(testing::currentFileShown(app), "DECK");
  EXPECT_EQ(app.fileBytes("LINKED.PPU"), std::string(320, '\0'));
  // The refusal comes before missing files are created, so a refused set gains no .RET file.
  EXPECT_FALSE(app.dir().exists("LINKED.RET"));
}

TEST(ChangeFile, TheSetInUseStaysLockedUntilTheNewOneIsOpen) {
  TestApp app;
  PosixFileSystem otherFs(app.dir().path().string());
  FileSet held;
  RunState heldState;
  heldState.baseName = "OTHER";
  openFileSet(otherFs, held, heldState);
  app.start();
  app.type("6other\r");
  ASSERT_EQ(app.text(23, 14, 43), "That file set is in use by another MAILDECK");
  // While the refusal is on show a third program tries DECK: it is still held.
  FileSet third;
  // No name is set here: the default base name of a RunState is already DECK.
  RunState thirdState;
  EXPECT_THROW(openFileSet(otherFs, third, thirdState), FileSetInUse);
  // The blank answers "Press a key to continue"; Esc then goes to the name prompt and keeps DECK.
  app.type(" \x1b");
  ASSERT_TRUE(testing::onFrontMenu(app)) << app.dump();
  EXPECT_EQ(testing::currentFileShown(app), "DECK");
  // Once a new set is open, the old one is let go.
  held.close();
  app.type("6other\r");
  ASSERT_EQ(testing::currentFileShown(app), "OTHER");
  // The same FileSet is used again after its refused opening. An exception here would fail the
  // test, so the call itself checks that DECK's lock is gone.
  openFileSet(otherFs, third, thirdState);
  EXPECT_TRUE(third.isOpen());
}

TEST(ChangeFile, TheNameTestKeepsAnExistingFileOfThatName) {
  TestApp app;
  // The typed "keep" becomes KEEP, so the name test opens this very file; were it truncated on
  // opening, the text would be lost.
  app.dir().write("KEEP", "nothing here may go");
  app.start();
  app.type("6keep\r");
  EXPECT_EQ(testing::currentFileShown(app), "KEEP");
  EXPECT_EQ(app.fileBytes("KEEP"), "nothing here may go");
}

TEST(ChangeFile, ANameOfTwentyFourCharactersFillsTheField) {
  TestApp app;
  app.start();
  // 25 letters for 24 places. The last is a capital Z so that it would show if it replaced the x
  // or ran over the end mark; it is refused with one tone instead.
  app.type("6abcdefghijklmnopqrstuvwxZ");
  EXPECT_EQ(app.text(22, 45, 25), "abcdefghijklmnopqrstuvwx<");
  EXPECT_EQ(app.tones(), std::vector<Tone>{Tone::Error});
  app.type("\r");
  EXPECT_EQ(testing::currentFileShown(app), "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_TRUE(app.dir().exists("ABCDEFGHIJKLMNOPQRSTUVWX.PPU"));
}

}  // namespace
}  // namespace maildeck
