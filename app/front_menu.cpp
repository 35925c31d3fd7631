/*
 * Paints the title lattice and the seven-item front menu, and turns a key into the Destination to
 * run next. runFrontMenu draws the frame once, then the items, and waits for keys. The highlight's
 * place is kept only as a row in ctx.screenState.menuRow, which drawMenuItems writes and the key
 * loop reads back at each key. Items count from 1 and the first sits on kMenu.firstRow, so item 3
 * is row 14. The item texts and their destinations are parallel arrays and must stay in the same
 * order.
 */
#include "app/front_menu.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "screen/highlight_bar.h"
#include "screen/toolkit.h"

namespace maildeck {

namespace {

constexpr int kItems = 7;

// Each item is its two-character number text (its hot part) and its label
// text, filling columns 25 to 54.
constexpr std::array<std::string_view, kItems> kItemTexts = {
    " 1  CREATE A FREE STYLE LABEL ", " 2  CREATE AN ADDRESS LABEL   ",
    " 3  REVIEW, EDIT OR PRINT     ", " 4  PRINT MAILING LISTS       ",
    " 5  CREATE LABEL CATEGORIES   ", " 6  CHANGE LABEL FILE         ",
    " 7  QUIT MAILDECK             ",
};
// The seven items take rows 12 to 18, within the side walls that drawFrame puts on rows 11 to 19.
constexpr HighlightBar kMenu{12, 25, kItemTexts, 2};

// What each item starts.
constexpr std::array<Destination::Kind, kItems> kStarts = {
    Destination::Kind::FreeStyleEntry, Destination::Kind::AddressEntry,
    Destination::Kind::Review,         Destination::Kind::MailingList,
    Destination::Kind::CategoryNames,  Destination::Kind::ChangeFile,
    Destination::Kind::Quit,
};

void drawFrame(Context& ctx) {
  Screen& s = ctx.screen();
  useText(ctx);
  s.clear();
  printAt(s, 7, 33, "***MAILDECK***");
  printAt(s, 8, 30, "MAILING LIST MANAGER");
  s.locate(5, 24);
  s.put(201);
  s.put(203);
  s.repeat(205, 28);
  s.put(203);
  s.put(187);
  for (int row = 6; row <= 9; ++row) {
    for (int col : {24, 25, 54, 55}) repeatAt(s, row, col, 186, 1);
  }
  s.locate(10, 24);
  s.put(204);
  s.put(202);
  s.repeat(205, 28);
  s.put(202);
  s.put(185);
  for (int row = 11; row <= 19; ++row) {
    repeatAt(s, row, 24, 186, 1);
    repeatAt(s, row, 55, 186, 1);
  }
  s.locate(20, 24);
  s.put(200);
  s.repeat(205, 30);
  s.put(188);
}

// The item must be 1 to 7, as it indexes kStarts unchecked. Review alone needs an argument, so it
// cannot go through Destination::of.
Destination chosen(int item) {
  Destination::Kind kind = kStarts[item - 1];
  if (kind == Destination::Kind::Review) return Destination::review('A');
  return Destination::of(kind);
}

}  // namespace

void drawTitleScreen(Context& ctx) {
  Screen& s = ctx.screen();
  s.setBorder(1);
  useText(ctx);
  s.clear();
  s.locate(4, 9);
  s.put(201);
  s.repeat(203, 61);
  s.put(187);
  for (int row = 5; row <= 20; ++row) {
    s.locate(row, 9);
    s.put(204);
    s.repeat(206, 61);
    s.put(185);
  }
  s.locate(21, 9);
  s.put(200);
  s.repeat(202, 61);
  s.put(188);
  // The window opens from the middle outwards.
  for (int j = 0; j <= 19; ++j) {
    // At j = 0 both columns are 40; at j = 19 they are 21 and 59, which makes the window 39
    // columns wide.
    for (int col : {40 - j, 40 + j}) {
      repeatAt(s, 10, col, 202, 1);
      for (int row = 11; row <= 14; ++row) repeatAt(s, row, col, ' ', 1);
      repeatAt(s, 15, col, 203, 1);
    }
  }
  for (int row = 11; row <= 14; ++row) {
    repeatAt(s, row, 20, 185, 1);
    repeatAt(s, row, 60, 204, 1);
  }
}

// An item out of range is pulled to the nearest end: 0 highlights row 12 and 9 highlights row 18.
void drawMenuItems(Context& ctx, int item) {
  const int row = kMenu.firstRow + std::clamp(item, 1, kItems) - 1;
  kMenu.draw(ctx, row);
  ctx.screenState.menuRow = row;
}

Destination runFrontMenu(Context& ctx, int item) {
  Screen& s = ctx.screen();
  drawFrame(ctx);
  drawMenuItems(ctx, item);
  // This overwrites part of the bottom border, so it has to follow drawFrame.
  printAt(s, 20, 30, "CURRENT FILE: ");
  s.print(cp437FromUtf8(ctx.state.baseName));  // a file name, in UTF-8
  s.endLine();
  for (;;) {
    Key key = ctx.console.waitKey();
    int current = ctx.screenState.menuRow - kMenu.firstRow + 1;
    if (!key.extended) {
      // The upper digit has to match kItems, since chosen() does no check of its own.
      if (key.code >= '1' && key.code <= '7') return chosen(key.code - '0');
      if (key.code == kEsc.code) return Destination::quit();
      if (key.code == '.') continue;
      if (key.code == kEnter.code) return chosen(current);
      errorFlash(ctx, 21, 0.2);
    } else if (std::optional<int> row = kMenu.moved(ctx.screenState.menuRow, key)) {
      drawMenuItems(ctx, *row - kMenu.firstRow + 1);
    } else {
      errorFlash(ctx, 21, 0.2);
    }
  }
}

}  // namespace maildeck
