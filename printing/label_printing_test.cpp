/*
 * Checks, line by line, what labels and alignment patterns look like on paper for the different
 * label stocks. Sample records are built once at the top, together with the body lines expected
 * from some of them. The tests select a stock on a fake context, print through a real LinePrinter,
 * and compare what the fake printer received with complete expected output, blank lines included.
 * Settings, the stock and queued keys have to be in place before the print call, since printing
 * reads them as it runs. Output gathers in the fixture, so a test that prints several labels
 * compares them as one list.
 */
#include "printing/label_printing.h"

#include <gtest/gtest.h>

#include "printing/line_printer.h"
#include "testing/printing_helpers.h"
#include "printing/stocks.h"
#include "testing/flow_fixture.h"

namespace maildeck {
namespace {

using testing::AddressFields;
using testing::addressLabel;
using testing::FlowFixture;
using testing::freeStyleLabel;
using testing::pad;
using Lines = std::vector<std::string>;

const std::string kSp9(9, ' ');
const std::string kEnvelopeMargin(30, ' ');

// No company, no second address line, a lower-case initial and a postal code
// with letters.
LabelRecord mary() {
  // The titles of these address records are laid out by hand: eight columns of last name, three of
  // first name, one for the initial, as in "SMITH   " + "MAR" + "J". They are plain data here, so
  // a changed name needs its title changed too if the two are to agree.
  return addressLabel(AddressFields{.title = "SMITH   MARJ",
                                    .first = "Mary",
                                    .initial = "j",
                                    .last = "Smith",
                                    .address1 = "12 Oak St",
                                    .city = "Springfield",
                                    .state = "il",
                                    .zip = "62704 ab",
                                    .phone1 = "555-0101"});
}

// Every field filled: a 12-letter first name, an initial, a 17-letter last name.
LabelRecord christabella() {
  // The name is sized to the limit: 12 + 1 + 2 ("Q.") + 1 + 17 = 33 characters, one more than a
  // 32-character cell holds. Without the full stop it is exactly 32. Shortening either name would
  // take the point out of the side-by-side test.
  return addressLabel(AddressFields{.title = "FEATHERSCHRQ",
                                    .first = "Christabella",
                                    .initial = "q",
                                    .last = "Featherstonehaugh",
                                    .company = "Acme Widgets",
                                    .address1 = "1 Main St",
                                    .address2 = "Suite 4",
                                    .city = "Boston",
                                    .state = "ma",
                                    .zip = "02101",
                                    .phone1 = "617 555 0199",
                                    .phone2 = "617 555 0100"});
}

// A blank initial, and a company that starts with a space (left out).
LabelRecord ann() {
  return addressLabel(AddressFields{.title = "LEE     ANN ",
                                    .first = "Ann",
                                    .last = "Lee",
                                    .company = " hidden co",
                                    .address1 = "9 Elm Rd",
                                    .address2 = "Flat 2",
                                    .city = "York",
                                    .state = "NY",
                                    .zip = "10001"});
}

// José Núñez as code page 437 bytes, with accented letters in every field the
// forms upper-case, and in the title and postal code, which print as stored.
LabelRecord jose() {
  // Some literals are split because a hex escape takes in all hex digits that follow it: "\xa4EZ"
  // would read the E as part of the number. "S\x94hne" needs no split, as h is not a hex digit.
  return addressLabel(AddressFields{.title = "N\xa3\xa4" "EZ   JOS",
                                    .first = "Jos\x82",
                                    .initial = "\xa0",
                                    .last = "N\xa3\xa4" "ez",
                                    .company = "Caf\x82 M\x81ller & S\x94hne",
                                    .address1 = "Stra\xe1" "e 5",
                                    .address2 = "\x86sgatan \x91",
                                    .city = "K\x94ln",
                                    .state = "\x84\x87",
                                    .zip = "\x82" "1234",
                                    .phone1 = "\xa4"});
}

LabelRecord notes() {
  // The blank second and fourth lines and the leading spaces of the third are deliberate: free
  // lines keep their place and indent, whereas empty address fields are closed up.
  return freeStyleLabel("NOTES", {"Line one", "", "  third line", "", "last line"});
}

// Control bytes in fields, as a damaged file holds them.
LabelRecord damaged() {
  LabelRecord r = mary();
  // The tab should come out as a space, giving "AL X".
  r.set(LabelRecord::kFirstName, "Al\tx");
  // Offset 3 of "12 Oak St" is the O, so the zero byte there turns the line into "12  AK ST" with
  // two spaces. The text after the zero must still print.
  r.setByte(LabelRecord::kAddress1.offset + 3, 0);
  return r;
}

// Without a company or second address line the city moves up to third place, and three empty lines
// make up the six. The initial and state are stored in lower case and print as capitals, while
// "62704 ab" stays as stored. The last name is padded to 17 and the postal code to 10, so these
// lines end in spaces.
const Lines kMaryBody{"MARY J. " + pad("SMITH", 17),
                      pad("12 OAK ST", 32),
                      "SPRINGFIELD IL " + pad("62704 ab", 10),
                      "",
                      "",
                      ""};
// JOSÉ A. NUÑEZ / CAFÉ MÜLLER & SÖHNE / STRAßE 5 / ÅSGATAN Æ / KÖLN ÄÇ é1234:
// letters the code page has a capital for take it, the others (á, ú) the plain
// capital, ß has none; the postal code keeps its case.
const Lines kJoseBody{"JOS\x90 A. " + pad("NU\xa5" "EZ", 17),
                      pad("CAF\x90 M\x9aLLER & S\x99HNE", 32),
                      pad("STRA\xe1" "E 5", 32),
                      pad("\x8fSGATAN \x92", 32),
                      "K\x99LN \x8e\x80 " + pad("\x82" "1234", 10),
                      ""};
// A blank free line is 32 spaces, but the closing line is truly empty. The difference matters to
// withMargin, which indents the first kind and not the second.
const Lines kNotesBody{pad("Line one", 32), pad("", 32),          pad("  third line", 32),
                       pad("", 32),         pad("last line", 32), ""};

// Gives the body expected on a stock with a margin. Empty lines stay empty, because the printed
// form puts no margin on the closing lines.
Lines withMargin(const Lines& body, const std::string& margin) {
  Lines out;
  for (const std::string& line : body) out.push_back(line.empty() ? line : margin + line);
  return out;
}

struct StockCase {
  // Also becomes the last part of the test's name, so it must be unique among the cases and hold
  // nothing but ASCII letters and digits, as GoogleTest requires.
  const char* name;
  int stock;
  LabelRecord label;
  // The entire output, trailing empty lines included, so a case also fails when the label has the
  // wrong height and would push the next one out of line.
  Lines expected;
};

// A case by its name in test listings and failure messages, not as the bytes
// of its label.
void PrintTo(const StockCase& c, std::ostream* out) { *out << c.name; }

class PrintOneLabelTest : public ::testing::TestWithParam<StockCase> {};

TEST_P(PrintOneLabelTest, PrintsTheLinesOfTheStock) {
  const StockCase& c = GetParam();
  FlowFixture f;
  SettingsRecord settings;
  settings.set(SettingsRecord::returnAddressLine(1), "Acme Mail Room");
  settings.set(SettingsRecord::returnAddressLine(2), "PO Box 7");
  settings.set(SettingsRecord::returnAddressLine(4), "Gotham 99999");
  f.files.writeSettings(settings);
  selectStock(f.state, c.stock);
  // Queued for all stocks to keep the test uniform; the key has to be waiting before the call,
  // because the envelope question is asked inside it.
  f.type("x");  // loads the envelope
  LinePrinter out(f.ctx);
  EXPECT_EQ(printOneLabel(f.ctx, out, c.label), PrintResult::Printed);
  EXPECT_EQ(f.printer.lines(), c.expected);
}

// Heights to keep when adding cases: a Rolodex card is 1 index line, 6 body lines, 2 phone lines
// and 4 empty ones, 13 in all. A shipping label is 4 return address lines, 4 empty, 6 body lines
// and 4 empty, 18 in all. A free-style Rolodex card still has both phone lines, with blank
// numbers.
INSTANTIATE_TEST_SUITE_P(
    Stocks, PrintOneLabelTest,
    ::testing::Values(
        StockCase{"OneAcrossNoCompany", stock::kOneAcross, mary(), kMaryBody},
        StockCase{"OneAcrossLongestName",
                  stock::kOneAcross,
                  christabella(),
                  {"CHRISTABELLA Q. FEATHERSTONEHAUGH", pad("ACME WIDGETS", 32),
                   pad("1 MAIN ST", 32), pad("SUITE 4", 32), "BOSTON MA " + pad("02101", 10), ""}},
        StockCase{"OneAcrossBlankInitial",
                  stock::kOneAcross,
                  ann(),
                  {"ANN " + pad("LEE", 17), pad("9 ELM RD", 32), pad("FLAT 2", 32),
                   "YORK NY " + pad("10001", 10), "", ""}},
        StockCase{"OneAcrossFreeStyle", stock::kOneAcross, notes(), kNotesBody},
        StockCase{"OneAcrossControlBytes",
                  stock::kOneAcross,
                  damaged(),
                  {"AL X J. " + pad("SMITH", 17), pad("12  AK ST", 32),
                   "SPRINGFIELD IL " + pad("62704 ab", 10), "", "", ""}},
        StockCase{
            "RolodexAddress",
            stock::kRolodex,
            mary(),
            {"SMITH   MARJ", "  MARY J. " + pad("SMITH", 17), "  " + pad("12 OAK ST", 32),
             "  SPRINGFIELD IL " + pad("62704 ab", 10), "", "", "",
             "  Phone 1: " + pad("555-0101", 13), "  Phone 2: " + pad("", 13), "", "", "", ""}},
        StockCase{"RolodexFreeStyle",
                  stock::kRolodex,
                  notes(),
                  {pad("NOTES", 12), "  " + pad("Line one", 32), "  " + pad("", 32),
                   "  " + pad("  third line", 32), "  " + pad("", 32), "  " + pad("last line", 32),
                   "", "  Phone 1: " + pad("", 13), "  Phone 2: " + pad("", 13), "", "", "", ""}},
        StockCase{"OneAcrossAccented", stock::kOneAcross, jose(), kJoseBody},
        StockCase{"RolodexAccented",
                  stock::kRolodex,
                  jose(),
                  [] {
                    // The index line has no margin and prints the title as stored, padded to 12
                    // columns; the lines below it are indented by two.
                    Lines card{pad("N\xa3\xa4" "EZ   JOS", 12)};
                    for (const std::string& l : withMargin(kJoseBody, "  ")) card.push_back(l);
                    card.push_back("  Phone 1: " + pad("\xa4", 13));
                    card.push_back("  Phone 2: " + pad("", 13));
                    // Nine lines so far (1 + 6 + 2); resize adds four empty ones to reach the
                    // card's 13.
                    card.resize(13);
                    return card;
                  }()},
        StockCase{"EnvelopeAccented", stock::kEnvelopes, jose(),
                  withMargin(kJoseBody, kEnvelopeMargin)},
        StockCase{"ShippingAccented",
                  stock::kShipping,
                  jose(),
                  [] {
                    // The return address keeps its lower-case letters, unlike the address fields
                    // of the label below it.
                    Lines label{pad("Acme Mail Room", 32), pad("PO Box 7", 32), pad("", 32),
                                pad("Gotham 99999", 32), "", "", "", ""};
                    for (const std::string& l : kJoseBody) label.push_back(l);
                    label.resize(18);
                    return label;
                  }()},
        StockCase{"Envelope", stock::kEnvelopes, mary(), withMargin(kMaryBody, kEnvelopeMargin)},
        StockCase{"EnvelopeFreeStyle", stock::kEnvelopes, notes(),
                  withMargin(kNotesBody, kEnvelopeMargin)},
        StockCase{
            "Shipping",
            stock::kShipping,
            mary(),
            {pad("Acme Mail Room", 32), pad("PO Box 7", 32), pad("", 32), pad("Gotham 99999", 32),
             "", "", "", "", "MARY J. " + pad("SMITH", 17), pad("12 OAK ST", 32),
             "SPRINGFIELD IL " + pad("62704 ab", 10), "", "", "", "", "", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrintOneLabel, EscAtTheEnvelopePromptPrintsNothing) {
  FlowFixture f;
  selectStock(f.state, stock::kEnvelopes);
  f.type("\x1b");
  LinePrinter out(f.ctx);
  EXPECT_EQ(printOneLabel(f.ctx, out, mary()), PrintResult::Cancelled);
  EXPECT_TRUE(f.printer.lines().empty());
  // The question can still be read after the call, which shows that the Esc was given to the
  // envelope prompt.
  EXPECT_EQ(f.text(23, 30, 27), "Load envelope; strike a key");
}

// Continuous stock stays aligned only if the line count does not depend on the label, so full,
// sparse, free-style and blank records are run against the four stocks printOneLabel handles. Two
// Across is not among them, as it has its own printing calls.
TEST(PrintOneLabel, EveryStockKeepsItsHeightWhateverTheLabelHolds) {
  for (const LabelRecord& label : {mary(), christabella(), ann(), notes(), LabelRecord{}}) {
    for (auto [st, height] : {std::pair{stock::kOneAcross, 6},
                              {stock::kRolodex, 13},
                              {stock::kEnvelopes, 6},
                              {stock::kShipping, 18}}) {
      // A new fixture for each combination, so the line count starts from zero.
      FlowFixture f;
      selectStock(f.state, st);
      f.type("x");
      LinePrinter out(f.ctx);
      printOneLabel(f.ctx, out, label);
      EXPECT_EQ(static_cast<int>(f.printer.lines().size()), height) << "stock " << st;
      for (const std::string& line : f.printer.lines()) {
        EXPECT_LE(line.size(), 75u);
        // Plain char may be signed; without the cast a code page byte from 0x80 up would count as
        // negative and fail the check.
        for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 32);
      }
    }
  }
}

// The name with its full stop is tried against the 32-character cell: Christabella's has 33
// characters and loses it, Mary's has 13 and keeps it. Rows of a Two Across run differ, since they
// drop the full stop even from a short name.
TEST(PrintSideBySide, DropsTheFullStopOnlyWhenTheNameWouldNotFit) {
  FlowFixture f;
  LinePrinter out(f.ctx);
  printSideBySide(out, christabella());
  printSideBySide(out, mary());
  printSideBySide(out, notes());
  auto twice = [](const std::string& cell) { return "  " + pad(cell, 32) + kSp9 + pad(cell, 32); };
  Lines expected{twice("CHRISTABELLA Q FEATHERSTONEHAUGH"),
                 twice("ACME WIDGETS"),
                 twice("1 MAIN ST"),
                 twice("SUITE 4"),
                 twice("BOSTON MA 02101"),
                 "",
                 twice("MARY J. SMITH"),
                 twice("12 OAK ST"),
                 twice("SPRINGFIELD IL 62704 ab"),
                 "",
                 "",
                 "",
                 twice("Line one"),
                 twice(""),
                 twice("  third line"),
                 twice(""),
                 twice("last line"),
                 ""};
  EXPECT_EQ(f.printer.lines(), expected);
}

TEST(TwoAcross, PairsLabelsAndPrintsAnOddOneAloneInTheOneColumnForm) {
  FlowFixture f;
  LinePrinter out(f.ctx);
  TwoAcrossRun run;
  // The first label of a pair is held and nothing reaches the printer until its partner arrives.
  addToTwoAcross(out, run, notes());
  EXPECT_TRUE(f.printer.lines().empty());
  addToTwoAcross(out, run, mary());
  addToTwoAcross(out, run, christabella());
  // Still the six lines of the first row: the third label is being held.
  EXPECT_EQ(f.printer.lines().size(), 6u);
  finishTwoAcross(out, run);
  // Back to zero, so a label added to this run afterwards would start a new pair.
  EXPECT_EQ(run.placed, 0);
  auto row = [](const std::string& left, const std::string& right) {
    return "  " + pad(left, 32) + kSp9 + pad(right, 32);
  };
  // The left cells keep the blank free lines while the right cells close up Mary's empty fields.
  // The label left over has the two-space margin but no cell width to fit, so its name keeps the
  // full stop and all 33 characters.
  Lines expected{row("Line one", "MARY J SMITH"),
                 row("", "12 OAK ST"),
                 row("  third line", "SPRINGFIELD IL 62704 ab"),
                 row("", ""),
                 row("last line", ""),
                 "",
                 "  CHRISTABELLA Q. FEATHERSTONEHAUGH",
                 "  " + pad("ACME WIDGETS", 32),
                 "  " + pad("1 MAIN ST", 32),
                 "  " + pad("SUITE 4", 32),
                 "  BOSTON MA " + pad("02101", 10),
                 ""};
  EXPECT_EQ(f.printer.lines(), expected);
  // 2 + 32 + 9 + 32 = 75, exactly kMaxPrintedLine. A wider gap or cell would have its right end
  // cut off by printableLine.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(f.printer.lines()[i].size(), 75u);
}

TEST(TwoAcross, AccentedLettersPrintInCapitalsInRowsAndSideBySide) {
  FlowFixture f;
  LinePrinter out(f.ctx);
  TwoAcrossRun run;
  addToTwoAcross(out, run, jose());
  addToTwoAcross(out, run, mary());
  printSideBySide(out, jose());
  auto row = [](const std::string& left, const std::string& right) {
    return "  " + pad(left, 32) + kSp9 + pad(right, 32);
  };
  // These cells serve both forms below; the name is written out again for the side-by-side lines
  // because there it fits with its full stop.
  const std::string name = "JOS\x90 A NU\xa5" "EZ", company = "CAF\x90 M\x9aLLER & S\x99HNE",
                    street = "STRA\xe1" "E 5", second = "\x8fSGATAN \x92",
                    city = "K\x99LN \x8e\x80 \x82" "1234";
  Lines expected{row(name, "MARY J SMITH"),
                 row(company, "12 OAK ST"),
                 row(street, "SPRINGFIELD IL 62704 ab"),
                 row(second, ""),
                 row(city, ""),
                 "",
                 row("JOS\x90 A. NU\xa5" "EZ", "JOS\x90 A. NU\xa5" "EZ"),
                 row(company, company),
                 row(street, street),
                 row(second, second),
                 row(city, city),
                 ""};
  EXPECT_EQ(f.printer.lines(), expected);
}

TEST(TwoAcross, CellsLeaveOutFieldsStartingWithAnyLowCode) {
  LabelRecord label = christabella();
  label.setByte(LabelRecord::kCompany.offset, 0);  // never filled
  label.set(LabelRecord::kAddress2, " Suite 4");
  std::array<std::string, 5> cells = twoAcrossCells(label);
  EXPECT_EQ(cells[0], "CHRISTABELLA Q FEATHERSTONEHAUGH");
  // Both the company and the second address line drop out, so the city moves from the fifth cell
  // to the third and the last two cells are blank.
  EXPECT_EQ(cells[1], pad("1 MAIN ST", 32));
  EXPECT_EQ(cells[2], pad("BOSTON MA 02101", 32));
  EXPECT_EQ(cells[3], pad("", 32));
  EXPECT_EQ(cells[4], pad("", 32));
  // The one-column form leaves out only a field starting with a space; the
  // zero byte goes to the printer as a space.
  EXPECT_EQ(printableLine(labelBodyLines(label, "")[1]), pad(" CME WIDGETS", 32));
}

TEST(TestPatterns, EachStockLinesUpWithItsOwnPattern) {
  auto pattern = [](const std::string& margin) {
    Lines lines;
    for (int n = 1; n <= 5; ++n) {
      lines.push_back(margin + "Address line " + std::to_string(n) + " .................");
    }
    lines.push_back("");
    return lines;
  };
  struct Case {
    int stock;
    Lines expected;
  };
  // Twelve characters, the same width as the title it stands in for on a real card.
  Lines rolodex{"Index line.."};
  for (const std::string& l : pattern("  ")) rolodex.push_back(l);
  rolodex.resize(13);
  // With one return address line set, the other three still print as 32 spaces, so the pattern
  // begins on the ninth line, where a label's body does.
  Lines shipping{pad("Sender", 32), pad("", 32), pad("", 32), pad("", 32), "", "", "", ""};
  for (const std::string& l : pattern("")) shipping.push_back(l);
  shipping.resize(18);
  for (const Case& c :
       {Case{stock::kOneAcross, pattern("")}, Case{stock::kTwoAcross, pattern("  ")},
        Case{stock::kRolodex, rolodex}, Case{stock::kEnvelopes, pattern(kEnvelopeMargin)},
        Case{stock::kShipping, shipping}}) {
    FlowFixture f;
    SettingsRecord settings;
    settings.set(SettingsRecord::returnAddressLine(1), "Sender");
    f.files.writeSettings(settings);
    selectStock(f.state, c.stock);
    // No key is queued for any stock, Envelopes included: unlike printOneLabel, the alignment
    // print is expected to go out without one.
    LinePrinter out(f.ctx);
    printStockTest(f.ctx, out);
    EXPECT_EQ(f.printer.lines(), c.expected) << "stock " << c.stock;
  }
}

}  // namespace
}  // namespace maildeck
