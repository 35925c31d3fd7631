#include "printing/sheet_printer.h"

#include <algorithm>
#include <cmath>

#include "platform/cp437.h"
#include "platform/imb.h"
#include "printing/line_printer.h"
#include "printing/stocks.h"

namespace maildeck {

const PageFont kLabelFont{"DejaVu Sans Mono", "DejaVuSansMono",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};

namespace {

constexpr double kPointsPerMm = 72 / 25.4;
constexpr double kPaddingMm = 3;
// The address is as large as the cell allows, up to these: an address label's,
// and the addressee's on a shipping label or an envelope, read from further off.
constexpr double kMaxLabelPt = 16;
constexpr double kMaxAddresseePt = 20;
// A shipping label's return address stays small, whatever room it has.
constexpr double kMaxReturnPt = 10;
// Below this the lines are hard to read and a post office's reader may fail.
constexpr double kMinFontPt = 6;

// The longest line any label can print: a 12-letter first name, the initial
// with ". " and the 17-letter last name.
constexpr int kLongestLine = 33;
constexpr int kReturnLines = 4;
constexpr int kReturnWidth = 32;

// An envelope's address starts a little left of the middle and below it, clear
// of the stamp; it keeps clear of the right edge and of the bar code the post
// prints along the bottom edge.
constexpr double kEnvelopeAddressLeft = 0.42;  // of the envelope's width
constexpr double kEnvelopeAddressTop = 0.45;   // of its height
constexpr double kEnvelopeRightMarginMm = 12;
constexpr double kEnvelopeBarCodeMm = 10;
// A return address on an envelope: in from the top-left corner (and as far
// from the right edge), and a gap above the address.
constexpr double kReturnInsetMm = 10;
constexpr double kReturnGapMm = 5;

double pt(double mm) { return mm * kPointsPerMm; }
double mm(double points) { return points / kPointsPerMm; }

// The whole of a label cell inside its padding, for the stock's lines.
TextBlock insideOfCell(const SheetTemplate& t, int stock) {
  return {kPaddingMm,
          kPaddingMm,
          t.labelWidthMm - 2 * kPaddingMm,
          t.labelHeightMm - 2 * kPaddingMm,
          stockInfo(stock).sheetLines,
          kLongestLine};
}

// Where the text goes on a label cell, before the sizes are known: the
// whole cell (a shipping label's return address and addressee are parted
// once the return address's size is known, in partShippingCell).
CellPlan planCell(const SheetTemplate& t, int stock) {
  CellPlan plan;
  const Stock& info = stockInfo(stock);
  if (!t.envelope) {
    plan.body = insideOfCell(t, stock);
    return plan;
  }
  const double x = kEnvelopeAddressLeft * t.labelWidthMm;
  const double y = kEnvelopeAddressTop * t.labelHeightMm;
  plan.body = {x,
               y,
               t.labelWidthMm - x - kEnvelopeRightMarginMm,
               t.labelHeightMm - y - kEnvelopeBarCodeMm,
               info.envelopeLines,
               kLongestLine};
  if (stock == stock::kShipping) {
    plan.separateReturn = true;
    plan.returnAddress = {kReturnInsetMm,
                          kReturnInsetMm,
                          t.labelWidthMm - 2 * kReturnInsetMm,
                          y - kReturnInsetMm - kReturnGapMm,
                          kReturnLines,
                          kReturnWidth};
  }
  return plan;
}

// How far the rectangle stands over the page's edges, 0 when it is on it.
double overhang(const SheetTemplate& t, double x, double y, double w, double h) {
  return std::max({0.0, -x, -y, x + w - t.pageWidthMm, y + h - t.pageHeightMm});
}

double blockOverhang(const SheetTemplate& t, double x, double y, const TextBlock& b) {
  return overhang(t, x + b.x, y + b.y, b.w, b.h);
}

// What must stay on the page of cell i, moved by dx, dy: the cell, or on an
// envelope (which is the page) the text.
double cellOverhang(const SheetLayout& l, int i, double dx, double dy) {
  auto [x, y] = cellCornerMm(l, i);
  x += dx - l.options.offsetXMm;
  y += dy - l.options.offsetYMm;
  if (!l.sheet.envelope) return overhang(l.sheet, x, y, l.sheet.labelWidthMm, l.sheet.labelHeightMm);
  double over = blockOverhang(l.sheet, x, y, l.plan.body);
  if (l.plan.separateReturn) over = std::max(over, blockOverhang(l.sheet, x, y, l.plan.returnAddress));
  return over;
}

// A template file's figures may have a cell a hair over the edge; the
// offsets may not push one further.
void checkOnPage(const SheetLayout& l) {
  for (int i = 0; i < l.sheet.cells(); ++i) {
    double moved = cellOverhang(l, i, l.options.offsetXMm, l.options.offsetYMm);
    if (moved > 0 && moved > cellOverhang(l, i, 0, 0) + 1e-9) {
      throw SheetError("the offset " + decimalText(l.options.offsetXMm, 2) + "," + decimalText(l.options.offsetYMm, 2) +
                       " mm pushes cell " + std::to_string(i + 1) + " of " + l.sheet.name +
                       " off the page");
    }
  }
}

// A block whose lines would be smaller than the least that reads well is
// refused, the template with it.
void checkReadable(const SheetLayout& l, const TextBlock& block) {
  const double size = fittingFontSize(block);
  if (size >= kMinFontPt) return;
  throw SheetError(l.sheet.name + " is too small for " + std::string(stockInfo(l.stock).title) +
                   " labels: " + std::to_string(block.lines) + " lines of " +
                   std::to_string(block.chars) + " characters would be " + decimalText(size, 1) +
                   " pt, less than " + decimalText(kMinFontPt, 1) + " pt");
}

// A shipping label on a label sheet: the return address in the top-left
// corner, a line's gap under it, and the addressee in the rest of the cell.
// The return address is set a quarter smaller than the whole label would fit
// at one size (at most kMaxReturnPt, and not below the least that reads well),
// which leaves the addressee the more room.
void partShippingCell(SheetLayout& l) {
  const TextBlock whole = l.plan.body;
  l.returnPt = std::min(kMaxReturnPt, std::max(0.75 * fittingFontSize(whole), kMinFontPt));
  const double returnHeight = mm((kReturnLines + 1) * kLabelFontLineEm * l.returnPt);
  const int bodyLines = whole.lines - kReturnLines - 1;
  l.plan.separateReturn = true;
  l.plan.returnAddress = {whole.x,      whole.y,
                          whole.w,      returnHeight - mm(kLabelFontLineEm * l.returnPt),
                          kReturnLines, kReturnWidth};
  l.plan.body = {whole.x,     whole.y + returnHeight, whole.w, whole.h - returnHeight, bodyLines,
                 kLongestLine};
}

// A label cell with a barcode: the bars and their clear zone across the cell,
// above or below the address block, which has the rest of the cell. The
// padding is the clear zone at the cell's edge; between bars and address
// there is the clear zone again.
void makeRoomForBarcode(SheetLayout& l) {
  const BarcodeOptions& barcode = l.options.barcode;
  if (l.sheet.envelope) {
    throw SheetError(l.sheet.name + " is an envelope: barcodes are printed on label sheets");
  }
  const double needed = kBarcodeLengthMm + 2 * kBarClearSideMm;
  if (l.sheet.labelWidthMm < needed) {
    throw SheetError(l.sheet.name + " cannot hold an Intelligent Mail barcode: its cells are " +
                     decimalText(l.sheet.labelWidthMm, 1) + " mm wide, the bars and their clear zone " +
                     decimalText(needed, 1) + " mm");
  }
  // The digits, under the bars with a hair of a gap (the line's box has room
  // above its digits besides): letter-20 keeps 6 pt for its addresses.
  constexpr double kDigitsGapMm = 0.2;
  const double digits =
      barcode.humanReadable ? kDigitsGapMm + mm(kLabelFontLineEm * kBarDigitsPt) : 0;
  const double block = kFullBarMm + digits + kBarClearEndMm;
  TextBlock& body = l.plan.body;
  body.h -= block;
  if (barcode.place == BarcodePlace::Above) {
    l.barsTopMm = body.y;
    body.y += block;
  } else {
    l.barsTopMm = body.y + body.h + kBarClearEndMm;
  }
  l.digitsTopMm = l.barsTopMm + kFullBarMm + kDigitsGapMm;
  const double size = body.h > 0 ? fittingFontSize(body) : 0;
  if (size < kMinFontPt) {
    throw SheetError(l.sheet.name + " has no room for the address and a barcode: " +
                     std::to_string(body.lines) + " lines beside the bars would be " +
                     decimalText(size, 1) + " pt, less than " + decimalText(kMinFontPt, 1) +
                     " pt");
  }
}

// The sizes of the run: each block's lines as large as the block allows, up
// to the bound of its kind, never below the least that reads well.
void chooseFontSizes(SheetLayout& l) {
  const bool addressee = l.sheet.envelope || l.stock == stock::kShipping;
  checkReadable(l, l.plan.body);
  if (l.plan.separateReturn) checkReadable(l, l.plan.returnAddress);
  if (!l.sheet.envelope && l.stock == stock::kShipping) partShippingCell(l);
  l.fontPt = std::min(fittingFontSize(l.plan.body), addressee ? kMaxAddresseePt : kMaxLabelPt);
  if (l.sheet.envelope && l.plan.separateReturn) {
    l.returnPt = std::min(fittingFontSize(l.plan.returnAddress), kMaxReturnPt);
  }
  // On a label the address stands in the middle of the room it has.
  l.centred = !l.sheet.envelope;
}

// The page errors of the canvas, at the edge of the sheet printer: its callers
// know SheetError alone.
template <typename Step>
decltype(auto) onCanvas(Step&& step) {
  try {
    return step();
  } catch (const PageError& e) {
    throw SheetError(e.what());
  }
}

// Trailing blanks and the empty lines after the last text set nothing.
std::vector<std::string> shownLines(const std::vector<std::string>& lines,
                                    const std::vector<std::string>& typed = {}) {
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    out.push_back(sheetLineText(lines[i], i < typed.size() ? typed[i] : std::string_view{}));
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

size_t characters(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

PageRect pageRect(double x, double y, double w, double h) { return {pt(x), pt(y), pt(w), pt(h)}; }

PageRect pageRect(double cellX, double cellY, const TextBlock& b) {
  return pageRect(cellX + b.x, cellY + b.y, b.w, b.h);
}

// The small letters of code page 437's Latin alphabet (a to z aside) and
// their capitals in Unicode, which has one for each, where the code page has
// capitals for some only (ë has E there). ß has no capital of one letter and
// stays as it is; ƒ is the florin sign there, a currency, not a letter.
constexpr std::pair<char32_t, char32_t> kUnicodeCapitals[] = {
    {U'ç', U'Ç'}, {U'ü', U'Ü'}, {U'é', U'É'}, {U'â', U'Â'}, {U'ä', U'Ä'},
    {U'à', U'À'}, {U'å', U'Å'}, {U'ê', U'Ê'}, {U'ë', U'Ë'}, {U'è', U'È'},
    {U'ï', U'Ï'}, {U'î', U'Î'}, {U'ì', U'Ì'}, {U'æ', U'Æ'}, {U'ô', U'Ô'},
    {U'ö', U'Ö'}, {U'ò', U'Ò'}, {U'û', U'Û'}, {U'ù', U'Ù'}, {U'ÿ', U'Ÿ'},
    {U'á', U'Á'}, {U'í', U'Í'}, {U'ó', U'Ó'}, {U'ú', U'Ú'}, {U'ñ', U'Ñ'},
};

char32_t unicodeCapital(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - U'a' + U'A';
  for (const auto& [small, capital] : kUnicodeCapitals) {
    if (c == small) return capital;
  }
  return c;
}

}  // namespace

std::pair<double, double> cellCornerMm(const SheetLayout& l, int index) {
  int col = index % l.sheet.columns;
  int row = index / l.sheet.columns;
  return {l.sheet.leftMm + col * l.sheet.pitchXMm + l.options.offsetXMm,
          l.sheet.topMm + row * l.sheet.pitchYMm + l.options.offsetYMm};
}

std::vector<PageRect> cellEdges(const SheetLayout& l) {
  std::vector<PageRect> edges;
  for (int i = 0; i < l.sheet.cells(); ++i) {
    auto [x, y] = cellCornerMm(l, i);
    if (l.sheet.envelope) {
      edges.push_back(pageRect(x, y, l.plan.body));
      if (l.plan.separateReturn) edges.push_back(pageRect(x, y, l.plan.returnAddress));
    } else {
      edges.push_back(pageRect(x, y, l.sheet.labelWidthMm, l.sheet.labelHeightMm));
    }
  }
  return edges;
}

double fittingFontSize(const TextBlock& b) {
  // The lines' width and height grow in proportion to the size (the metrics
  // are unhinted). They are taken at 100 pt, where each is a whole number of
  // Pango's units as a layout measures it, and scaled from there, so that the
  // size agrees to the last bit with one measured on the font.
  constexpr double kProbe = 100;
  const double width = b.chars * (kProbe * kLabelFontAdvanceEm);
  const double height = b.lines * (kProbe * kLabelFontLineEm);
  return std::min(kProbe * pt(b.w) / width, kProbe * pt(b.h) / height);
}

SheetLayout layOutSheet(const SheetOptions& options, int stock) {
  const SheetTemplate* sheet = findSheetTemplate(options.templateName);
  if (!sheet) {
    throw SheetError("no sheet template " + options.templateName +
                     " (maildeck sheets lists them)");
  }
  if (!isStock(stock)) throw SheetError("no label stock " + std::to_string(stock));
  if (options.firstCell < 1 || options.firstCell > sheet->cells()) {
    throw SheetError("first cell " + std::to_string(options.firstCell) + " is not on the sheet: " +
                     sheet->name + " has cells 1 to " + std::to_string(sheet->cells()));
  }
  if (!std::isfinite(options.offsetXMm) || !std::isfinite(options.offsetYMm)) {
    throw SheetError("the offset is not a number");
  }
  SheetLayout layout{*sheet, options, stock, planCell(*sheet, stock)};
  checkOnPage(layout);
  if (options.barcode.enabled) {
    if (std::optional<std::string> problem = barcodeProblem(options.barcode)) {
      throw SheetError(*problem);
    }
    makeRoomForBarcode(layout);
  }
  chooseFontSizes(layout);
  return layout;
}

std::string sheetLineText(std::string_view cp437Line, std::string_view typed) {
  std::string printable = printableLine(cp437Line);
  size_t end = printable.find_last_not_of(' ');
  printable.resize(end == std::string::npos ? 0 : end + 1);
  std::string out;
  out.reserve(printable.size() + 8);
  for (size_t i = 0; i < printable.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(printable[i]);
    const uint8_t asTyped = i < typed.size() ? static_cast<uint8_t>(typed[i]) : c;
    // A letter the line printer put into capitals gets Unicode's capital.
    const bool capital = asTyped != c && cp437Upper(asTyped) == c;
    appendUtf8(out, capital ? unicodeCapital(cp437Glyph(asTyped)) : cp437Glyph(c));
  }
  return out;
}

namespace {

bool allDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

long long lastImbSerial(const std::string& mailerId) {
  return mailerId.size() == 9 ? 999'999 : 999'999'999;
}

std::optional<std::string> barcodeProblem(const BarcodeOptions& b) {
  if (b.barcodeId.size() != 2 || !allDigits(b.barcodeId)) {
    return "the barcode ID '" + b.barcodeId + "' is not 2 digits";
  }
  if (b.barcodeId[1] > '4') {
    return "the barcode ID " + b.barcodeId + " has a second digit over 4";
  }
  if (b.serviceType.size() != 3 || !allDigits(b.serviceType)) {
    return "the service type ID '" + b.serviceType + "' is not 3 digits";
  }
  if ((b.mailerId.size() != 6 && b.mailerId.size() != 9) || !allDigits(b.mailerId)) {
    return "the Mailer ID '" + b.mailerId + "' is not 6 or 9 digits";
  }
  if (b.firstSerial < 0) return "the serial number " + std::to_string(b.firstSerial) + " is below 0";
  if (b.firstSerial > lastImbSerial(b.mailerId)) {
    return "the serial numbers of Mailer ID " + b.mailerId + " are used up (the last is " +
           std::to_string(lastImbSerial(b.mailerId)) + ")";
  }
  return std::nullopt;
}

std::optional<std::string> routingCodeOf(const UnitLabel& label) {
  auto last = std::find_if(label.lines.rbegin(), label.lines.rend(), [](const std::string& line) {
    return line.find_first_not_of(' ') != std::string::npos;
  });
  if (last == label.lines.rend()) return std::nullopt;
  std::string_view line(*last);
  line = line.substr(0, line.find_last_not_of(' ') + 1);
  // The digits, blanks and hyphens the line ends in, in groups of digits.
  size_t start = line.find_last_not_of("0123456789 -");
  std::string_view tail = line.substr(start == std::string_view::npos ? 0 : start + 1);
  if (start != std::string_view::npos && !tail.empty() && tail.front() != ' ') return std::nullopt;
  std::vector<std::string> groups;
  bool inGroup = false;
  for (char c : tail) {
    const bool digit = c >= '0' && c <= '9';
    if (digit && !inGroup) groups.emplace_back();
    if (digit) groups.back() += c;
    inGroup = digit;
  }
  if (groups.size() == 1 && (groups[0].size() == 5 || groups[0].size() == 9)) return groups[0];
  if (groups.size() == 2 && groups[0].size() == 5 && groups[1].size() == 4) {
    return groups[0] + groups[1];
  }
  return std::nullopt;
}

SheetPrinter::SheetPrinter(const SheetOptions& options, int stock, const CanvasMaker& makeCanvas)
    : layout_(layOutSheet(options, stock)),
      cell_(options.firstCell - 1),
      nextSerial_(options.barcode.firstSerial) {
  const double widthPt = pt(layout_.sheet.pageWidthMm), heightPt = pt(layout_.sheet.pageHeightMm);
  onCanvas([&] {
    canvas_ = makeCanvas ? makeCanvas(widthPt, heightPt)
                         : newPdfCanvas(widthPt, heightPt, kLabelFont, "MAILDECK");
  });
}

std::pair<double, double> SheetPrinter::cellCorner(int index) const {
  return cellCornerMm(layout_, index);
}

void SheetPrinter::startPage() {
  pageOpen_ = true;
  ++pages_;
  if (layout_.options.outline) canvas_->outline(cellEdges(layout_));
}

void SheetPrinter::setLines(const std::vector<std::string>& lines, const TextBlock& block,
                            double sizePt, bool centred, double cellX, double cellY) {
  if (lines.empty()) return;
  const std::string title(stockInfo(layout_.stock).title);
  if (static_cast<int>(lines.size()) > block.lines) {
    throw SheetError("a label of " + std::to_string(lines.size()) + " lines does not fit a " +
                     title + " cell of " + layout_.sheet.name);
  }
  std::string text;
  for (const std::string& line : lines) {
    if (static_cast<int>(characters(line)) > block.chars) {
      throw SheetError("a line of " + std::to_string(characters(line)) +
                       " characters does not fit a " + title + " cell of " + layout_.sheet.name);
    }
    if (&line != &lines.front()) text += '\n';
    text += line;
  }
  double top = pt(cellY + block.y);
  if (centred) {
    top += (pt(block.h) - static_cast<double>(lines.size()) * kLabelFontLineEm * sizePt) / 2;
  }
  if (sizePt != sizeSet_) canvas_->setFontSize(sizePt);
  sizeSet_ = sizePt;
  canvas_->showText(pt(cellX + block.x), top, text);
}

void SheetPrinter::place(const UnitLabel& label) {
  if (cell_ == layout_.sheet.cells()) {
    canvas_->nextPage();
    cell_ = 0;
    pageOpen_ = false;
  }
  if (!pageOpen_) startPage();
  auto [x, y] = cellCorner(cell_);
  const CellPlan& plan = layout_.plan;
  std::vector<std::string> from = shownLines(label.returnAddress);
  std::vector<std::string> body = shownLines(label.lines, label.typed);
  if (plan.separateReturn) {
    setLines(from, plan.returnAddress, layout_.returnPt, false, x, y);
    setLines(body, plan.body, layout_.fontPt, layout_.centred, x, y);
  } else {
    std::vector<std::string> all = from;
    if (!all.empty()) all.emplace_back();
    all.insert(all.end(), body.begin(), body.end());
    setLines(all, plan.body, layout_.fontPt, layout_.centred, x, y);
  }
  if (layout_.options.barcode.enabled) drawBarcode(label, x, y);
  ++cell_;
  ++labels_;
}

void SheetPrinter::drawBarcode(const UnitLabel& label, double cellX, double cellY) {
  const BarcodeOptions& b = layout_.options.barcode;
  std::optional<std::string> routing = routingCodeOf(label);
  if (!routing) {
    ++withoutBarcode_;
    return;
  }
  if (nextSerial_ > lastImbSerial(b.mailerId)) {
    throw SheetError("the serial numbers of Mailer ID " + b.mailerId + " ran out after " +
                     std::to_string(barcodes_) + " barcodes");
  }
  std::string serial = std::to_string(nextSerial_);
  serial.insert(0, 15 - b.mailerId.size() - serial.size(), '0');
  const std::string tracking = b.barcodeId + b.serviceType + b.mailerId + serial;
  std::optional<std::string> bars = imbBars(tracking, *routing);
  if (!bars) throw SheetError("no barcode for the tracking code " + tracking + " and ZIP " + *routing);
  ++nextSerial_;
  ++barcodes_;
  const double left = cellX + (layout_.sheet.labelWidthMm - kBarcodeLengthMm) / 2;
  canvas_->fourStateBars(pt(left), pt(cellY + layout_.barsTopMm), *bars,
                         {pt(kBarPitchMm), pt(kBarWidthMm), pt(kFullBarMm), pt(kTrackerMm)});
  if (b.humanReadable) {
    const std::string digits = b.barcodeId + " " + b.serviceType + " " + b.mailerId + " " +
                               serial + " " + *routing;
    if (sizeSet_ != kBarDigitsPt) canvas_->setFontSize(kBarDigitsPt);
    sizeSet_ = kBarDigitsPt;
    canvas_->showText(pt(left), pt(cellY + layout_.digitsTopMm), digits);
  }
}

void SheetPrinter::print(const PrintUnit& unit) {
  if (finished_) throw SheetError("the document is already finished");
  if (unit.firstCell > 0 && labels_ == 0 && !pageOpen_) {
    const SheetTemplate& sheet = layout_.sheet;
    if (unit.firstCell > sheet.cells()) {
      throw SheetError("first cell " + std::to_string(unit.firstCell) + " is not on the sheet: " +
                       sheet.name + " has cells 1 to " + std::to_string(sheet.cells()));
    }
    cell_ = unit.firstCell - 1;
  }
  if (unit.newSheet) newSheet();
  onCanvas([&] {
    for (const UnitLabel& label : unit.labels) place(label);
    canvas_->check();
  });
}

void SheetPrinter::newSheet() {
  // place() turns the page when the cells run out.
  if (pageOpen_ && cell_ > 0) cell_ = layout_.sheet.cells();
}

std::string SheetPrinter::finish() {
  if (finished_) throw SheetError("the document is already finished");
  finished_ = true;
  return onCanvas([&] { return canvas_->finish(); });
}

}  // namespace maildeck
