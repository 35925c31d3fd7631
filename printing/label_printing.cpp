/*
 * Turns label records into the lines each stock needs and hands them to a LabelPrinter as print
 * units. Each unit carries the text twice: laid out whole with margins and filling lines for a
 * line printer, and as separate labels without them for a page. Most labels also come in two
 * versions, with code page 437 capitals and as typed, made by the same functions with a different
 * Capitals. Two Across runs keep state between calls: addToTwoAcross holds every odd label until
 * its partner comes, and finishTwoAcross must follow to print one left over.
 */
#include "printing/label_printing.h"

#include "printing/return_address.h"
#include "printing/stocks.h"
#include "screen/toolkit.h"
#include "platform/cp437.h"

namespace maildeck {

namespace {

// Width in characters of one cell of the two-column forms.
constexpr size_t kCell = 32;
// A body has at most five lines of text, so filling it to six leaves at least one empty line
// before the next label.
constexpr int kBodyLines = 6;

// How the forms put the name and address into capitals: the line printer's
// code page 437 capitals, or none, for the same lines as typed, from which a
// page makes capitals of its own (code page 437 has no Ë, a page has).
using Capitals = std::string (*)(std::string_view);
std::string asTyped(std::string_view text) { return std::string(text); }

std::string field(const LabelRecord& label, FieldSpec f) { return label.get(f); }
// Keeps trailing spaces. upperTrimmed drops them, for fields that have more text after them on the
// same line.
std::string upperField(const LabelRecord& label, FieldSpec f, Capitals caps) {
  return caps(label.get(f));
}
std::string upperTrimmed(const LabelRecord& label, FieldSpec f, Capitals caps) {
  return caps(rtrim(label.get(f)));
}
// The byte is unsigned, so accented letters of code page 437 (128 and up) compare as greater than
// a space. As a signed char they would be negative and count as blank.
uint8_t firstByte(const LabelRecord& label, FieldSpec f) { return label.byteAt(f.offset); }

// The one-column forms leave out a field that starts with a space; the cells of
// a Two Across run also one that starts with any lower code.
bool blankInColumn(const LabelRecord& label, FieldSpec f) { return firstByte(label, f) == ' '; }
// A field starting with a zero byte shows the difference: it is left out here but printed by the
// one-column forms.
bool blankInCell(const LabelRecord& label, FieldSpec f) { return firstByte(label, f) <= ' '; }
bool hasInitial(const LabelRecord& label) { return firstByte(label, LabelRecord::kInitial) > ' '; }

bool isAddress(const LabelRecord& label) { return label.labelKind() == LabelRecord::kAddressKind; }

// First name, one space, the initial followed by `afterInitial`, last name.
std::string nameLine(const LabelRecord& label, std::string_view afterInitial, Capitals caps) {
  // With ". " after the initial this gives "JANE Q. DOE", with " " it gives "JANE Q DOE", and with
  // no initial "JANE DOE".
  std::string s = upperTrimmed(label, LabelRecord::kFirstName, caps) + " ";
  if (hasInitial(label)) {
    s += upperField(label, LabelRecord::kInitial, caps);
    s += afterInitial;
  }
  return s + upperField(label, LabelRecord::kLastName, caps);
}

std::string cityLine(const LabelRecord& label, Capitals caps) {
  return upperTrimmed(label, LabelRecord::kCity, caps) + " " +
         upperField(label, LabelRecord::kState, caps) + " " + field(label, LabelRecord::kZipCode);
}

std::string padded(std::string s, size_t width = kCell) {
  // resize works both ways: short text is filled with spaces and text longer than width loses its
  // end.
  s.resize(width, ' ');
  return s;
}

// The one-column address lines with their content: name, company and second
// address line when not empty, first address line, city line.
std::vector<std::string> addressLines(const LabelRecord& label, std::string name, Capitals caps) {
  // Left-out lines close up, so the city line follows directly on the last address line. The first
  // address line is printed even when blank.
  std::vector<std::string> lines{std::move(name)};
  if (!blankInColumn(label, LabelRecord::kCompany)) {
    lines.push_back(upperField(label, LabelRecord::kCompany, caps));
  }
  lines.push_back(upperField(label, LabelRecord::kAddress1, caps));
  if (!blankInColumn(label, LabelRecord::kAddress2)) {
    lines.push_back(upperField(label, LabelRecord::kAddress2, caps));
  }
  lines.push_back(cityLine(label, caps));
  return lines;
}

// Gives all five lines, blank ones included, and leaves their case alone; that is why no Capitals
// is passed.
std::vector<std::string> freeStyleLines(const LabelRecord& label) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 5; ++i) lines.push_back(field(label, LabelRecord::textLine(i)));
  return lines;
}

// The name of the side-by-side form can run to 33 characters (12 + 1 + 3 + 17)
// in a 32-character cell: like the Two Across cells it then does without the full
// stop, and only what still does not fit is cut.
std::string sideBySideName(const LabelRecord& label, Capitals caps) {
  std::string name = nameLine(label, ". ", caps);
  // Dropping the full stop saves one character: 12 + 1 + 3 + 17 = 33 becomes 12 + 1 + 2 + 17 = 32,
  // which just fits.
  if (name.size() > kCell) name = nameLine(label, " ", caps);
  return padded(std::move(name));
}

// Lengthens a list but does not cut one that is already longer than count.
void emptyLinesUpTo(std::vector<std::string>& lines, size_t count) {
  while (lines.size() < count) lines.emplace_back();
}

std::string sideBySideLine(std::string_view left, std::string_view right) {
  // The columns add up to 2 + 32 + 9 + 32 = 75 characters, with the right cell starting after the
  // first 43.
  return "  " + padded(std::string(left)) + std::string(9, ' ') + padded(std::string(right));
}

void append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

// Lines is the whole unit as a line printer puts it out; labels has one entry for each label on
// it, so two for the two-column forms.
void printLines(LabelPrinter& out, UnitKind kind, std::vector<std::string> lines,
                std::vector<UnitLabel> labels) {
  out.print(PrintUnit{kind, std::move(lines), std::move(labels)});
}

// The text of a label body, before the margin and the closing empty lines.
std::vector<std::string> bodyText(const LabelRecord& label, Capitals caps = cp437UpperCase) {
  return isAddress(label) ? addressLines(label, nameLine(label, ". ", caps), caps)
                          : freeStyleLines(label);
}

std::vector<std::string> sideBySideCells(const LabelRecord& label, Capitals caps = cp437UpperCase) {
  // Just the name is fitted to the cell here. The other lines keep their length, and
  // sideBySideLine cuts them when it builds the printed row.
  return isAddress(label) ? addressLines(label, sideBySideName(label, caps), caps)
                          : freeStyleLines(label);
}

std::array<std::string, 5> cellsOfTwoAcross(const LabelRecord& label, Capitals caps) {
  std::array<std::string, 5> cells;
  if (!isAddress(label)) {
    // Free-style cells are returned at their own length; sideBySideLine pads them later.
    for (int i = 0; i < 5; ++i) cells[i] = field(label, LabelRecord::textLine(i + 1));
    return cells;
  }
  // Lines are gathered first and then spread over five cells, so blanks end up at the bottom. With
  // no company and no second address line, cells 0 to 2 hold name, address and city, and cells 3
  // and 4 hold 32 spaces.
  std::vector<std::string> filled{nameLine(label, " ", caps)};
  if (!blankInCell(label, LabelRecord::kCompany)) {
    filled.push_back(upperField(label, LabelRecord::kCompany, caps));
  }
  filled.push_back(upperField(label, LabelRecord::kAddress1, caps));
  if (!blankInCell(label, LabelRecord::kAddress2)) {
    filled.push_back(upperField(label, LabelRecord::kAddress2, caps));
  }
  filled.push_back(cityLine(label, caps));
  for (size_t i = 0; i < cells.size(); ++i) {
    cells[i] = padded(i < filled.size() ? filled[i] : "");
  }
  return cells;
}

// A label's lines for a sheet: as the line printer prints them, and as typed.
UnitLabel bodyLabel(const LabelRecord& label) {
  // Which lines are left out depends on the record and not on the capitals, so line i of one
  // version matches line i of the other.
  return {.lines = bodyText(label), .typed = bodyText(label, asTyped)};
}

std::vector<std::string> patternText() {
  std::vector<std::string> lines;
  for (int n = 1; n <= 5; ++n) {
    // With its 17 dots each line is 32 characters long, exactly the width of a cell.
    lines.push_back("Address line " + std::to_string(n) + " " + std::string(17, '.'));
  }
  return lines;
}

std::vector<std::string> withMargin(std::vector<std::string> lines, std::string_view margin) {
  for (std::string& line : lines) line.insert(0, margin);
  return lines;
}

std::vector<std::string> returnAddressLines(Context& ctx) {
  // The lines are copied out of the settings, so callers can move or extend them freely. All four
  // are kept even when blank.
  const SettingsRecord& settings = returnAddressCopy(ctx);
  std::vector<std::string> lines;
  for (int i = 1; i <= 4; ++i) lines.push_back(settings.get(SettingsRecord::returnAddressLine(i)));
  return lines;
}

}  // namespace

std::vector<std::string> labelBodyLines(const LabelRecord& label, std::string_view margin) {
  // The margin goes in before the filling, so the closing empty lines stay truly empty.
  std::vector<std::string> lines = withMargin(bodyText(label), margin);
  emptyLinesUpTo(lines, kBodyLines);
  return lines;
}

std::array<std::string, 5> twoAcrossCells(const LabelRecord& label) {
  return cellsOfTwoAcross(label, cp437UpperCase);
}

std::vector<std::string> sideBySideLines(const LabelRecord& label) {
  std::vector<std::string> cells = sideBySideCells(label);
  std::vector<std::string> lines;
  // The same cell goes on both sides: this form prints one label twice in a row.
  for (const std::string& cell : cells) lines.push_back(sideBySideLine(cell, cell));
  emptyLinesUpTo(lines, kBodyLines);
  return lines;
}

std::vector<std::string> testPatternLines(std::string_view margin) {
  std::vector<std::string> lines = withMargin(patternText(), margin);
  // Five pattern lines and one empty one take up the same six lines as a real label.
  lines.emplace_back();
  return lines;
}

void printLabelBody(LabelPrinter& out, const LabelRecord& label, std::string_view margin) {
  printLines(out, UnitKind::Label, labelBodyLines(label, margin), {bodyLabel(label)});
}

// Prints one unit laid out for the current stock. Cancelled comes back solely when Esc answers the
// envelope prompt, and at that point nothing of the label has been printed.
PrintResult printOneLabel(Context& ctx, LabelPrinter& out, const LabelRecord& label) {
  switch (ctx.state.currentStock) {
    case stock::kRolodex: {
      const std::string title = field(label, LabelRecord::kTitle);
      const std::vector<std::string> phones{"Phone 1: " + field(label, LabelRecord::kPhone1),
                                            "Phone 2: " + field(label, LabelRecord::kPhone2)};
      // The card is title, six body lines and two phone lines, nine in all, filled to 13 so that
      // the next card starts at its top.
      std::vector<std::string> card{title};
      append(card, labelBodyLines(label, "  "));
      append(card, withMargin(phones, "  "));
      emptyLinesUpTo(card, 13);
      // The page versions leave out margin and filling. Title and phones are the same in both, as
      // neither is put into capitals.
      std::vector<std::string> text{title};
      std::vector<std::string> typed{title};
      append(text, bodyText(label));
      append(typed, bodyText(label, asTyped));
      append(text, phones);
      append(typed, phones);
      printLines(out, UnitKind::RolodexCard, std::move(card),
                 {{.lines = std::move(text), .typed = std::move(typed)}});
      return PrintResult::Printed;
    }
    case stock::kEnvelopes: {
      // The question is asked for each envelope, and only of a printer that is fed by hand;
      // otherwise the run goes on without a key.
      if (out.feedsEnvelopesByHand()) {
        printAt(ctx.screen(), 23, 30, "Load envelope; strike a key");
        if (ctx.console.waitKey() == kEsc) return PrintResult::Cancelled;
      }
      printLines(out, UnitKind::Envelope, labelBodyLines(label, stockMargin(stock::kEnvelopes)),
                 {bodyLabel(label)});
      return PrintResult::Printed;
    }
    case stock::kShipping: {
      std::vector<std::string> from = returnAddressLines(ctx);
      // A copy, because from is moved into the unit's label further down. The four address lines
      // are filled to 8, the body brings that to 14, and the label ends at 18.
      std::vector<std::string> lines = from;
      emptyLinesUpTo(lines, 8);
      append(lines, labelBodyLines(label, ""));
      emptyLinesUpTo(lines, 18);
      UnitLabel shipped = bodyLabel(label);
      // Kept apart from the body lines, so a page need not find the sender among them.
      shipped.returnAddress = std::move(from);
      printLines(out, UnitKind::ShippingLabel, std::move(lines), {std::move(shipped)});
      return PrintResult::Printed;
    }
    default:
      printLabelBody(out, label, "");
      return PrintResult::Printed;
  }
}

// Prints a row for every second label. The count is raised first, so the first label makes it 1
// and is held, and the second makes it 2 and completes the row.
void addToTwoAcross(LabelPrinter& out, TwoAcrossRun& run, const LabelRecord& label) {
  ++run.placed;
  std::array<std::string, 5> cells = twoAcrossCells(label);
  if (run.placed % 2 == 1) {
    run.held = std::move(cells);
    // The record is kept beside its cells: those are already in capitals, and the typed version
    // and a left-over label have to be made from the record.
    run.heldLabel = label;
    return;
  }
  std::vector<std::string> row;
  for (size_t i = 0; i < cells.size(); ++i) row.push_back(sideBySideLine(run.held[i], cells[i]));
  // Five rows of cells and one empty line give the six lines of a label.
  row.emplace_back();
  const std::array<std::string, 5> heldTyped = cellsOfTwoAcross(run.heldLabel, asTyped);
  const std::array<std::string, 5> typed = cellsOfTwoAcross(label, asTyped);
  std::vector<UnitLabel> pair{
      {.lines = {run.held.begin(), run.held.end()}, .typed = {heldTyped.begin(), heldTyped.end()}},
      {.lines = {cells.begin(), cells.end()}, .typed = {typed.begin(), typed.end()}}};
  printLines(out, UnitKind::TwoAcrossRow, std::move(row), std::move(pair));
}

// Has to be called at the end of a run, or an odd last label would not be printed. That label is
// formatted afresh as a single one, so its initial gets a full stop again, and its two-space
// margin lines it up with the left cells.
void finishTwoAcross(LabelPrinter& out, TwoAcrossRun& run) {
  if (run.placed % 2 == 1) {
    printLines(out, UnitKind::LeftOver, labelBodyLines(run.heldLabel, "  "),
               {bodyLabel(run.heldLabel)});
  }
  // Makes the run ready for use again; a second call straight after this prints nothing.
  run.placed = 0;
}

void printSideBySide(LabelPrinter& out, const LabelRecord& label) {
  // One label is built and given twice, since both cells show the same record.
  const UnitLabel cell{.lines = sideBySideCells(label), .typed = sideBySideCells(label, asTyped)};
  printLines(out, UnitKind::SideBySide, sideBySideLines(label), {cell, cell});
}

void printTestPattern(LabelPrinter& out, std::string_view margin) {
  printLines(out, UnitKind::TestPattern, testPatternLines(margin), {{patternText()}});
}

void printShippingTest(Context& ctx, LabelPrinter& out) {
  std::vector<std::string> from = returnAddressLines(ctx);
  // Copied before from is moved in the last statement. The heights are those of a real shipping
  // label, 8 + 6 filled to 18, so the test shows where each part will fall.
  std::vector<std::string> lines = from;
  emptyLinesUpTo(lines, 8);
  append(lines, testPatternLines(""));
  emptyLinesUpTo(lines, 18);
  printLines(out, UnitKind::TestPattern, std::move(lines), {{patternText(), std::move(from)}});
}

void printStockTest(Context& ctx, LabelPrinter& out) {
  switch (ctx.state.currentStock) {
    case stock::kRolodex: {
      // Stands in for the title. With six pattern lines it makes seven, filled to the 13 of a real
      // card.
      std::vector<std::string> lines{"Index line.."};
      append(lines, testPatternLines("  "));
      emptyLinesUpTo(lines, 13);
      std::vector<std::string> text{"Index line.."};
      append(text, patternText());
      printLines(out, UnitKind::TestPattern, std::move(lines), {{std::move(text)}});
      return;
    }
    case stock::kShipping:
      printShippingTest(ctx, out);
      return;
    // Envelopes take this way too, and without the prompt to load one that printOneLabel can show.
    default:
      printTestPattern(out, ctx.state.leftMargin);
  }
}

}  // namespace maildeck
