/*
 * Holds the built-in table of label sheets and envelopes, with measurements in millimetres, and
 * the built-in paper sizes. Three helpers fill in a SheetTemplate: one converts US sheets from
 * inches, one takes A4 sheets in millimetres as they are, and one makes an envelope a page that is
 * a single label. makeBuiltIns lists the entries through them, and builtInSheetTemplates builds
 * that list once and hands out the same table from then on.
 */
#include "printing/sheet_templates.h"

#include <utility>

namespace maildeck {

namespace {

constexpr double kInch = 25.4;

// A sheet in inches: the US sheets are published that way.
SheetTemplate letterSheet(std::string name, std::vector<std::string> aliases, int columns,
                          int rows, double labelW, double labelH, double left, double top,
                          double pitchX, double pitchY, std::string description) {
  SheetTemplate t;
  t.name = std::move(name);
  t.aliases = std::move(aliases);
  t.pageWidthMm = 8.5 * kInch;
  t.pageHeightMm = 11 * kInch;
  t.columns = columns;
  t.rows = rows;
  t.labelWidthMm = labelW * kInch;
  t.labelHeightMm = labelH * kInch;
  // Left and top run from the page's edges to the first label. The pitch runs from one label's
  // edge to the same edge of the next, so it includes the gap: on letter-30, 2.75 - 2.625 leaves
  // 1/8 inch between columns.
  t.leftMm = left * kInch;
  t.topMm = top * kInch;
  t.pitchXMm = pitchX * kInch;
  t.pitchYMm = pitchY * kInch;
  t.description = std::move(description);
  return t;
}

// Takes its numbers in the same order as letterSheet but in millimetres; the compiler cannot tell
// a mix-up of the two. A sum that checks an entry, here a4-21: 7.21 + 2 x 66.04 + 63.5 = 202.79,
// which leaves the same 7.21 on the right of a 210 mm page.
SheetTemplate a4Sheet(std::string name, std::vector<std::string> aliases, int columns, int rows,
                      double labelW, double labelH, double left, double top, double pitchX,
                      double pitchY, std::string description) {
  SheetTemplate t;
  t.name = std::move(name);
  t.aliases = std::move(aliases);
  t.pageWidthMm = 210;
  t.pageHeightMm = 297;
  t.columns = columns;
  t.rows = rows;
  t.labelWidthMm = labelW;
  t.labelHeightMm = labelH;
  t.leftMm = left;
  t.topMm = top;
  t.pitchXMm = pitchX;
  t.pitchYMm = pitchY;
  t.description = std::move(description);
  return t;
}

// An envelope fed long edge first: the page is the envelope, landscape.
SheetTemplate envelope(std::string name, std::vector<std::string> aliases, double widthMm,
                       double heightMm, std::string description) {
  SheetTemplate t;
  t.name = std::move(name);
  t.aliases = std::move(aliases);
  // Page, label and pitch share one size, so the label covers the whole page. Columns, rows, left
  // and top keep the defaults of SheetTemplate.
  t.pageWidthMm = t.labelWidthMm = t.pitchXMm = widthMm;
  t.pageHeightMm = t.labelHeightMm = t.pitchYMm = heightMm;
  t.envelope = true;
  t.description = std::move(description);
  return t;
}

// The makers' published sheet dimensions; the aliases are the product codes
// sold with the same layout.
std::vector<SheetTemplate> makeBuiltIns() {
  // Thirds and sixths of an inch are written as 4.0 / 3 and the like, because 4 / 3 in integers
  // would be 1. For letter-14, 5/6 + 7 x 4/3 = 10 1/6 inches, which leaves 5/6 at the bottom of an
  // 11 inch page, as at the top. Names and aliases are what a user's settings can refer to, so
  // changing one can break settings already kept.
  return {
      letterSheet("letter-30",
                  {"5160", "5260", "5520", "5810", "5960", "5970", "5980", "8160", "8460", "8660",
                   "8810", "15160", "18160", "18660"},
                  3, 10, 2.625, 1, 0.1875, 0.5, 2.75, 1, "address labels 2 5/8 x 1 in"),
      letterSheet("letter-20", {"5161", "5261", "5961", "8161", "8461", "18161"}, 2, 10, 4, 1,
                  0.15625, 0.5, 4.1875, 1, "address labels 4 x 1 in"),
      letterSheet("letter-14", {"5162", "5262", "5522", "5962", "8162", "8462", "15162", "18162"},
                  2, 7, 4, 4.0 / 3, 0.15625, 5.0 / 6, 4.1875, 4.0 / 3,
                  "address labels 4 x 1 1/3 in"),
      letterSheet("letter-10",
                  {"5163", "5263", "5523", "5963", "5978", "8163", "8463", "15163", "18163"}, 2,
                  5, 4, 2, 0.15625, 0.5, 4.1875, 2, "shipping labels 4 x 2 in"),
      letterSheet("letter-6", {"5164", "5264", "5524", "8164", "8254", "8464"}, 2, 3, 4, 10.0 / 3,
                  0.15625, 0.5, 4.1875, 10.0 / 3, "shipping labels 4 x 3 1/3 in"),
      a4Sheet("a4-21", {"L7160", "J8160", "7160"}, 3, 7, 63.5, 38.1, 7.21, 15.15, 66.04, 38.1,
              "address labels 63.5 x 38.1 mm"),
      a4Sheet("a4-24", {"L7159", "J8159", "7159"}, 3, 8, 63.5, 33.9, 7.21, 12.9, 66.04, 33.9,
              "address labels 63.5 x 33.9 mm"),
      a4Sheet("a4-14", {"L7163", "J8163", "7163"}, 2, 7, 99.1, 38.1, 4.65, 15.15, 101.6, 38.1,
              "address labels 99.1 x 38.1 mm"),
      a4Sheet("a4-8", {"L7165", "J8165", "7165"}, 2, 4, 99.1, 67.7, 4.65, 13.1, 101.6, 67.7,
              "parcel labels 99.1 x 67.7 mm"),
      letterSheet("card-8", {"5385"}, 2, 4, 4, 13.0 / 6, 0.25, 7.0 / 6, 4, 13.0 / 6,
                  "rotary index cards 4 x 2 1/6 in"),
      envelope("envelope-10", {"com10", "#10", "number10"}, 9.5 * kInch, 4.125 * kInch,
               "envelope No. 10, 9 1/2 x 4 1/8 in"),
      envelope("envelope-dl", {"dl"}, 220, 110, "envelope DL, 220 x 110 mm"),
      envelope("envelope-c5", {"c5"}, 229, 162, "envelope C5, 229 x 162 mm"),
      envelope("envelope-c6", {"c6"}, 162, 114, "envelope C6, 162 x 114 mm"),
  };
}

}  // namespace

const std::vector<SheetTemplate>& builtInSheetTemplates() {
  // Built on the first call and kept until the program ends, so references and pointers into the
  // table stay good. It is const, as all callers share it.
  static const std::vector<SheetTemplate> table = makeBuiltIns();
  return table;
}

std::vector<PaperSize> builtInPaperSizes() {
  // Letter uses the same product as letterSheet, so the two widths and heights are exactly equal.
  return {{"A4", 210, 297}, {"US-Letter", 8.5 * kInch, 11 * kInch}};
}

}  // namespace maildeck
