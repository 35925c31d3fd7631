#include "review/search.h"

#include <gtest/gtest.h>

#include "testing/review_helpers.h"
#include "platform/cp437.h"
#include "screen/toolkit.h"

namespace maildeck::testing {
namespace {

TEST(RecordMatches, ComparesTheFieldsBytesInUpperCase) {
  LabelRecord address = addressLabel("Blacksmith", "Smithy");
  address.set(LabelRecord::kState, "NY");
  address.set(LabelRecord::kZipCode, "12345-6789");
  address.set(LabelRecord::kPhone2, "555-0199");
  LabelRecord free = freeStyleLabel("NOTE", "first");
  free.set(LabelRecord::textLine(4), "   needle at the end of line 4X");
  struct Case {
    const char* name;
    const LabelRecord& label;
    char letter;
    std::string_view text;  // upper case, as the search keeps it
    bool matches;
  };
  const Case cases[] = {
      {"a name in the middle", address, 'N', "SMI", true},
      {"the first name is never searched", address, 'N', "SMITHY", false},
      {"one state letter in the first place", address, 'S', "N", true},
      {"one state letter in the second place", address, 'S', "Y", true},
      {"two state letters match the whole field", address, 'S', "NY", true},
      {"two state letters in the other order", address, 'S', "YN", false},
      {"a text longer than the field", address, 'S', "NYC", false},
      {"four zip digits anywhere", address, 'Z', "6789", true},
      {"four zip digits across the dash", address, 'Z', "45-6", true},
      {"the second of two fields", address, 'P', "0199", true},
      {"trailing blanks of the field count", address, 'N', "SMITH ", true},
      {"a line search over an address label", address, 'L', "RINGFIELD", true},
      {"a line search never joins two lines", address, 'L', "SPRINGF", false},
      {"a line search within one line only", free, 'L', "4X", true},
      {"the text lines seen as an address field", free, 'F', "FIRST", false},
      {"lower case stored text", free, 'L', "NEEDLE", true},
      {"the title from the label record", free, 'T', "NOT", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SearchField* field = searchFieldOf(c.letter);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(recordMatches(c.label.bytes.data(), *field, c.text), c.matches);
  }
}

// Every byte against every one-character text: a byte matches its capital
// (a-z and the accented letters of code page 437) and nothing else.
TEST(RecordMatches, EveryByteMatchesItsCapital) {
  const SearchField& line = *searchFieldOf('L');
  LabelRecord r = LabelRecord::blank();
  for (int b = 0; b < 256; ++b) {
    r.set(LabelRecord::textLine(3), std::string(9, '#') + static_cast<char>(b));
    const int capital = cp437Upper(static_cast<uint8_t>(b));
    for (int t = 0; t < 256; ++t) {
      if (cp437Upper(static_cast<uint8_t>(t)) != t) continue;  // the search text is in capitals
      const char text[] = {static_cast<char>(t)};
      bool expected = t == capital || t == '#' || t == ' ';
      ASSERT_EQ(recordMatches(r.bytes.data(), line, std::string_view(text, 1)), expected)
          << "byte " << b << ", text " << t;
    }
  }
}

// "núñez" as typed finds the name however its letters were stored: in capitals
// (an imported NÚÑEZ is stored NUÑEZ, code page 437 having no Ú), as typed, with
// the capital Ñ, or with ù, which like ú has only the plain capital.
TEST(RecordMatches, AccentedLettersCompareWithoutRegardToCase) {
  const std::string text = cp437UpperCase("n\xa3\xa4" "ez");
  EXPECT_EQ(text, "NU\xa5" "EZ");
  const SearchField& name = *searchFieldOf('N');
  for (std::string stored : {"NU\xa5" "EZ", "N\xa3\xa4" "ez", "Jim N\xa3\xa5" "EZ", "n\x97\xa4" "ez"}) {
    LabelRecord r = addressLabel(stored);
    EXPECT_TRUE(recordMatches(r.bytes.data(), name, text)) << stored;
  }
  // N is not Ñ, and Ü is a capital of its own.
  for (std::string stored : {"NUNEZ", "N\x81\xa4" "EZ", "NU\xa4" "E"}) {
    LabelRecord r = addressLabel(stored);
    EXPECT_FALSE(recordMatches(r.bytes.data(), name, text)) << stored;
  }
}

// Three address labels: Smith, Jones, Blacksmith at positions 2 to 4.
class SearchTest : public ReviewTest {
 protected:
  SearchTest() {
    add(addressLabel("Smith", "Ann"));
    add(addressLabel("Jones", "Bob"));
    add(addressLabel("Blacksmith", "Cy"));
  }
  std::string nameShown() { return rtrim(f.text(5, 28, 32)); }
};

TEST_F(SearchTest, ANameSearchShowsMatchAndTheFoundLabel) {
  f.state.currentPosition = RecordNumber(3);
  EXPECT_EQ(run("SNsmi\r"), std::nullopt);
  EXPECT_EQ(nameShown(), "Ann Smith");
  EXPECT_EQ(labelNumber(), 1);
  EXPECT_EQ(highlightedCommand(), Command::Continue);
  EXPECT_EQ(f.state.search.matchPosition, 2);
  EXPECT_EQ(f.text(25, 25, 3), "   ");
  EXPECT_EQ(f.text(25, 28, 8), " Colors ");
  EXPECT_DOUBLE_EQ(f.clock.slept(), 0.5);
}

TEST_F(SearchTest, ContinueFindsTheNextMatchThenSaysNoMore) {
  EXPECT_EQ(run("SNsmi\rC"), std::nullopt);
  EXPECT_EQ(nameShown(), "Cy Blacksmith");
  EXPECT_EQ(f.state.search.matchPosition, 4);
  // No further match: the message, and the label shown before stays.
  EXPECT_EQ(run("C", 'G'), std::nullopt);
  EXPECT_EQ(f.text(23, 25, 29), "No match found...strike a key");
  ReviewSet t;
  t.add(addressLabel("Smith", "Ann"));
  t.add(addressLabel("Blacksmith", "Cy"));
  EXPECT_EQ(t.run("SNsmi\rCCx"), std::nullopt);
  EXPECT_EQ(rtrim(t.f.text(5, 28, 32)), "Cy Blacksmith");
  EXPECT_EQ(t.labelNumber(), 2);
  // The failed Continue moved past the last match; the next starts after it.
  EXPECT_EQ(t.f.state.search.matchPosition, 4);
}

TEST(Search, NoMatchShowsTheLabelOnShowBefore) {
  ReviewSet t;
  t.add(addressLabel("Smith", "Ann"));
  t.add(addressLabel("Jones", "Bob"));
  t.f.state.currentPosition = RecordNumber(3);
  EXPECT_EQ(t.run("SNzzz\r"), std::nullopt);
  EXPECT_EQ(t.f.text(23, 25, 29), "No match found...strike a key");
  ReviewSet u;
  u.add(addressLabel("Smith", "Ann"));
  u.add(addressLabel("Jones", "Bob"));
  u.f.state.currentPosition = RecordNumber(3);
  EXPECT_EQ(u.run("SNzzz\rx"), std::nullopt);
  EXPECT_EQ(u.f.text(23, 25, 29), charRun(' ', 29));
  EXPECT_EQ(rtrim(u.f.text(5, 28, 32)), "Bob Jones");
  EXPECT_EQ(u.labelNumber(), 2);
  EXPECT_EQ(u.highlightedCommand(), Command::Next);
}

TEST_F(SearchTest, ContinueAfterOtherCommandsGoesOnAfterTheLastMatch) {
  // Found at label 1; Next twice shows label 3; Continue still finds label 3
  // as the match after label 1, not the one after the label on show.
  EXPECT_EQ(run("SNsmi\rNNC"), std::nullopt);
  EXPECT_EQ(nameShown(), "Cy Blacksmith");
  EXPECT_EQ(f.state.search.matchPosition, 4);
}

TEST_F(SearchTest, ContinueWithNoSearchOpensTheFieldMenu) {
  EXPECT_EQ(run("C"), std::nullopt);
  EXPECT_EQ(f.text(15, 9, 12), "Select field");
  EXPECT_EQ(f.text(2, 8, 14), "   Name       ");
  EXPECT_EQ(f.screen().cell(2, 8).bg, f.state.scheme.text());
}

TEST_F(SearchTest, ACancelledSearchLeavesNothingToContinue) {
  EXPECT_EQ(run("SZ\rQC"), std::nullopt);
  EXPECT_EQ(f.state.search.letter, 0);
  EXPECT_EQ(f.text(15, 9, 12), "Select field");
}

TEST_F(SearchTest, DeletedLabelsAreNeverFound) {
  LabelRecord smith = f.files.readLabel(RecordNumber(2));
  smith.set(LabelRecord::kDeleteMark, "D");
  f.files.writeLabel(RecordNumber(2), smith);
  EXPECT_EQ(run("SNsmith\r"), std::nullopt);
  EXPECT_EQ(nameShown(), "Cy Blacksmith");
}

TEST_F(SearchTest, ALineSearchFindsAddressFields) {
  LabelRecord jones = f.files.readLabel(RecordNumber(3));
  jones.set(LabelRecord::kCity, "Shelbyville");  // line 5 from its third letter
  f.files.writeLabel(RecordNumber(3), jones);
  EXPECT_EQ(run("SLelbyv\r"), std::nullopt);
  EXPECT_EQ(nameShown(), "Bob Jones");
}

TEST(Search, ATitleSearchFindsANameGivenByRename) {
  ReviewSet t;
  t.add(freeStyleLabel("FIRST", "one"));
  t.add(freeStyleLabel("SECOND", "two"));
  t.f.state.currentPosition = RecordNumber(3);
  EXPECT_EQ(t.run("RZeta\rNStzet\r"), std::nullopt);
  EXPECT_EQ(t.title(), pad("Zeta", 12));
  EXPECT_EQ(t.labelNumber(), 2);
  EXPECT_EQ(t.f.text(5, 28, 3), "two");
}

// The menu's keys, each script ending on a search for "smi" or in the menu.
TEST(Search, FieldMenuKeys) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int highlighted;  // in the menu, when the script ends there; else 0
    std::string shown;
  };
  auto text = [](std::string_view s) { return keysOf(s); };
  auto join = [](std::initializer_list<std::vector<Key>> parts) {
    std::vector<Key> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const Case cases[] = {
      {"End highlights Quit", join({text("S"), {kEnd}}), 14, ""},
      {"Up from Name highlights Quit", join({text("S"), {kUp}}), 14, ""},
      {"Down from Quit highlights Name", join({text("S"), {kEnd, kDown}}), 2, ""},
      {"Home highlights Name", join({text("S"), {kDown, kDown, kHome}}), 2, ""},
      {"another key draws the menu afresh", join({text("S"), {kDown, kDown}, text("x")}), 2, ""},
      {"Enter on Firm searches the company", join({text("S"), {kDown, kEnter}, text("acme\r")}), 0,
       "Cy Smith"},
      {"Enter on Address searches both lines",
       join({text("S"), {kDown, kDown, kEnter}, text("suite\r")}), 0, "Bob Jones"},
      {"a letter searches its field wherever the highlight is",
       join({text("S"), {kEnd}, text("Fbest\r")}), 0, "Ann Jones"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewSet t;
    LabelRecord a = addressLabel("Jones", "Ann");
    a.set(LabelRecord::kCompany, "Best Buy");
    LabelRecord b = addressLabel("Jones", "Bob");
    b.set(LabelRecord::kAddress2, "Suite 9");
    LabelRecord cy = addressLabel("Smith", "Cy");
    cy.set(LabelRecord::kCompany, "ACME");
    t.add(a);
    t.add(b);
    t.add(cy);
    t.f.terminal.queue(c.keys);
    EXPECT_EQ(t.run(), std::nullopt);
    if (c.highlighted != 0) {
      EXPECT_EQ(t.f.screenState.searchFieldHighlight, c.highlighted);
      EXPECT_EQ(t.f.screen().cell(c.highlighted, 8).bg, t.f.state.scheme.text());
      EXPECT_EQ(t.f.text(15, 9, 12), "Select field");
    } else {
      EXPECT_EQ(rtrim(t.f.text(5, 28, 32)), c.shown);
    }
  }
}

TEST_F(SearchTest, QuitAndEscLeaveTheMenuForTheCommandBar) {
  for (const std::vector<Key>& keys : std::vector<std::vector<Key>>{
           keysOf("Sq"), {Key::character('S'), kEsc}, {Key::character('S'), kEnd, kEnter}}) {
    ReviewSet t;
    t.addNumbered(1);
    t.f.terminal.queue(keys);
    EXPECT_EQ(t.run(), std::nullopt);
    EXPECT_EQ(t.f.text(15, 8, 12), "Categories\xC4\xC4");
    EXPECT_EQ(t.f.text(2, 7, 15), "    Next       ");
    EXPECT_EQ(t.highlightedCommand(), Command::Next);
  }
}

TEST_F(SearchTest, AnEmptyTextGoesBackToTheMenu) {
  // Two-field search: only the caption is erased.
  EXPECT_EQ(run("SAab\x1b"), std::nullopt);
  EXPECT_EQ(f.text(21, 28, 16), charRun(' ', 16));
  EXPECT_EQ(f.text(21, 45, 2), "ab");
  EXPECT_EQ(f.screenState.searchFieldHighlight, 2);
  ReviewSet t;
  t.addNumbered(1);
  EXPECT_EQ(t.run("SNab\x1b"), std::nullopt);
  EXPECT_EQ(t.f.text(21, 28, 50), charRun(' ', 50));
}

TEST_F(SearchTest, EveryNewSearchStartsWithAnEmptyField) {
  // The text of the search before stays on row 21 after a match.
  EXPECT_EQ(run("SNsmi\rSN"), std::nullopt);
  EXPECT_EQ(f.text(21, 45, 32), charRun(' ', 32));
  ReviewSet t;
  t.add(addressLabel("Smith", "Ann"));
  t.add(addressLabel("Jones", "Bob"));
  EXPECT_EQ(t.run("SNsmi\rSNjon\r"), std::nullopt);
  EXPECT_EQ(rtrim(t.f.text(5, 28, 32)), "Bob Jones");
  EXPECT_EQ(t.f.state.search.text, "JON");
  // A wide field's text does not show beside a narrow field, and after Esc in
  // a two-field search the text left standing is not taken up either.
  ReviewSet u;
  u.add(addressLabel("Smith", "Ann"));
  EXPECT_EQ(u.run("SAab\x1b" "Aelm road\rSS"), std::nullopt);
  EXPECT_EQ(u.f.text(21, 45, 32), charRun(' ', 32));
  EXPECT_EQ(u.f.state.search.text, "ELM ROAD");
}

TEST(Search, NunezTypedFindsTheNameInCapitals) {
  ReviewSet t;
  t.add(addressLabel("Nunez", "Ana"));
  t.add(addressLabel("NU\xa5" "EZ", "Jos\x82"));  // an imported NÚÑEZ: code page 437 has no Ú
  EXPECT_EQ(t.run("SNn\xa3\xa4" "ez\r"), std::nullopt);  // núñez
  EXPECT_EQ(t.f.state.search.text, "NU\xa5" "EZ");
  EXPECT_EQ(t.labelNumber(), 2);
}

TEST_F(SearchTest, TheCaptionIsInTheEmphasisColour) {
  EXPECT_EQ(run("SN"), std::nullopt);
  EXPECT_EQ(f.text(21, 28, 16), "String to find: ");
  EXPECT_EQ(f.screen().cell(21, 28).fg, f.state.scheme.emphasis());
}

// Index entries pointing below 1 end the walk; those past the end of the
// label file are stepped over.
TEST(Search, BadIndexEntries) {
  struct Case {
    const char* name;
    int16_t entry;  // written at index position 3
    bool found;     // the Smith at position 4
  };
  const Case cases[] = {
      {"zero ends the walk", 0, false},
      {"a negative number ends the walk", -3, false},
      {"past the end is stepped over", 999, true},
      {"the header is stepped over", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewSet t;
    t.add(addressLabel("Jones"));
    t.add(addressLabel("Brown"));
    t.add(addressLabel("Smith"));
    IndexRecord entry = t.f.files.readIndex(RecordNumber(3));
    entry.setInt16(IndexRecord::kRecordNumberOffset, c.entry);
    t.f.files.writeIndex(RecordNumber(3), entry);
    t.f.state.labelCount = t.f.files.labelRecordCount();
    t.f.state.indexCount = t.f.files.indexRecordCount();
    int p = findMatch(t.f.ctx, *searchFieldOf('N'), "SMITH", 1, false);
    EXPECT_EQ(p, c.found ? 4 : 0);
  }
}

TEST_F(SearchTest, TwoFieldSearchesCountTheLabelNumberAlong) {
  f.state.labelCount = f.files.labelRecordCount();
  f.state.indexCount = f.files.indexRecordCount();
  f.screen().locate(3, 41);
  f.screen().print("XXXXX");
  EXPECT_EQ(findMatch(f.ctx, *searchFieldOf('N'), "NOWHERE", 1, false), 0);
  EXPECT_EQ(f.text(3, 41, 5), "XXXXX");
  EXPECT_EQ(findMatch(f.ctx, *searchFieldOf('A'), "NOWHERE", 1, true), 0);
  EXPECT_EQ(f.text(3, 41, 5), " 3  X");  // four blanks, then the last live label's number
}

TEST_F(SearchTest, AWalkStartingPastTheEndFindsNothing) {
  f.state.labelCount = f.files.labelRecordCount();
  f.state.indexCount = f.files.indexRecordCount();
  EXPECT_EQ(findMatch(f.ctx, *searchFieldOf('N'), "SMITH", 5, false), 0);
  EXPECT_EQ(findMatch(f.ctx, *searchFieldOf('N'), "SMITH", 3, false), 4);
}

}  // namespace
}  // namespace maildeck::testing
