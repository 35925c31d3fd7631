/*
 * Checks the CSV and vCard writers on stored label records: bytes are set in a LabelRecord,
 * fromLabel makes a Contact of them, and a writer puts it into a string. For CSV, a small parser
 * takes the row apart and each cell is compared with text and quoting worked out again from the
 * record's bytes, which lets random records be tested too. Cards are compared with lines written
 * out by hand. Each row or card comes from a new writer, so it is the first one and carries the
 * set's category names.
 */
#include "exchange/writers.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "testing/exchange_helpers.h"
#include "exchange/label_convert.h"
#include "exchange/text.h"

namespace maildeck {
namespace {

using L = LabelRecord;

// Quoting is kept beside the value because it is tested for itself: Acme and "Acme" have the same
// value, but only one of them is the right output.
struct Cell {
  std::string value;
  bool quoted = false;
};

// The cells of one CSV row ending in CR LF (RFC 4180 quoting).
std::vector<Cell> cellsOf(std::string_view row) {
  // Not a fatal check, since those need a function that returns void.
  EXPECT_TRUE(row.ends_with("\r\n"));
  row.remove_suffix(2);
  std::vector<Cell> cells(1);
  size_t i = 0;
  while (i <= row.size()) {
    Cell& c = cells.back();
    // A quote opens a quoted cell only as its first character. Inside, commas and line breaks are
    // plain text: "Acme, Inc." is one cell.
    if (i < row.size() && row[i] == '"') {
      c.quoted = true;
      ++i;
      while (i < row.size()) {
        // The pair is looked for before the single quote; the other way round, the first quote of
        // a pair would end the cell. So "The ""Best"" Co" gives The "Best" Co.
        if (row[i] == '"' && i + 1 < row.size() && row[i + 1] == '"') {
          c.value += '"';
          i += 2;
        } else if (row[i] == '"') {
          ++i;
          break;
        } else {
          c.value += row[i++];
        }
      }
    } else {
      while (i < row.size() && row[i] != ',') c.value += row[i++];
    }
    if (i >= row.size()) break;
    // After a closing quote only a comma may follow, so a quote that was not doubled shows up
    // here. The cell after the comma is added before it is read, which gives a row ending in a
    // comma its empty last cell.
    EXPECT_EQ(row[i], ',') << row;
    ++i;
    cells.emplace_back();
  }
  return cells;
}

// The stored bytes of a field as a CSV cell holds them: the blanks and zero
// bytes after it left out (and before it, but for the title), each byte as
// its glyph, a zero byte as a blank.
std::string expectedText(const LabelRecord& label, FieldSpec f, bool dropLeading) {
  std::string_view bytes(reinterpret_cast<const char*>(label.bytes.data()) + f.offset,
                         static_cast<size_t>(f.width));
  // Trimming works on the stored bytes, before they become glyphs, so that zero bytes count as
  // blanks. A byte FF at the end is neither and stays. A zero byte inside is left to the
  // conversion: "1\0Main" gives "1 Main".
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (!bytes.empty() && blank(bytes.back())) bytes.remove_suffix(1);
  while (dropLeading && !bytes.empty() && blank(bytes.front())) bytes.remove_prefix(1);
  return fromCp437(bytes);
}

// What a cell must be for a field: guarded against formulas with an
// apostrophe, quoted when it holds a separator or quote or starts blank.
void expectFieldCell(const Cell& cell, const LabelRecord& label, FieldSpec f, bool dropLeading,
                     const std::string& where) {
  std::string_view bytes(reinterpret_cast<const char*>(label.bytes.data()) + f.offset,
                         static_cast<size_t>(f.width));
  std::string text = expectedText(label, f, dropLeading);
  size_t lead = 0;
  while (dropLeading && lead < bytes.size() && (bytes[lead] == ' ' || bytes[lead] == '\0')) ++lead;
  // The lead is judged by the first stored byte that is kept. A field without text has none, and
  // `lead` may then be the field's whole width, so a letter that asks for no guard or quotes takes
  // its place.
  char first = text.empty() ? 'x' : bytes[lead];
  bool guard = first == '=' || first == '+' || first == '-' || first == '@';
  // A guarded value is quoted even without a separator: +1 555 0100 becomes "'+1 555 0100". A
  // blank or zero byte can come first only where leading ones are kept, as in the title. Blanks at
  // the end need no test, for expectedText has removed them.
  bool quote = guard || first == ' ' || first == '\0' ||
               text.find_first_of(",\";") != std::string::npos;
  EXPECT_EQ(cell.value, (guard ? "'" : "") + text) << where;
  EXPECT_EQ(cell.quoted, quote) << where;
}

// The lines the label prints with, as the block cell holds them.
std::string expectedBlock(const LabelRecord& label) {
  std::vector<std::string> lines;
  if (label.labelKind() != L::kAddressKind) {
    // A free-style label keeps its empty lines up to the last one with text, so a label with only
    // a second line "B" gives a line break and then B. An address label leaves empty lines out
    // altogether.
    for (int i = 1; i <= 5; ++i) lines.push_back(expectedText(label, L::textLine(i), false));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
  } else {
    auto line = [&](std::vector<FieldSpec> fields, bool initialDot) {
      std::string out;
      for (size_t i = 0; i < fields.size(); ++i) {
        std::string part = expectedText(label, fields[i], true);
        if (part.empty()) continue;
        // The full stop goes by the place in the list, not by what was written before, so the
        // initial gets it without a first name too: "Ann" and "Q" give "Ann Q.", "Q" alone gives
        // "Q.". The city line has the state in that place and passes false.
        out += (out.empty() ? "" : " ") + part + (initialDot && i == 1 ? "." : "");
      }
      if (!out.empty()) lines.push_back(out);
    };
    line({L::kFirstName, L::kInitial, L::kLastName}, true);
    line({L::kCompany}, false);
    line({L::kAddress1}, false);
    line({L::kAddress2}, false);
    line({L::kCity, L::kState, L::kZipCode}, false);
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
  return out;
}

// These are the names fromLabel gives a label's categories, with "Category 6" and so on for the
// unnamed ones at the end; the writer gets the stored names instead, where those are blank. The
// names hold a comma, quotes, a formula lead and a two-byte letter, so the category cells meet the
// quoting rules as well.
const std::vector<std::string> kNames = {"Friends", "Work, \"old\"", "=Sum", "", "Zoë",
                                         "Category 6", "Category 7", "Category 8", "Category 9"};

// The set's names as stored: blank where a category has none.
const std::array<std::string, 9> kStoredNames = {"Friends", "Work, \"old\"", "=Sum", "", "Zoë"};

// The row the CSV writer writes for the contact a stored label holds, as the
// first row of a file.
std::string rowOf(const LabelRecord& label) {
  Contact c = fromLabel(label, kNames);
  std::string bytes;
  testing::StringSink sink(bytes);
  CsvWriter writer(sink, kStoredNames);
  writer.write(c);
  // One row is far shorter than the 64 KB at which the writer hands text over by itself, so
  // nothing would reach the sink without this.
  writer.finish();
  sink.commit();
  // The header has no line break of its own, so the first CR LF ends it. The row may hold more of
  // them inside quoted cells and is therefore taken whole.
  size_t header = bytes.find("\r\n");
  return header == std::string::npos ? "" : bytes.substr(header + 2);
}

void expectRow(const LabelRecord& label, const std::string& where) {
  std::vector<Cell> cells = cellsOf(rowOf(label));
  // Fatal, because cells up to index 21 are read below. Cells 0 and 1 are kind and title, 2 to 17
  // the sixteen fields, 18 to 20 the categories, their numbers and the set's names, and 21 the
  // address block.
  ASSERT_EQ(cells.size(), 22u) << where;
  bool address = label.labelKind() == L::kAddressKind;
  EXPECT_EQ(cells[0].value, address ? "address" : "free-style") << where;
  expectFieldCell(cells[1], label, L::kTitle, false, where + " title");
  const FieldSpec fields[] = {L::kFirstName, L::kInitial,  L::kLastName,  L::kCompany,
                              L::kAddress1,  L::kAddress2, L::kCity,      L::kState,
                              L::kZipCode,   L::kPhone1,   L::kPhone2,    L::kDate1,
                              L::kDate2,     L::kAssociate, L::kComment1, L::kComment2};
  for (size_t i = 0; i < 16; ++i) {
    std::string at = where + " field " + std::to_string(i);
    // The first nine fields are the name and address. A free-style row leaves them empty and
    // unquoted, whatever bytes the record holds at their places.
    if (i < 9 && !address) {
      EXPECT_EQ(cells[2 + i].value, "") << at;
      EXPECT_FALSE(cells[2 + i].quoted) << at;
    } else {
      expectFieldCell(cells[2 + i], label, fields[i], true, at);
    }
  }
  std::string categories;
  for (int k = 0; k < 9; ++k) {
    if (label.bytes[L::kCategoryFlags.offset + k] != 'T') continue;
    // The fourth name is empty but still gets its separator after another name: flags 1 and 4 give
    // "Friends;" here and "1 4" in the numbers cell.
    categories += (categories.empty() ? "" : ";") + kNames[k];
  }
  // Of the names only "=Sum" begins with a formula lead, so the guard is due when category 3 is
  // the first one set.
  EXPECT_EQ(cells[18].value, (categories.starts_with("=") ? "'" : "") + categories) << where;
  std::string numbers;
  for (int k = 0; k < 9; ++k) {
    if (label.bytes[L::kCategoryFlags.offset + k] == 'T')
      numbers += (numbers.empty() ? "" : " ") + std::to_string(k + 1);
  }
  EXPECT_EQ(cells[19].value, numbers) << where;
  // The same for each label, since it comes from the set and not from the flags. Blank names are
  // left out and the others keep their numbers, hence the step from 3 to 5. The lines begin with a
  // digit, so "=Sum" needs no guard here.
  EXPECT_EQ(cells[20].value, "1 Friends\r\n2 Work, \"old\"\r\n3 =Sum\r\n5 Zoë") << where;
  std::string block = expectedBlock(label);
  bool guard = !block.empty() && std::string_view("=+-@").find(block[0]) != std::string::npos;
  EXPECT_EQ(cells[21].value, (guard ? "'" : "") + block) << where;
  // A block of two or more lines is quoted for its line breaks alone; a single line only for what
  // it holds.
  bool quote = guard || block.starts_with(" ") || block.ends_with(" ") ||
               block.find_first_of(",\";\r\n\t") != std::string::npos;
  EXPECT_EQ(cells[21].quoted, quote) << where << " block";
}

TEST(CsvRow, StoredBytesBecomeCellsAsTheyShow) {
  struct Case {
    const char* what;
    FieldSpec field;
    std::string bytes;
  } cases[] = {
      {"plain", L::kCompany, "Acme Widgets"},
      {"a comma is quoted", L::kCompany, "Acme, Inc."},
      {"quotes doubled", L::kCompany, "The \"Best\" Co"},
      {"formula guarded", L::kPhone1, "+1 555 0100"},
      {"guard and comma", L::kComment1, "=SUM(A1,B1)"},
      {"blanks before are dropped", L::kCity, "   Cork"},
      {"zero bytes after are dropped", L::kCity, std::string("Cork\0\0", 6)},
      {"glyph bytes", L::kLastName, "M\x81ller \x01\x7F\xFF"},
      {"zero byte inside is a blank", L::kAddress1, std::string("1\0Main", 6)},
      {"full width", L::kAddress2, std::string(32, 'W')},
      {"full width with a quote at the end", L::kAddress2, std::string(31, 'W') + "\""},
      {"a title with blanks before", L::kTitle, "  SMITH"},
      {"a title starting with a zero byte", L::kTitle, std::string("\0AB", 3)},
      {"semicolon", L::kAssociate, "Jo; Al"},
  };
  for (const Case& c : cases) {
    LabelRecord label;
    label.set(L::kLabelKind, "A");
    label.set(L::kFirstName, "Mary");
    label.set(L::kLastName, "Smith");
    // Set after the fixed fields, so a case for the last name replaces "Smith".
    label.set(c.field, c.bytes);
    label.set(L::kCategoryFlags, "TTF      ");
    expectRow(label, c.what);
  }
}

// Each label sets little more than the fields of its case, so that one reason for quoting, or
// none, is at work in the block at a time. "Ann Q." stays bare, while "=Cork" is guarded in both
// the city cell and the block.
TEST(CsvRow, TheBlockIsQuotedOnlyWhenItMustBe) {
  struct Case {
    const char* what;
    bool address;
    std::vector<std::pair<FieldSpec, std::string>> fields;
  } cases[] = {
      {"no lines", true, {}},
      {"no free-style lines", false, {}},
      {"one plain line", true, {{L::kCompany, "Acme"}}},
      {"name with the initial", true, {{L::kFirstName, "Ann"}, {L::kInitial, "Q"}}},
      {"one line with a comma", true, {{L::kCompany, "Acme, Inc."}}},
      {"one line with a semicolon", true, {{L::kCity, "Cork; Cobh"}}},
      {"one line with a quote", true, {{L::kLastName, "O\"Neil"}}},
      {"one line with a formula lead", true, {{L::kCity, "=Cork"}}},
      {"a formula lead and a quote", true, {{L::kCompany, "@\"x\""}}},
      {"two lines", true, {{L::kCompany, "Acme"}, {L::kCity, "Cork"}}},
      {"a glyph line", true, {{L::kCompany, "\x81\x01\xFF"}}},
      {"a free-style line with blanks before", false, {{L::textLine(1), "  indented"}}},
      {"a free-style line with zero bytes before", false,
       {{L::textLine(1), std::string("\0\0X", 3)}}},
      {"a free-style line with a formula lead", false, {{L::textLine(1), "-5 degrees"}}},
      {"only the second free-style line", false, {{L::textLine(2), "B"}}},
  };
  for (const Case& c : cases) {
    LabelRecord label;
    label.set(L::kLabelKind, c.address ? "A" : "L");
    for (const auto& [field, bytes] : c.fields) label.set(field, bytes);
    expectRow(label, c.what);
  }
}

TEST(CsvRow, RandomRecordsOfEveryKindOfByte) {
  // Bytes that each take another branch: plain, blank, zero, separators,
  // quote, formula leads, control glyphs, house, upper half.
  constexpr char kBytes[] = "aZ9 \0,\";=+-@'\x01\x1F\x7F\x81\xE1\xFF.";
  // The length is given because the bytes include a zero, at which the string would otherwise end;
  // the one taken off is the literal's own closing zero.
  const std::string alphabet(kBytes, sizeof kBytes - 1);
  // A fixed seed gives the same records on each run, so the number in a failure message is enough
  // to find the record again.
  std::mt19937 rng(11);
  for (int n = 0; n < 400; ++n) {
    LabelRecord label;
    for (size_t i = 0; i < label.bytes.size(); ++i) {
      label.bytes[i] = static_cast<uint8_t>(alphabet[rng() % alphabet.size()]);
    }
    // Fields that end early, as most do.
    for (int i = 0; i < 40; ++i) label.bytes[rng() % label.bytes.size()] = ' ';
    // Kind and flags are set after the random fill, which would otherwise leave bytes there that
    // mean nothing. Every third record is free-style, the others are addresses.
    label.set(L::kLabelKind, n % 3 ? "A" : "L");
    std::string flags;
    for (int k = 0; k < 9; ++k) flags += "TF "[rng() % 3];
    label.set(L::kCategoryFlags, flags);
    expectRow(label, "record " + std::to_string(n));
  }
}

std::string cardOf(const Contact& c) {
  std::string bytes;
  testing::StringSink sink(bytes);
  // All nine names are blank here, so each card ends with an X-MAILDECK-CATEGORY-NAMES line
  // without a value.
  VcardWriter writer(sink, {});
  writer.write(c);
  writer.finish();
  sink.commit();
  return bytes;
}

// A card's content lines with their folds undone; each physical line is
// checked to be at most 75 bytes and never to begin inside a UTF-8 sequence.
std::vector<std::string> unfoldedLines(std::string_view card) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < card.size()) {
    size_t end = card.find("\r\n", at);
    EXPECT_NE(end, std::string_view::npos);
    std::string_view physical = card.substr(at, end - at);
    EXPECT_LE(physical.size(), 75u) << physical;
    // A fold adds one blank, and only that one is taken off; a blank of the value right after the
    // fold stays. The limit of 75 counts the fold's blank too, which leaves 74 bytes for the text.
    if (physical.starts_with(" ")) {
      EXPECT_FALSE(lines.empty());
      EXPECT_TRUE(physical.size() == 1 || (static_cast<uint8_t>(physical[1]) & 0xC0) != 0x80)
          << physical;
      lines.back() += physical.substr(1);
    } else {
      lines.emplace_back(physical);
    }
    at = end + 2;
  }
  return lines;
}

TEST(VcardCard, LongLinesAreFoldedAndEscaped) {
  LabelRecord label;
  label.set(L::kLabelKind, "A");
  label.set(L::kFirstName, "Siobh\xA0n");  // á
  // The literal is in two parts because "e" is a hex digit and would be read as part of the escape
  // before it.
  label.set(L::kLastName, "Nu\xA4" "ez, Jr.");  // ñ
  label.set(L::kCompany, std::string(32, '\x82'));  // é, two bytes each
  // The semicolon, the comma and both backslashes each get a backslash in the card, so these 32
  // bytes become 36.
  label.set(L::kAddress1, "Flat 3; Block \\B\\, Harbour Way 1");
  label.set(L::kAddress2, std::string(32, '\x81'));
  label.set(L::kCity, "K\x94ln");
  label.set(L::kState, "NY");
  label.set(L::kZipCode, "10001-2345");
  label.set(L::kComment1, "Met at the fair, with a comma");
  // The NOTE line has 37 bytes before the first of these and 127 in all. Byte 75 lies inside the
  // thirteenth glyph, so the fold moves back to 73, after twelve whole ones; the other 54 bytes go
  // on the next line.
  label.set(L::kComment2, std::string(30, '\x01'));  // ☺, three bytes each
  label.set(L::kCategoryFlags, "TT       ");
  label.set(L::kDeleteMark, " ");
  // Only fromLabel gets these names, so CATEGORIES is filled while the line for the set's names
  // stays empty. The comma between two categories is bare, but a semicolon inside a name is
  // escaped.
  Contact c = fromLabel(label, {"Friends", "A;B", "", "", "", "", "", "", ""});
  std::vector<std::string> lines = unfoldedLines(cardOf(c));
  std::string e = "é", u = "ü", smile = "☺";
  auto times = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  std::vector<std::string> expected = {
      "BEGIN:VCARD",
      "VERSION:3.0",
      "X-MAILDECK-KIND:address",
      "N:Nuñez\\, Jr.;Siobhán;;;",
      "FN:Siobhán Nuñez\\, Jr.",
      "ORG:" + times(e, 32),
      "ADR;TYPE=POSTAL:;;Flat 3\\; Block \\\\B\\\\\\, Harbour Way 1\\n" + times(u, 32) +
          ";Köln;NY;10001-2345;",
      "NOTE:Met at the fair\\, with a comma\\n" + times(smile, 30),
      "CATEGORIES:Friends,A\\;B",
      "X-MAILDECK-CATEGORY-NUMBERS:1 2",
      "X-MAILDECK-CATEGORY-NAMES:",
      "END:VCARD",
  };
  // The whole list is compared, so a line for an empty field, such as a phone or a date, would
  // fail as well.
  EXPECT_EQ(lines, expected);
}

// The cards of stored labels whose fields take the less common ways: the
// name of a free-style card, its lines with their gaps and leading blanks, a
// card named by its company, dates as dates or as text, the second comment
// alone.
TEST(VcardCard, WhatEachKindOfStoredLabelBecomes) {
  struct Case {
    const char* what;
    const char* kind;
    std::vector<std::pair<FieldSpec, std::string>> fields;
    std::string body;  // between VERSION and END
  } cases[] = {
      {"a free-style title only", "L", {{L::kTitle, "NOTES"}},
       "N:;;;;\r\nFN:NOTES\r\nX-MAILDECK-TITLE:NOTES\r\n"},
      {"free-style lines with gaps and leading blanks", "L",
       {{L::kTitle, "T"}, {L::textLine(2), "   Second"}, {L::textLine(4), "Fourth; with, marks\\"}},
       "N:;;;;\r\nFN:Second\r\nX-MAILDECK-TITLE:T\r\n"
       "LABEL:\\n   Second\\n\\nFourth\\; with\\, marks\\\\\r\n"},
      {"a free-style line of zero bytes is no line", "L",
       {{L::kTitle, "Z"}, {L::textLine(1), std::string(3, '\0')}},
       "N:;;;;\r\nFN:Z\r\nX-MAILDECK-TITLE:Z\r\n"},
      {"a company only", "A", {{L::kCompany, "Acme, Inc."}},
       "X-MAILDECK-KIND:address\r\nN:;;;;\r\nFN:Acme\\, Inc.\r\nORG:Acme\\, Inc.\r\n"},
      {"leading blanks kept", "A", {{L::kFirstName, "  Ann"}, {L::kCity, " Cork"}},
       "X-MAILDECK-KIND:address\r\nN:;  Ann;;;\r\nFN:  Ann\r\nADR;TYPE=POSTAL:;;; Cork;;;\r\n"},
      {"dates as dates", "A", {{L::kInitial, "Q"}, {L::kDate1, "19850314"}, {L::kDate2, "--0314"}},
       "X-MAILDECK-KIND:address\r\nN:;;Q;;\r\nFN:Q.\r\nBDAY:19850314\r\nX-ANNIVERSARY:--0314\r\n"},
      {"dates as text", "A", {{L::kDate1, "March 14"}, {L::kDate2, "1985031\x81"}},
       "X-MAILDECK-KIND:address\r\nN:;;;;\r\nFN:\r\nX-MAILDECK-DATE1:March 14\r\nX-MAILDECK-DATE2:1985031ü\r\n"},
      {"the second comment alone", "A", {{L::kComment2, "later"}},
       "X-MAILDECK-KIND:address\r\nN:;;;;\r\nFN:\r\nNOTE:\\nlater\r\n"},
  };
  for (const Case& c : cases) {
    LabelRecord label;
    label.set(L::kLabelKind, c.kind);
    for (const auto& [field, bytes] : c.fields) label.set(field, bytes);
    // No category is set, so neither CATEGORIES nor the numbers line may appear in the card.
    label.set(L::kCategoryFlags, "         ");
    // Compared byte for byte, line ends included; the lines are all short enough not to be folded.
    EXPECT_EQ(cardOf(fromLabel(label, kNames)), "BEGIN:VCARD\r\nVERSION:3.0\r\n" + c.body +
                                                    "X-MAILDECK-CATEGORY-NAMES:\r\nEND:VCARD\r\n")
        << c.what;
  }
}

}  // namespace
}  // namespace maildeck
