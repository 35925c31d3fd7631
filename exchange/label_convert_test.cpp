#include "exchange/label_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "exchange/contact.h"
#include "exchange/text.h"

namespace maildeck {
namespace {

using L = LabelRecord;

// A stored field by the plain rule: the code page 437 form, cut to the width
// or padded with blanks; a cut counts when more than blanks was lost.
struct Expected {
  std::string bytes;
  int cut = 0;
};

// Adds to the text counts it is given instead of resetting them, so one TextStats can collect a
// whole contact. The width counts code page bytes, not UTF-8 bytes: é takes two bytes in the input
// and one in the field.
Expected storedForm(std::string_view utf8, int width, TextStats& text) {
  std::string cp = toCp437(utf8, text);
  Expected e;
  std::string_view kept = cp;
  while (!kept.empty() && kept.back() == ' ') kept.remove_suffix(1);
  // Sixteen letters and two blanks in a field of 17 are no cut: 16 bytes are kept for the test,
  // and the stored form is the letters and one blank.
  if (kept.size() > static_cast<size_t>(width)) e.cut = 1;
  e.bytes = cp.substr(0, static_cast<size_t>(width));
  e.bytes.resize(static_cast<size_t>(width), ' ');
  return e;
}

// Values of every kind a field meets: printable ASCII, blanks at either end,
// control bytes, DEL, 2-, 3- and 4-byte characters, from empty to longer
// than any field.
std::string randomValue(std::mt19937& rng) {
  // The first six pieces must stay printable ASCII, because the plain half of the values draws
  // from those alone.
  static const std::vector<std::string> pieces = {
      "a", "Z", "7", " ", "~", ",", "\"", "\x7f", "\t", "\x01", "\xC3\xA9", "\xE2\x82\xAC",
      "\xF0\x9F\x98\x80", "\xC3\x9F"};
  std::string v;
  size_t n = rng() % 38;
  bool plain = rng() % 2 == 0;  // half the values printable ASCII only
  for (size_t i = 0; i < n; ++i) v += pieces[rng() % (plain ? 6 : pieces.size())];
  return v;
}

TEST(ToLabel, StoresEveryFieldAsItsCodePageFormCutOrPadded) {
  CategoryMap categories{HeaderRecord{}};
  std::mt19937 rng(11);
  // Edge lengths for every width, then random values.
  std::vector<std::string> fixed(3);
  fixed[1] = " ";
  fixed[2] = "x";
  for (auto [ch, n] : {std::pair{'d', 8}, {'n', 12}, {'p', 13}, {'q', 17}, {'s', 32}, {'t', 33}})
    fixed.emplace_back(static_cast<size_t>(n), ch);
  fixed.emplace_back("rrrrrrrrrrrrrrrr  ");  // longer than 17 only by blanks
  fixed.emplace_back("uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu\xC3\xA9");  // 32 characters, 33 bytes
  for (int round = 0; round < 600; ++round) {
    Contact c;
    auto value = [&](size_t k) -> std::string {
      if (round >= static_cast<int>(fixed.size())) return randomValue(rng);
      return fixed.at((static_cast<size_t>(round) + k) % fixed.size());
    };
    c.kind = round % 3 == 2 ? Contact::Kind::FreeStyle : Contact::Kind::Address;
    std::vector<std::pair<FieldSpec, std::string*>> fields;
    if (c.kind == Contact::Kind::FreeStyle) {
      for (int i = 0; i < 5; ++i) fields.push_back({L::textLine(i + 1), &c.lines[i]});
      fields.push_back({L::kTitle, &c.title});
    } else {
      fields.insert(fields.end(), {{L::kFirstName, &c.firstName},
                                   {L::kLastName, &c.lastName},
                                   {L::kCompany, &c.company},
                                   {L::kAddress1, &c.address1},
                                   {L::kAddress2, &c.address2},
                                   {L::kCity, &c.city},
                                   {L::kZipCode, &c.zipCode}});
    }
    // Phone numbers have a rule of their own (PhoneNumbers below); date text
    // a label had is stored by the plain rule.
    fields.insert(fields.end(), {{L::kDate1, &c.date1},
                                 {L::kDate2, &c.date2},
                                 {L::kAssociate, &c.associate},
                                 {L::kComment1, &c.comment1},
                                 {L::kComment2, &c.comment2}});
    for (size_t i = 0; i < fields.size(); ++i) *fields[i].second = value(i);

    ConvertStats stats;
    LabelRecord label = toLabel(c, categories, stats);
    TextStats text;
    int cuts = 0;
    for (auto& [layout, field] : fields) {
      Expected e = storedForm(*field, layout.width, text);
      cuts += e.cut;
      std::string stored(reinterpret_cast<const char*>(label.bytes.data()) + layout.offset,
                         static_cast<size_t>(layout.width));
      ASSERT_EQ(stored, e.bytes) << "round " << round << " offset " << layout.offset << " value \""
                                 << *field << "\"";
    }
    EXPECT_EQ(stats.cut, cuts) << "round " << round;
    EXPECT_EQ(stats.text.transliterated, text.transliterated) << "round " << round;
    EXPECT_EQ(stats.text.replaced, text.replaced) << "round " << round;
  }
}

// The hyphens and the time go only when the whole value has the shape of a date. Anything else
// comes back unchanged, even when it is longer than eight characters, as 1985-3-14 is.
TEST(CompactDate, IsoDatesTakeTheEightCharactersOfADateField) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1985-03-14", "19850314"},
      {"1985-03-14T10:00:00Z", "19850314"},
      {"--03-14", "--0314"},
      {"--03-14T08:00", "--0314"},
      {"19850314T10:00", "19850314"},
      {"19850314", "19850314"},
      {"1985-3-14", "1985-3-14"},
      {"198a-03-14", "198a-03-14"},
      {"--0a-14", "--0a-14"},
      {"14.03.1985", "14.03.1985"},
      {"T", "T"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(compactDate(in), out) << in;
}

// What a phone number becomes, and whether it is told as rewritten or cut.
TEST(ToLabel, PhoneNumbersKeepEveryDigitThatFits) {
  enum Told { Nothing, Rewritten, Cut };
  struct Case {
    const char* given;
    const char* stored;
    Told told;
  } cases[] = {
      {"555-0134", "555-0134", Nothing},
      {"(408)555-0134", "(408)555-0134", Nothing},     // 13: fits as typed
      {"0221 555 0134  ", "0221 555 0134", Nothing},   // longer only by blanks
      {"+1 (408) 555-0134", "+14085550134", Rewritten},
      {"(408) 555-0134", "4085550134", Rewritten},
      {"+49 89 1234567", "+49891234567", Rewritten},
      {"+33 1.23.45.67.89", "+33123456789", Rewritten},
      {"+49 (0)89 / 123 45", "+4908912345", Rewritten},
      {"[0]20 7946-0958", "02079460958", Rewritten},
      {"+33\u00a01\u00a023\u00a045\u00a067\u00a089", "+33123456789", Rewritten},  // no-break spaces
      {"555.013.4567 x12", "5550134567x12", Rewritten},
      {"+44 (0)20 7946 0958", "+440207946095", Cut},     // 14 digits
      {"+1 (415) 555-0100 ext 22", "+14155550100", Cut},  // the extension goes first
      {"+1 415 555 0100 x2233", "+14155550100", Cut},
  };
  CategoryMap categories{HeaderRecord{}};
  for (const Case& k : cases) {
    for (bool second : {false, true}) {
      SCOPED_TRACE(std::string(k.given) + (second ? " in phone 2" : " in phone 1"));
      Contact c;
      (second ? c.phone2 : c.phone1) = k.given;
      ConvertStats stats;
      LabelRecord label = toLabel(c, categories, stats);
      FieldSpec field = second ? L::kPhone2 : L::kPhone1;
      std::string stored = label.get(field);
      EXPECT_EQ(stored.substr(0, stored.find_last_not_of(' ') + 1), k.stored);
      EXPECT_EQ(stats.cut, k.told == Cut ? 1 : 0);
      EXPECT_EQ(stats.rewritten, k.told == Rewritten ? 1 : 0);
      if (k.told == Nothing) {
        EXPECT_TRUE(stats.changes.empty());
      } else {
        ASSERT_EQ(stats.changes.size(), 1u);
        EXPECT_STREQ(stats.changes[0].field, second ? "Phone 2" : "Phone 1");
        EXPECT_EQ(stats.changes[0].given, k.given);
        EXPECT_EQ(stats.changes[0].stored, k.stored);
        EXPECT_EQ(stats.changes[0].cut, k.told == Cut);
      }
    }
  }
}

// A date from an outside form is read; date text of MAILDECK's own (its
// export's Date 1 and X-MAILDECK-DATE1) is kept when it fits.
TEST(ToLabel, DatesFromOutsideAreReadAndTheFieldsOwnTextIsKept) {
  struct Case {
    const char* given;
    bool outside;
    DateOrder order;
    const char* stored;
    int rewritten, cut;
  } cases[] = {
      {"03/04/80", true, DateOrder::MonthFirst, "19800304", 1, 0},
      {"03/04/80", true, DateOrder::DayFirst, "19800403", 1, 0},
      {"03/04/80", false, DateOrder::DayFirst, "03/04/80", 0, 0},
      {"0/0/00", false, DateOrder::MonthFirst, "0/0/00", 0, 0},
      {"0/0/00", true, DateOrder::MonthFirst, "", 1, 0},
      {"12/25/1980", false, DateOrder::MonthFirst, "19801225", 1, 0},
      {"1980-12-25", true, DateOrder::MonthFirst, "19801225", 0, 0},
      {"1604-12-25", true, DateOrder::MonthFirst, "--1225", 1, 0},
      {"Christmas", true, DateOrder::MonthFirst, "Christma", 0, 1},
      {"xmas", true, DateOrder::MonthFirst, "xmas", 0, 0},
  };
  CategoryMap categories{HeaderRecord{}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.given) + (k.outside ? " from outside" : " of its own"));
    Contact c;
    c.date2 = k.given;
    c.dateToRead[1] = k.outside;
    ConvertStats stats;
    LabelRecord label = toLabel(c, categories, stats, k.order);
    std::string stored = label.get(L::kDate2);
    EXPECT_EQ(stored, std::string(k.stored) + std::string(8 - std::strlen(k.stored), ' '));
    EXPECT_EQ(stats.rewritten, k.rewritten);
    EXPECT_EQ(stats.cut, k.cut);
    ASSERT_EQ(stats.changes.size(), static_cast<size_t>(k.rewritten + k.cut));
    if (!stats.changes.empty()) {
      EXPECT_STREQ(stats.changes[0].field, "Date 2");
      EXPECT_EQ(stats.changes[0].given, k.given);
      EXPECT_EQ(stats.changes[0].stored, k.stored);
    }
    EXPECT_EQ(stats.otherOrder, 0);
  }
  // No date day first, yet one month first: counted, for the summary's hint.
  Contact c;
  addDate(c, "12/25/1980", 1);
  addDate(c, "25/12/1980", 2);
  for (DateOrder order : {DateOrder::MonthFirst, DateOrder::DayFirst}) {
    ConvertStats stats;
    toLabel(c, categories, stats, order);
    EXPECT_EQ(stats.otherOrder, 1);
    EXPECT_EQ(stats.rewritten, 1);
    EXPECT_EQ(stats.cut, 1);
  }
}

// A middle name is cut to its initial, and told; an initial with its full
// stop is just the initial.
TEST(ToLabel, AnInitialIsOneLetter) {
  CategoryMap categories{HeaderRecord{}};
  for (auto [given, cut] : {std::pair{"J", false}, {"J.", false}, {"Jakob", true}, {"J.K.", true},
                            {"\u00c9", false}, {"\u00c9mile", true}}) {
    Contact c;
    c.initial = given;
    ConvertStats stats;
    LabelRecord label = toLabel(c, categories, stats);
    TextStats text;
    EXPECT_EQ(label.get(L::kInitial), toCp437(given, text).substr(0, 1)) << given;
    EXPECT_EQ(stats.cut, cut ? 1 : 0) << given;
    if (cut) {
      ASSERT_EQ(stats.changes.size(), 1u);
      EXPECT_EQ(stats.changes[0].stored, fromCp437(label.get(L::kInitial)));
    }
  }
}

// Every value cut is told with its field, what was given and what is kept.
TEST(ToLabel, EachCutIsToldWithItsField) {
  CategoryMap categories{HeaderRecord{}};
  Contact c;
  c.lastName = "Featherstonehaugh-Cholmondeley";
  c.state = "California";
  c.comment2 = "Prefers a call after six in the evening";
  ConvertStats stats;
  toLabel(c, categories, stats);
  ASSERT_EQ(stats.changes.size(), 3u);
  auto expectChange = [](const ValueChange& v, const char* field, const char* given,
                         const char* stored) {
    EXPECT_STREQ(v.field, field);
    EXPECT_EQ(v.given, given);
    EXPECT_EQ(v.stored, stored);
    EXPECT_TRUE(v.cut);
  };
  expectChange(stats.changes[0], "Last Name", "Featherstonehaugh-Cholmondeley",
               "Featherstonehaugh");
  expectChange(stats.changes[1], "State", "California", "CA");
  expectChange(stats.changes[2], "Comment 2", "Prefers a call after six in the evening",
               "Prefers a call after six in th");
}

}  // namespace
}  // namespace maildeck
