#include "printing/line_printer.h"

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
  Screen& screen = ctx.screen();
  screen.setForeground(colour::kBlinkingWhite);
  printAt(screen, row, 26, "Printer fault: fix and hit a key. <Esc> to exit...");
  setForegroundText(ctx);
  Key key = ctx.console.waitKey();
  repeatAt(screen, row, 26, ' ', 51);
  return !(key == kEsc);
}

void LinePrinter::print(const PrintUnit& unit) {
  const int row = faultRowFor(unit.kind);
  for (const std::string& line : unit.lines) {
    const std::string out = printableLine(line);
    while (!ctx_.printer.writeLine(out)) {
      if (!printerFaultPrompt(ctx_, row)) throw EndProgram{};
    }
  }
}

}  // namespace maildeck
