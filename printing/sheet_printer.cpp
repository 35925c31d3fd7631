#include "printing/sheet_printer.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/cp437.h"
#include "platform/page_back_end.h"
#include "printing/line_printer.h"
#include "printing/stocks.h"

namespace maildeck {

namespace {

constexpr double kPointsPerMm = 72 / 25.4;
constexpr double kPaddingMm = 3;
constexpr double kMaxFontPt = 12;
// Below this the lines are hard to read and a post office's reader may fail.
constexpr double kMinFontPt = 6;
constexpr const char* kFontFamily = "DejaVu Sans Mono";

// The longest line any label can print: a 12-letter first name, the initial
// with ". " and the 17-letter last name.
constexpr int kLongestLine = 33;
constexpr int kReturnLines = 4;
constexpr int kReturnWidth = 32;

double pt(double mm) { return mm * kPointsPerMm; }

std::string fmt(double v, int precision = 3) {
  std::ostringstream s;
  s.precision(precision);
  s << v;
  return s.str();
}

// A rectangle of a cell that lines are set in, and how many lines of how many
// characters it must take: mm from the cell's top-left corner.
struct Block {
  double x = 0, y = 0, w = 0, h = 0;
  int lines = 0;
  int chars = 0;
};

// Where a cell's text goes on the stock: one block on a label, the address
// and the return address apart on an envelope.
struct CellPlan {
  Block body;
  bool separateReturn = false;
  Block returnAddress;
};

// The lines a label of the stock can have: its body's five, a Rolodex card's
// index line and two phone lines, a shipping label's return address and the
// blank line under it.
int stockLines(int stock, bool returnApart) {
  switch (stock) {
    case stock::kRolodex:
      return 1 + 5 + 2;
    case stock::kShipping:
      return returnApart ? 5 : kReturnLines + 1 + 5;
    default:
      return 5;
  }
}

CellPlan planCell(const SheetTemplate& t, int stock) {
  CellPlan plan;
  if (!t.envelope) {
    plan.body = {kPaddingMm,        kPaddingMm,        t.labelWidthMm - 2 * kPaddingMm,
                 t.labelHeightMm - 2 * kPaddingMm, stockLines(stock, false), kLongestLine};
    return plan;
  }
  // The address a little left of the middle and below it, clear of the stamp
  // and of the bar code the post prints along the bottom edge.
  const double x = 0.42 * t.labelWidthMm;
  const double y = 0.45 * t.labelHeightMm;
  plan.body = {x, y, t.labelWidthMm - x - 12, t.labelHeightMm - y - 10,
               stockLines(stock, true), kLongestLine};
  if (stock == stock::kShipping) {
    plan.separateReturn = true;
    plan.returnAddress = {10, 10, t.labelWidthMm - 20, y - 15, kReturnLines, kReturnWidth};
  }
  return plan;
}

// Trailing blanks and the empty lines after the last text set nothing.
std::vector<std::string> shownLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(sheetLineText(line));
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

size_t characters(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::string stockTitle(int stock) {
  switch (stock) {
    case stock::kOneAcross:
      return "One Across";
    case stock::kTwoAcross:
      return "Two Across";
    case stock::kRolodex:
      return "Rolodex";
    case stock::kEnvelopes:
      return "Envelopes";
    case stock::kShipping:
      return "Shipping";
  }
  return "stock " + std::to_string(stock);
}

std::string sheetLineText(std::string_view cp437Line) {
  std::string printable = printableLine(cp437Line);
  size_t end = printable.find_last_not_of(' ');
  printable.resize(end == std::string::npos ? 0 : end + 1);
  std::string out;
  out.reserve(printable.size() + 8);
  for (char c : printable) appendUtf8(out, cp437Glyph(static_cast<uint8_t>(c)));
  return out;
}

struct SheetPrinter::Impl {
  SheetTemplate sheet;
  SheetOptions options;
  int stock = 1;
  CellPlan plan;
  double fontPt = 0;

  std::unique_ptr<PdfCanvas> canvas;

  int cell = 0;  // the next cell on the page, from 0
  bool pageOpen = false;
  int labels = 0;
  int pages = 0;
  bool finished = false;

  void setFont(double sizePt) { canvas->setFontSize(sizePt); }
  std::pair<double, double> measure(const std::string& text) { return canvas->measure(text); }

  // The largest size at which `lines` lines of `chars` characters fill no more
  // than the block; metrics are unhinted, so they grow with the size.
  double fittingSize(const Block& b) {
    constexpr double kProbe = 100;
    setFont(kProbe);
    auto [w, unusedHeight] = measure(std::string(static_cast<size_t>(b.chars), 'M'));
    std::string column = "M";
    for (int i = 1; i < b.lines; ++i) column += "\nM";
    auto [unusedWidth, h] = measure(column);
    return std::min(kProbe * pt(b.w) / w, kProbe * pt(b.h) / h);
  }

  void chooseFont() {
    const Block* tightest = &plan.body;
    double size = fittingSize(plan.body);
    if (plan.separateReturn && fittingSize(plan.returnAddress) < size) {
      tightest = &plan.returnAddress;
      size = fittingSize(plan.returnAddress);
    }
    if (size < kMinFontPt) {
      throw SheetError(sheet.name + " is too small for " + stockTitle(stock) + " labels: " +
                       std::to_string(tightest->lines) + " lines of " +
                       std::to_string(tightest->chars) + " characters would be " +
                       fmt(size, 2) + " pt, less than " + fmt(kMinFontPt) + " pt");
    }
    fontPt = std::min(size, kMaxFontPt);
    setFont(fontPt);
  }

  // The cell's top-left corner on the page, in mm, offsets included.
  std::pair<double, double> cellCorner(int index) const {
    int col = index % sheet.columns;
    int row = index / sheet.columns;
    return {sheet.leftMm + col * sheet.pitchXMm + options.offsetXMm,
            sheet.topMm + row * sheet.pitchYMm + options.offsetYMm};
  }

  // How far the rectangle stands over the page's edges, 0 when it is on it.
  double overhang(double x, double y, double w, double h) const {
    return std::max({0.0, -x, -y, x + w - sheet.pageWidthMm, y + h - sheet.pageHeightMm});
  }

  // What must stay on the page of cell i: the cell, or on an envelope (which
  // is the page) the text.
  double cellOverhang(int i, double dx, double dy) const {
    auto [x, y] = cellCorner(i);
    x += dx - options.offsetXMm;
    y += dy - options.offsetYMm;
    if (!sheet.envelope) return overhang(x, y, sheet.labelWidthMm, sheet.labelHeightMm);
    double over = overhang(x + plan.body.x, y + plan.body.y, plan.body.w, plan.body.h);
    if (plan.separateReturn) {
      over = std::max(over, overhang(x + plan.returnAddress.x, y + plan.returnAddress.y,
                                     plan.returnAddress.w, plan.returnAddress.h));
    }
    return over;
  }

  // A template file's figures may have a cell a hair over the edge; the
  // offsets may not push one further.
  void checkOnPage() const {
    for (int i = 0; i < sheet.cells(); ++i) {
      double moved = cellOverhang(i, options.offsetXMm, options.offsetYMm);
      if (moved > 0 && moved > cellOverhang(i, 0, 0) + 1e-9) {
        throw SheetError("the offset " + fmt(options.offsetXMm) + "," + fmt(options.offsetYMm) +
                         " mm pushes cell " + std::to_string(i + 1) + " of " + sheet.name +
                         " off the page");
      }
    }
  }

  static PageRect pageRect(double x, double y, double w, double h) {
    return {pt(x), pt(y), pt(w), pt(h)};
  }

  void startPage() {
    pageOpen = true;
    ++pages;
    if (!options.outline) return;
    std::vector<PageRect> edges;
    for (int i = 0; i < sheet.cells(); ++i) {
      auto [x, y] = cellCorner(i);
      if (sheet.envelope) {
        edges.push_back(pageRect(x + plan.body.x, y + plan.body.y, plan.body.w, plan.body.h));
        if (plan.separateReturn) {
          edges.push_back(pageRect(x + plan.returnAddress.x, y + plan.returnAddress.y,
                                   plan.returnAddress.w, plan.returnAddress.h));
        }
      } else {
        edges.push_back(pageRect(x, y, sheet.labelWidthMm, sheet.labelHeightMm));
      }
    }
    canvas->outline(edges);
  }

  void setLines(const std::vector<std::string>& lines, const Block& block, double cellX,
                double cellY) {
    if (lines.empty()) return;
    if (static_cast<int>(lines.size()) > block.lines) {
      throw SheetError("a label of " + std::to_string(lines.size()) + " lines does not fit a " +
                       stockTitle(stock) + " cell of " + sheet.name);
    }
    std::string text;
    for (const std::string& line : lines) {
      if (static_cast<int>(characters(line)) > block.chars) {
        throw SheetError("a line of " + std::to_string(characters(line)) +
                         " characters does not fit a " + stockTitle(stock) + " cell of " +
                         sheet.name);
      }
      if (&line != &lines.front()) text += '\n';
      text += line;
    }
    canvas->showText(pt(cellX + block.x), pt(cellY + block.y), text);
  }

  void place(const UnitLabel& label) {
    if (cell == sheet.cells()) {
      canvas->nextPage();
      cell = 0;
      pageOpen = false;
    }
    if (!pageOpen) startPage();
    auto [x, y] = cellCorner(cell);
    std::vector<std::string> from = shownLines(label.returnAddress);
    std::vector<std::string> body = shownLines(label.lines);
    if (plan.separateReturn) {
      setLines(from, plan.returnAddress, x, y);
      setLines(body, plan.body, x, y);
    } else {
      std::vector<std::string> all = from;
      if (!all.empty()) all.emplace_back();
      all.insert(all.end(), body.begin(), body.end());
      setLines(all, plan.body, x, y);
    }
    ++cell;
    ++labels;
  }
};

SheetPrinter::SheetPrinter(const SheetOptions& options, int stock) : impl_(new Impl) {
  const SheetTemplate* sheet = findSheetTemplate(options.templateName);
  if (!sheet) {
    throw SheetError("no sheet template " + options.templateName +
                     " (maildeck sheets lists them)");
  }
  if (stock < 1 || stock > stock::kCount) throw SheetError("no label stock " + std::to_string(stock));
  Impl& m = *impl_;
  m.sheet = *sheet;
  m.options = options;
  m.stock = stock;
  if (options.firstCell < 1 || options.firstCell > sheet->cells()) {
    throw SheetError("first cell " + std::to_string(options.firstCell) + " is not on the sheet: " +
                     sheet->name + " has cells 1 to " + std::to_string(sheet->cells()));
  }
  if (!std::isfinite(options.offsetXMm) || !std::isfinite(options.offsetYMm)) {
    throw SheetError("the offset is not a number");
  }
  m.plan = planCell(*sheet, stock);
  m.checkOnPage();
  m.cell = options.firstCell - 1;

  try {
    m.canvas = newPdfCanvas(pt(sheet->pageWidthMm), pt(sheet->pageHeightMm), kFontFamily,
                            "MAILDECK");
  } catch (const PageError& e) {
    throw SheetsUnavailable(e.what());
  }
  m.chooseFont();
}

SheetPrinter::~SheetPrinter() = default;

void SheetPrinter::print(const PrintUnit& unit) {
  if (impl_->finished) throw SheetError("the document is already finished");
  for (const UnitLabel& label : unit.labels) impl_->place(label);
  try {
    impl_->canvas->check();
  } catch (const PageError& e) {
    throw SheetError(e.what());
  }
}

std::string SheetPrinter::finish() {
  Impl& m = *impl_;
  if (m.finished) throw SheetError("the document is already finished");
  m.finished = true;
  try {
    return m.canvas->finish();
  } catch (const PageError& e) {
    throw SheetError(e.what());
  }
}

int SheetPrinter::labels() const { return impl_->labels; }
int SheetPrinter::pages() const { return impl_->pages; }
const SheetTemplate& SheetPrinter::sheet() const { return impl_->sheet; }
double SheetPrinter::fontSizePt() const { return impl_->fontPt; }

}  // namespace maildeck
