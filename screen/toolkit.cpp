#include "screen/toolkit.h"
#include "platform/ascii.h"

#include <cctype>

namespace maildeck {

void useText(Context& ctx) {
  ctx.screen().setColor(ctx.state.scheme.text(), ctx.state.scheme.background());
}

void useEmphasis(Context& ctx) {
  ctx.screen().setColor(ctx.state.scheme.emphasis(), ctx.state.scheme.background());
}

void useReverse(Context& ctx) {
  ctx.screen().setColor(ctx.state.scheme.background(), ctx.state.scheme.text());
}

void setForegroundText(Context& ctx) { ctx.screen().setForeground(ctx.state.scheme.text()); }

void printHotPieces(Context& ctx, int row, int col,
                    std::initializer_list<std::string_view> pieces) {
  ctx.screen().locate(row, col);
  for (std::string_view piece : pieces) {
    // Length alone decides the colour, so a single blank or bracket passed as its own piece is
    // drawn as hot too.
    if (piece.size() == 1) {
      useEmphasis(ctx);
    } else {
      useText(ctx);
    }
    ctx.screen().print(piece);
  }
  useText(ctx);
}

void printAt(Screen& screen, int row, int col, std::string_view text) {
  screen.locate(row, col);
  screen.print(text);
}

void repeatAt(Screen& screen, int row, int col, uint8_t ch, int count) {
  screen.locate(row, col);
  screen.repeat(ch, count);
}

void clearBox(Screen& screen, int top, int bottom, int left, int right) {
  // Both edges are included, so columns 10 to 14 get 14 - 10 + 1 = 5 blanks.
  for (int row = top; row <= bottom; ++row) repeatAt(screen, row, left, ' ', right - left + 1);
}

namespace {

// Filled by position in the two box functions below, so the field order must match their lists.
struct BoxGlyphs {
  uint8_t topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight;
};

void drawBox(Screen& screen, int top, int bottom, int left, int right, const BoxGlyphs& g) {
  // Left 27 and right 67 leave 39 cells between the corners. The sides are written cell by cell so
  // that the inside stays as it was.
  int inner = right - left - 1;
  screen.locate(top, left);
  screen.put(g.topLeft);
  screen.repeat(g.horizontal, inner);
  screen.put(g.topRight);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    repeatAt(screen, row, left, g.vertical, 1);
    repeatAt(screen, row, right, g.vertical, 1);
  }
  screen.locate(bottom, left);
  screen.put(g.bottomLeft);
  screen.repeat(g.horizontal, inner);
  screen.put(g.bottomRight);
}

void showLegend(Context& ctx, int col, std::string_view top, std::string_view bottom) {
  useReverse(ctx);
  printAt(ctx.screen(), 24, col, top);
  printAt(ctx.screen(), 25, col, bottom);
  useText(ctx);
}

}  // namespace

void drawDoubleBox(Screen& screen, int top, int bottom, int left, int right) {
  drawBox(screen, top, bottom, left, right, {201, 205, 187, 186, 200, 188});
}

void drawSingleBox(Screen& screen, int top, int bottom, int left, int right) {
  drawBox(screen, top, bottom, left, right, {218, 196, 191, 179, 192, 217});
}

void showF2Legend(Context& ctx) { showLegend(ctx, 28, "   F2   ", " Colors "); }
void showF3Legend(Context& ctx) { showLegend(ctx, 28, "    F3     ", " Rept last "); }
void showF4Legend(Context& ctx) { showLegend(ctx, 40, "    F4    ", "Clr to end"); }

// The error tone takes time to sound (two notes, or two bells far enough
// apart to be heard as two), and the next key is read only after it. A refused
// key with more keys already typed behind it is therefore refused in silence:
// a burst of keys gets one tone, for its last refused key, and the keys after
// it act at once however many came before.
void errorTone(Context& ctx) {
  if (!ctx.console.keyWaiting()) ctx.speaker.errorTone();
}
void noticeTone(Context& ctx) { ctx.speaker.noticeTone(); }

// With a key typed behind the refused one the flash is left out as the tone
// is: the word would be blanked again before anyone could see it.
void errorFlash(Context& ctx, int row, double seconds) {
  if (!ctx.console.keyWaiting()) {
    Screen& screen = ctx.screen();
    ctx.speaker.errorTone();
    screen.setForeground(colour::kYellow);
    printAt(screen, row, 27, "ERROR");
    ctx.console.sleep(seconds);
    printAt(screen, row, 27, "     ");
  }
  setForegroundText(ctx);
}

void waitAnyKey(Context& ctx) { ctx.console.waitKey(); }

int upperKey(const Key& key) {
  // Scan codes share numbers with characters, so an extended key must not pass for a letter.
  if (key.extended) return 0;
  // The range is checked before the cast to char, which could turn a code such as 0x82 negative;
  // such codes come back unchanged.
  if (key.code >= 0 && key.code < 128) return upperAscii(static_cast<char>(key.code));
  return key.code;
}

}  // namespace maildeck
