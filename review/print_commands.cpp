/*
 * Turns a typed copy count into a number and prints the label on show, either once as a test or as
 * many times as asked. Both commands read the label through the current record, open a printer and
 * choose the side-by-side routine or the single-label one by the current stock. The Destination
 * they return decides how much of the review screen is redrawn, and so whether a result line on
 * row 23 survives.
 */
#include "review/print_commands.h"

#include <cctype>
#include <cstdint>
#include <memory>

#include "printing/label_printing.h"
#include "printing/line_printer.h"
#include "printing/mailing_list.h"
#include "printing/page_output.h"
#include "printing/stocks.h"
#include "review/review_screen.h"
#include "screen/field_editor.h"
#include "screen/toolkit.h"
#include "platform/ascii.h"

namespace maildeck {

namespace {

constexpr int kAskAbove = 20;
// Where a page printer's document went, on row 23 from column 23.
constexpr int kDocumentWidth = 58;

// Compares the char directly, so the result depends neither on the locale nor on whether char is
// signed.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The count prompt; the typed text, or kEscResult.
std::string askCount(Context& ctx) {
  Screen& screen = ctx.screen();
  screen.locate(21, 27);
  screen.print("Enter ");
  screen.setForeground(ctx.state.scheme.emphasis());
  screen.print("M");
  setForegroundText(ctx);
  screen.print(" to print mailing lists or change style");
  printAt(screen, 22, 28, "NUMBER OF LABELS TO PRINT:");
  return editField(ctx, ActiveField{22, 55, 7});
}

enum class Answer { Yes, No };

// Esc is no answer here: like other keys it flashes on row 24, below the question, and the wait
// goes on.
Answer areYouSure(Context& ctx) {
  printAt(ctx.screen(), 23, 28, "Are you sure?  y/n");
  for (;;) {
    int key = upperKey(ctx.console.waitKey());
    if (key == 'Y') return Answer::Yes;
    if (key == 'N') return Answer::No;
    errorFlash(ctx, 24, 0.2);
  }
}

}  // namespace

std::optional<int> copyCount(std::string_view typed) {
  size_t i = 0;
  while (i < typed.size() && typed[i] == ' ') ++i;
  bool negative = false;
  if (i < typed.size() && (typed[i] == '+' || typed[i] == '-')) negative = typed[i++] == '-';
  // The limit is tested after each digit, so whole stays below 1000000000 and can't overflow
  // however long the text is.
  int64_t whole = 0;
  while (i < typed.size() && isDigit(typed[i])) {
    whole = whole * 10 + (typed[i++] - '0');
    if (whole > 99999999) return std::nullopt;
  }
  // Rounded on the decimal digits themselves, so that 2.5 is exactly a half.
  if (i < typed.size() && typed[i] == '.') {
    std::string_view fraction = typed.substr(i + 1);
    size_t n = 0;
    while (n < fraction.size() && isDigit(fraction[n])) ++n;
    fraction = fraction.substr(0, n);
    if (!fraction.empty()) {
      // Looks past the first fraction digit for a nonzero one. 2.51 is beyond the half and gives
      // 3; 2.500 is exactly a half and stays at the even 2, while 3.5 goes up to 4.
      bool beyondHalf = fraction.find_first_not_of('0', 1) != std::string_view::npos;
      if (fraction[0] > '5' || (fraction[0] == '5' && beyondHalf) ||
          (fraction[0] == '5' && !beyondHalf && whole % 2 == 1)) {
        ++whole;
      }
    }
  }
  // The sign and range come after rounding, so -3.5 gives -4 and 32767.5, rounded to 32768, is
  // refused.
  int64_t count = negative ? -whole : whole;
  if (count < INT16_MIN || count > INT16_MAX) return std::nullopt;
  return static_cast<int>(count);
}

Destination reviewTest(Context& ctx) {
  LabelRecord label = ctx.files.readLabel(ctx.state.currentRecord);
  std::unique_ptr<LabelPrinter> out = openLabelPrinter(ctx);
  if (ctx.state.currentStock == stock::kTwoAcross) {
    printSideBySide(*out, label);
  } else if (printOneLabel(ctx, *out, label) == PrintResult::Cancelled) {
    return Destination::frontMenu(3);
  }
  // Clears the envelope prompt first, because the result line goes to the same place.
  repeatAt(ctx.screen(), 23, 23, ' ', 40);
  showDocumentEnd(ctx, *out, 23, 23, kDocumentWidth);
  return Destination::review('F');
}

Destination reviewPrint(Context& ctx) {
  int n = 0;
  for (;;) {
    std::string typed = askCount(ctx);
    if (upperCase(typed) == "M") return runMailingList(ctx, Origin::MainMenu);
    // Esc is read as empty text and so as 0 copies; the loop below then prints nothing, as with a
    // negative count.
    std::optional<int> count = copyCount(isEsc(typed) ? "" : typed);
    if (!count) {
      // More copies than a count can hold: refused, nothing printed.
      errorFlash(ctx, 23, 0.2);
      return Destination::review('E');
    }
    n = *count;
    if (n > kAskAbove && areYouSure(ctx) == Answer::No) {
      clearBox(ctx.screen(), 21, 23, 28, 78);
      continue;
    }
    break;
  }
  LabelRecord label = ctx.files.readLabel(ctx.state.currentRecord);
  std::unique_ptr<LabelPrinter> out = openLabelPrinter(ctx);
  const bool twoAcross = ctx.state.currentStock == stock::kTwoAcross;
  // A Two Across row holds two copies, so an odd count is rounded up to whole rows: 3 runs with i
  // = 1 and 3 and gives 4 labels.
  for (int i = 1; i <= n; i += twoAcross ? 2 : 1) {
    if (twoAcross) {
      printSideBySide(*out, label);
    } else if (printOneLabel(ctx, *out, label) == PrintResult::Cancelled) {
      // The copies placed so far are a document still.
      out->finishDocument();
      return Destination::frontMenu(3);
    }
  }
  // Where the copies went stays on show until the next command; redrawing
  // from 'E' would clear it at once.
  if (!showDocumentEnd(ctx, *out, 23, 23, kDocumentWidth)) return Destination::review('E');
  // Stops at row 22 to spare the result on row 23. 'F' doesn't redraw the command bar, so Next is
  // highlighted here.
  clearBox(ctx.screen(), 21, 22, 25, 79);
  highlightCommand(ctx, Command::Next);
  return Destination::review('F');
}

}  // namespace maildeck
