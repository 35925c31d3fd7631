/*
 * Checks that toLabel puts each contact field at its place in the label record, and that
 * compactDate shortens ISO dates. The expected bytes come from a second, simpler routine,
 * storedForm, so every listed field is compared byte for byte while the cut and conversion counts
 * are compared as sums over the whole contact. The first rounds rotate fixed values of edge
 * lengths through the fields, and the later ones draw random values from a fixed seed, so that a
 * failing round can be repeated.
 */
#include "exchange/label_convert.h"

#include <gtest/gtest.h>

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
      // There are 11 fixed values, and a contact has 13 or 14 fields, so each of the first 11
      // rounds uses all of them. Round 3, field 9 takes value 12 % 11 = 1, the single blank.
      if (round >= static_cast<int>(fixed.size())) return randomValue(rng);
      return fixed.at((static_cast<size_t>(round) + k) % fixed.size());
    };
    c.kind = round % 3 == 2 ? Contact::Kind::FreeStyle : Contact::Kind::Address;
    // Each layout is paired with a pointer into c, so the same list first fills the contact and
    // then tells where to look in the label.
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
    fields.insert(fields.end(), {{L::kPhone1, &c.phone1},
                                 {L::kPhone2, &c.phone2},
                                 {L::kDate1, &c.date1},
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
      // Stops at the first wrong field and names it, so the sums below are compared only when all
      // the bytes agree.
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

}  // namespace
}  // namespace maildeck
