#include "printing/line_printer.h"

#include <span>
#include <vector>

#include "screen/toolkit.h"

namespace maildeck {

std::string printableLine(std::string_view line) {
  std::string out(line.substr(0, kMaxPrintedLine));
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = ' ';
  }
  return out;
}

int faultRowFor(UnitKind kind) {
  switch (kind) {
    case UnitKind::TwoAcrossRow:
    case UnitKind::SideBySide:
    case UnitKind::TestPattern:
      return 22;
    default:
      return 21;
  }
}

bool printerFaultPrompt(Context& ctx, int row) {
  // Keys typed before the prompt comes up (while a stalled printer kept the
  // program waiting, say an Esc meant to cancel the run) do not answer it;
  // they are taken in before it is drawn, so that any key pressed once it can
  // be seen does. They are not lost either: given back afterwards, they
  // cancel a run as a key between labels does.
  const std::vector<Key> typedBefore = ctx.console.takeTypeAhead();
  Screen& screen = ctx.screen();
  screen.setForeground(colour::kBlinkingWhite);
  printAt(screen, row, 26, "Printer fault: fix and hit a key. <Esc> to exit...");
  setForegroundText(ctx);
  const Key key = ctx.console.waitKey();
  repeatAt(screen, row, 26, ' ', 51);
  // Off the screen before the retry, which may keep the program waiting again.
  ctx.console.present();
  ctx.console.giveBack(typedBefore);
  return !(key == kEsc);
}

void LinePrinter::print(const PrintUnit& unit) {
  const int row = faultRowFor(unit.kind);
  std::vector<std::string> lines;
  // A new group starts after a label's height of empty lines (an envelope
  // is a piece of its own already).
  if (unit.newSheet && unit.kind != UnitKind::Envelope) lines.assign(unit.lines.size(), "");
  for (const std::string& line : unit.lines) lines.push_back(printableLine(line));
  // The whole unit goes in one write; after a fault only the line the printer
  // did not take and those after it are sent again.
  std::span<const std::string> left(lines);
  while (!left.empty()) {
    left = left.subspan(ctx_.printer.writeLines(left));
    if (!left.empty() && !printerFaultPrompt(ctx_, row)) throw EndProgram{};
  }
}

}  // namespace maildeck
