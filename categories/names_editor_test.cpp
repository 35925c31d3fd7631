#include "categories/names_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "data/record.h"
#include "testing/entry_helpers.h"
#include "testing/flow_fixture.h"
#include "testing/harness.h"

namespace maildeck::testing {
namespace {

using Cell = Screen::Cell;
using Names = std::array<std::string, 9>;

const std::string kNever(14, '\0');  // a name never saved: zero bytes
std::string padded(std::string_view name) {
  std::string out(name);
  out.resize(14, ' ');
  return out;
}

// Keys from text in which "|" stands for F4 ("Clr to end") and "^" for Up.
std::vector<Key> keysWith(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) {
    if (c == '|') {
      keys.push_back(kF4);
    } else if (c == '^') {
      keys.push_back(kUp);
    } else {
      keys.push_back(Key::character(static_cast<unsigned char>(c)));
    }
  }
  return keys;
}

// The names the tests start from: two never named, the rest typed earlier.
const Names kStart = {padded("Family"), kNever,          padded("Old name"),
                      padded("Four"),   padded("Five"),  padded("Six"),
                      padded("Seven"),  padded("Eight"), padded("Nine")};

// A set whose record 1 holds kStart and, past the names, bytes no one may touch.
class Editor {
 public:
  Editor() {
    HeaderRecord header = f.files.readHeader();
    for (int k = 1; k <= 9; ++k) {
      for (int i = 0; i < 14; ++i) {
        header.setByte(HeaderRecord::categoryName(k).offset + i,
                       static_cast<uint8_t>(kStart[k - 1][i]));
      }
    }
    for (int i = 140; i < 320; ++i) header.setByte(i, static_cast<uint8_t>(i));
    f.files.writeHeader(header);
  }

  Destination run(std::string_view keys) {
    f.terminal.queue(keysWith(keys));
    Destination to = editCategoryNames(f.ctx);
    EXPECT_EQ(f.terminal.pending(), 0u) << "keys left over";
    return to;
  }

  std::string record1() { return f.dir.bytes("DECK.PPU").substr(0, 320); }

  // Record 1 as it must be: the fixed bytes, the nine names, the untouched tail.
  static std::string record1With(const Names& names) {
    std::string out = std::string(12, ' ') + "DD";
    for (const std::string& name : names) out += name;
    for (int i = 140; i < 320; ++i) out += static_cast<char>(i);
    return out;
  }

  FlowFixture f;
};

TEST(NamesEditor, SavedNamesLandInRecordOne) {
  struct Case {
    const char* what;
    std::string_view keys;
    Names stored;
  } cases[] = {
      {"one category; the others keep their bytes, zero bytes too",
       "2Friends\r\r\r",
       {padded("Family"), padded("Friends"), padded("Old name"), padded("Four"), padded("Five"),
        padded("Six"), padded("Seven"), padded("Eight"), padded("Nine")}},
      {"typed in front of the name shown; trailing spaces dropped",
       "3New   |\r\r\r",
       {padded("Family"), kNever, padded("New"), padded("Four"), padded("Five"), padded("Six"),
        padded("Seven"), padded("Eight"), padded("Nine")}},
      {"an emptied name is 14 spaces",
       "1|\r\r\r",
       {padded(""), kNever, padded("Old name"), padded("Four"), padded("Five"), padded("Six"),
        padded("Seven"), padded("Eight"), padded("Nine")}},
      {"a name that fills the field",
       "2ABCDEFGHIJKLMN\r\r\r",
       {padded("Family"), "ABCDEFGHIJKLMN", padded("Old name"), padded("Four"), padded("Five"),
        padded("Six"), padded("Seven"), padded("Eight"), padded("Nine")}},
      {"several single edits, the last one wins",
       "9X\r9|Y\r\r\r",
       {padded("Family"), kNever, padded("Old name"), padded("Four"), padded("Five"), padded("Six"),
        padded("Seven"), padded("Eight"), padded("Y")}},
      {"the whole list, Enter on every name: each one is entered",
       "a\r\r\r\r\r\r\r\r\r\r\r",
       {padded("Family"), padded(""), padded("Old name"), padded("Four"), padded("Five"),
        padded("Six"), padded("Seven"), padded("Eight"), padded("Nine")}},
      {"the whole list with new names",
       "A|Kin\rWork\r|\r\r|Club\r\r\r\r|Last\r\r\r",
       {padded("Kin"), padded("Work"), padded(""), padded("Four"), padded("Club"), padded("Six"),
        padded("Seven"), padded("Eight"), padded("Last")}},
      {"Esc on 5 goes back to 4; the pass then runs through 5 to 9 again",
       "A\r\r\r|4\r5\x1b|D\r|E\r\r\r\r\r\r\r",
       {padded("Family"), padded(""), padded("Old name"), padded("D"), padded("E"), padded("Six"),
        padded("Seven"), padded("Eight"), padded("Nine")}},
      {"Up answers like Esc",
       "A\r\r\r|4\r5^|D\r\r\r\r\r\r\r\r",
       {padded("Family"), padded(""), padded("Old name"), padded("D"), padded("Five"),
        padded("Six"), padded("Seven"), padded("Eight"), padded("Nine")}},
      {"Esc in a single edit keeps the name; DONE's Esc goes on editing",
       "1|Gone\x1b\r\x1b"
       "8|Later\r\rx\r",
       {padded("Family"), kNever, padded("Old name"), padded("Four"), padded("Five"), padded("Six"),
        padded("Seven"), padded("Later"), padded("Nine")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor e;
    EXPECT_EQ(e.run(c.keys), Destination::frontMenu(3));
    EXPECT_EQ(e.record1(), Editor::record1With(c.stored));
    EXPECT_EQ(e.f.tones(), std::vector<Tone>{});
  }
}

TEST(NamesEditor, LeavingWithoutSavingWritesNothing) {
  struct Case {
    const char* what;
    std::string_view keys;
  } cases[] = {
      {"Esc on the intro", "\x1b"},
      {"Esc on the intro after edits", "1|Gone\r3Also\r\x1b"},
      {"Esc on category 1 of the whole list", "A\x1b"},
      {"Esc back to category 1 and Esc again", "A|New\r\x1b\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor e;
    std::string before = e.record1();
    EXPECT_EQ(e.run(c.keys), Destination::frontMenu(3));
    EXPECT_EQ(e.record1(), before);
  }
}

// What a visit left without saving typed is gone: the next visit's save does
// not write it.
TEST(NamesEditor, AVisitLeftWithoutSavingLeavesNoHiddenChange) {
  Editor e;
  e.run("1|Unsaved\r\x1b");
  e.run("3|Kept\r\r\r");
  Names want = kStart;
  want[2] = padded("Kept");
  EXPECT_EQ(e.record1(), Editor::record1With(want));
}

TEST(NamesEditor, IntroAndDoneScreens) {
  Editor e;
  // Marks where the editor must not write.
  Screen& s = e.f.screen();
  e.f.terminal.queue(keysWith("7"));
  // The intro is read from the screen when the editor waits in category 7's field.
  try {
    editCategoryNames(e.f.ctx);
  } catch (const ScriptExhausted&) {
  }
  EXPECT_EQ(s.text(2, 1, 80),
            "    Each label can belong to as many as nine categories" + std::string(25, ' '));
  EXPECT_EQ(s.text(4, 5, 43), "You may now name or change these categories");
  EXPECT_EQ(s.text(6, 5, 60),
            "Press keys 1 thru 9 to select a category to change or" + std::string(7, ' '));
  EXPECT_EQ(s.text(7, 5, 50), "press A to go through the whole list from the top.");
  EXPECT_EQ(s.text(8, 5, 40), "Press Enter when done or Esc to go back ");
  // Key names in Emphasis, the rest in Text, on Background.
  for (auto [row, col, fg] : {std::tuple{6, 15, 7},
                              {6, 16, 15},
                              {6, 17, 15},
                              {6, 18, 7},
                              {6, 22, 7},
                              {6, 23, 15},
                              {7, 11, 15},
                              {8, 11, 15},
                              {8, 16, 15},
                              {8, 17, 7},
                              {8, 30, 15},
                              {8, 34, 7}}) {
    EXPECT_EQ(s.cell(row, col).fg, fg) << row << "," << col;
    EXPECT_EQ(s.cell(row, col).bg, 1) << row << "," << col;
  }
  // The category box is below, category 7 being edited in its place.
  EXPECT_EQ(s.text(22, 1, 19), "   7 Seven         ");
  EXPECT_EQ(s.row(), 22);
  EXPECT_EQ(s.col(), 6);
  EXPECT_TRUE(s.cursorVisible());

  Editor d;
  d.f.terminal.queue(keysWith("\r"));
  try {
    editCategoryNames(d.f.ctx);
  } catch (const ScriptExhausted&) {
  }
  Screen& t = d.f.screen();
  EXPECT_EQ(t.text(2, 5, 60), std::string(60, ' '));
  EXPECT_EQ(t.text(4, 5, 50), "                      DONE                        ");
  EXPECT_EQ(t.text(6, 5, 30), "Press Enter to save categories");
  EXPECT_EQ(t.text(7, 5, 31), "or Press Esc to do more editing");
  EXPECT_EQ(t.text(8, 5, 40), std::string(40, ' '));
  EXPECT_EQ(t.cell(6, 11).fg, 15);
  EXPECT_EQ(t.cell(6, 17).fg, 7);
  EXPECT_EQ(t.cell(7, 14).fg, 15);
  EXPECT_EQ(t.cell(7, 18).fg, 7);
}

// A name with a byte above 126 would be blanked at the set's next opening, so
// the editor takes ASCII only: other letters sound the error tone and stay out.
TEST(NamesEditor, NamesTakeOnlyAsciiCharacters) {
  Editor e;
  // "Caf" and é (130), then " 1~2" with the tilde ignored as in every field,
  // Ä (142) and ß (225), then Enter, Enter, Enter.
  EXPECT_EQ(e.run("2Caf\x82 1~2\x8e\xe1\r\r\r"), Destination::frontMenu(3));
  EXPECT_EQ(e.f.tones(), (std::vector<Tone>{Tone::Error, Tone::Error, Tone::Error}));
  Names want = kStart;
  want[1] = padded("Caf 12");
  EXPECT_EQ(e.record1(), Editor::record1With(want));
  e.f.reopen();
  EXPECT_EQ(e.f.files.readHeader().get(HeaderRecord::categoryName(2)), padded("Caf 12"));
}

TEST(NamesEditor, EscShowsTheStoredNameOverWhatWasTyped) {
  Editor e;
  e.f.terminal.queue(keysWith("3Typed\x1b"));
  try {
    editCategoryNames(e.f.ctx);
  } catch (const ScriptExhausted&) {
  }
  EXPECT_EQ(e.f.text(18, 1, 19), "   3 Old name      ");
  // A never-named category shows blank whether typed into or not.
  e.f.terminal.queue(keysWith("2Typed\x1b"));
  try {
    editCategoryNames(e.f.ctx);
  } catch (const ScriptExhausted&) {
  }
  EXPECT_EQ(e.f.text(17, 6, 14), kNever);
}

TEST(NamesEditor, OtherKeysShowTheSameScreenAgainWithoutATone) {
  Editor e;
  std::vector<Key> keys = keysWith("0Z");
  keys.push_back(kF1);
  keys.push_back(kDown);
  for (Key k : keysWith("\r")) keys.push_back(k);
  keys.push_back(kF1);
  for (Key k : keysWith("q\r")) keys.push_back(k);
  e.f.terminal.queue(keys);
  EXPECT_EQ(editCategoryNames(e.f.ctx), Destination::frontMenu(3));
  EXPECT_EQ(e.f.tones(), std::vector<Tone>{});
  EXPECT_EQ(e.record1(), Editor::record1With(kStart));
}

// From the front menu: the names are saved and the category box of label entry
// shows them; a second visit starts from what was saved.
TEST(NamesEditor, IsItemFiveAndItsNamesReachLabelEntryAndReview) {
  TestApp app;
  app.start();
  app.type("5");
  EXPECT_EQ(app.text(2, 5, 21), "Each label can belong");
  app.type("1Family\r4Club\r\r");
  EXPECT_EQ(app.text(4, 27, 4), "DONE");
  app.type("\r");
  ASSERT_TRUE(onFrontMenu(app)) << app.dump();
  EXPECT_EQ(highlightedItem(app), 3);

  app.type("2" + AddressInput{}.fieldKeys());
  EXPECT_EQ(app.text(16, 1, 19), "   1 Family        ") << app.dump();
  EXPECT_EQ(app.text(19, 1, 19), "   4 Club          ");

  // Filed, the label is shown on the review screen under the same names.
  app.type("14\rS");
  ASSERT_TRUE(onFrontMenu(app)) << app.dump();
  app.type("3");
  EXPECT_EQ(app.text(16, 1, 21), "   1 Family         \xFB") << app.dump();
  EXPECT_EQ(app.text(19, 1, 21), "   4 Club           \xFB");
  EXPECT_EQ(app.text(17, 1, 21), "   2 " + kNever + "  ");
}

}  // namespace
}  // namespace maildeck::testing
