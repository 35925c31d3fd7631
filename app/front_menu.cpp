#include "app/front_menu.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "screen/toolkit.h"

namespace maildeck {

namespace {

struct MenuItem {
  std::string_view number;
  std::string_view label;
  Destination::Kind starts;
};

constexpr int kItems = 7;
constexpr int kFirstRow = 12;

const std::array<MenuItem, kItems> kMenu = {{
    {" 1", "  CREATE A FREE STYLE LABEL ", Destination::Kind::FreeStyleEntry},
    {" 2", "  CREATE AN ADDRESS LABEL   ", Destination::Kind::AddressEntry},
    {" 3", "  REVIEW, EDIT OR PRINT     ", Destination::Kind::Review},
    {" 4", "  PRINT MAILING LISTS       ", Destination::Kind::MailingList},
    {" 5", "  CREATE LABEL CATEGORIES   ", Destination::Kind::CategoryNames},
    {" 6", "  CHANGE LABEL FILE         ", Destination::Kind::ChangeFile},
    {" 7", "  QUIT MAILDECK             ", Destination::Kind::Quit},
}};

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

Destination chosen(int item) {
  Destination::Kind kind = kMenu[item - 1].starts;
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

void drawMenuItems(Context& ctx, int item) {
  Screen& s = ctx.screen();
  item = std::clamp(item, 1, kItems);
  const ColourScheme& scheme = ctx.state.scheme;
  for (int n = 1; n <= kItems; ++n) {
    int row = kFirstRow + n - 1;
    s.setColor(scheme.emphasis(), scheme.background());
    printAt(s, row, 25, kMenu[n - 1].number);
    s.setColor(scheme.text(), scheme.background());
    printAt(s, row, 27, kMenu[n - 1].label);
  }
  int row = kFirstRow + item - 1;
  s.setColor(scheme.highlight(), scheme.text());
  printAt(s, row, 25, kMenu[item - 1].number);
  s.setColor(scheme.background(), scheme.text());
  printAt(s, row, 27, kMenu[item - 1].label);
  ctx.state.menuRow = row;
  useText(ctx);
}

Destination runFrontMenu(Context& ctx, int item) {
  Screen& s = ctx.screen();
  drawFrame(ctx);
  drawMenuItems(ctx, item);
  printAt(s, 20, 30, "CURRENT FILE: ");
  s.print(ctx.state.baseName);
  s.endLine();
  for (;;) {
    Key key = ctx.console.waitKey();
    int current = ctx.state.menuRow - kFirstRow + 1;
    if (!key.extended) {
      if (key.code >= '1' && key.code <= '7') return chosen(key.code - '0');
      if (key.code == kEsc.code) return Destination::quit();
      if (key.code == '.') continue;
      if (key.code == kEnter.code) return chosen(current);
      errorFlash(ctx, 21, 0.2);
      continue;
    }
    switch (key.code) {
      case scan::kHome:
        drawMenuItems(ctx, 1);
        break;
      case scan::kUp:
      case scan::kLeft:
        drawMenuItems(ctx, current == 1 ? kItems : current - 1);
        break;
      case scan::kEnd:
        drawMenuItems(ctx, kItems);
        break;
      case scan::kRight:
      case scan::kDown:
        drawMenuItems(ctx, current == kItems ? 1 : current + 1);
        break;
      default:
        errorFlash(ctx, 21, 0.2);
        break;
    }
  }
}

}  // namespace maildeck
