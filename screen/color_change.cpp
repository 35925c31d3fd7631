#include "screen/color_change.h"

#include <array>

#include "screen/toolkit.h"

namespace maildeck {

namespace {

namespace entry {
constexpr int kBackground = 1, kText = 2, kEmphasis = 3, kHighlight = 4;
}  // namespace entry

constexpr int kSwatchCol = 63;

// The swatch column: frame pieces and the four role names.
void drawSwatchColumn(Screen& screen) {
  struct Row {
    int row;
    std::array<uint8_t, 3> glyphs;
    std::string_view name;
  };
  static constexpr std::array<Row, 9> kRows{{
      {2, {218, 196, 191}, ""},
      {3, {179, ' ', 179}, " 1 Text"},
      {4, {195, 196, 180}, ""},
      {5, {179, ' ', 179}, " 2 Background"},
      {6, {195, 196, 180}, ""},
      {7, {179, ' ', 179}, " 3 Emphasis"},
      {8, {195, 196, 180}, ""},
      {9, {179, ' ', 179}, " 4 Highlight"},
      {10, {192, 196, 217}, ""},
  }};
  screen.setColor(colour::kLightGrey, colour::kBlack);
  for (const Row& r : kRows) {
    screen.locate(r.row, kSwatchCol);
    for (uint8_t g : r.glyphs) screen.put(g);
    screen.print(r.name);
    screen.endLine();
  }
}

void paintSwatches(Context& ctx) {
  static constexpr std::array<std::pair<int, int>, 4> kSwatches{{
      {3, entry::kText},
      {5, entry::kBackground},
      {7, entry::kEmphasis},
      {9, entry::kHighlight},
  }};
  Screen& screen = ctx.screen();
  for (auto [row, e] : kSwatches) {
    screen.setColor(ctx.state.scheme.entries[e], colour::kBlack);
    repeatAt(screen, row, kSwatchCol + 1, cp437::kFullBlock, 1);
  }
}

// Text and Background run 0 to 8; Emphasis and Highlight through the seven
// bright colours 9, 12, 15, 11, 14, 10, 13.
int nextDark(int value) { return (value + 1) % 9; }
int nextBright(int value) { return (value + 1) % 7 + 9; }

enum class Outcome { Stay, Keep, PutBack };

// One character of the keyboard. An extended key is its zero character and its
// scan code, each taken as a character of its own.
Outcome act(Context& ctx, int ch) {
  std::array<int, 5>& e = ctx.state.scheme.entries;
  switch (ch) {
    case '1':
      e[entry::kText] = nextDark(e[entry::kText]);
      return Outcome::Stay;
    case '2':
      e[entry::kBackground] = nextDark(e[entry::kBackground]);
      return Outcome::Stay;
    case '3':
      e[entry::kEmphasis] = nextBright(e[entry::kEmphasis]);
      return Outcome::Stay;
    case '4':
      e[entry::kHighlight] = nextBright(e[entry::kHighlight]);
      return Outcome::Stay;
    case '0': {
      // The way back from colours that cannot be read (Text on its own
      // Background). Entry 0 is no colour and stays as it was.
      const ColourScheme defaults;
      for (int i = entry::kBackground; i <= entry::kHighlight; ++i) e[i] = defaults.entries[i];
      return Outcome::Stay;
    }
    case 13:
      return Outcome::Keep;
    case 27:
      return Outcome::PutBack;
    default:
      errorTone(ctx);
      return Outcome::Stay;
  }
}

}  // namespace

void colorChange(Context& ctx) {
  Screen& screen = ctx.screen();
  useText(ctx);
  drawDoubleBox(screen, 1, 11, 61, 80);
  clearBox(screen, 23, 25, 28, 36);
  clearBox(screen, 1, 14, 1, 22);
  printAt(screen, 1, 63, " Color Change ");
  printAt(screen, 21, 26, "Press 0 for the default colors");
  printAt(screen, 22, 26, "Press 1 thru 4 to wheel through color choices");
  printAt(screen, 23, 26, "Press <Enter> to set new colors");
  printAt(screen, 24, 26, "Press <Esc> to go back");
  screen.setBackground(colour::kBlack);
  clearBox(screen, 2, 10, 62, 79);

  const std::array<int, 5> before = ctx.state.scheme.entries;
  drawSwatchColumn(screen);
  Outcome outcome = Outcome::Stay;
  while (outcome == Outcome::Stay) {
    paintSwatches(ctx);
    Key key = ctx.console.waitKey();
    if (key.extended) act(ctx, 0);  // the zero character: never a choice
    outcome = act(ctx, key.code);
  }
  if (outcome == Outcome::PutBack) {
    for (int i = entry::kBackground; i <= entry::kHighlight; ++i) {
      ctx.state.scheme.entries[i] = before[i];
    }
  }
  useText(ctx);
}

bool saveColourScheme(Context& ctx) {
  try {
    writeNumberFile(ctx.fs, ctx.state.baseName, ctx.state.scheme);
    return true;
  } catch (const IoError&) {
    return false;
  }
}

Destination colorChangeCommand(Context& ctx) {
  colorChange(ctx);
  if (!saveColourScheme(ctx)) return Destination::frontMenu(3);
  return Destination::review('B');
}

}  // namespace maildeck
