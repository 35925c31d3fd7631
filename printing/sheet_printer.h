#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/pdf_canvas.h"
#include "printing/print_unit.h"
#include "printing/sheet_templates.h"

namespace maildeck {

// The Intelligent Mail barcode printed with each label whose ZIP code is 5 or
// 9 digits: the tracking code's fields (digits as text) and the serial number
// the run's first barcode gets; each barcode after it takes the next one.
enum class BarcodePlace { Above, Below };  // the address block
struct BarcodeOptions {
  bool enabled = false;
  std::string barcodeId = "00";  // 2 digits, the second 0 to 4
  std::string serviceType;       // 3 digits
  std::string mailerId;          // 6 or 9 digits
  long long firstSerial = 0;     // 9 digits beside a 6-digit Mailer ID, 6 beside a 9-digit one
  BarcodePlace place = BarcodePlace::Below;
  bool humanReadable = false;  // the digits under the bars
};

// The serial numbers a Mailer ID leaves room for: 0 to this.
long long lastImbSerial(const std::string& mailerId);
// What is wrong with the barcode's fields, in one line, or nothing: a barcode
// ID that is not 2 digits or whose second is over 4, a service type that is
// not 3 digits, a Mailer ID that is not 6 or 9 digits, a first serial number
// past the last its Mailer ID has (the range used up).
std::optional<std::string> barcodeProblem(const BarcodeOptions& barcode);
// The routing code of a label: its last line's ZIP code (12345, 12345-6789 or
// 12345 6789, or the 9 digits together) as 5 or 9 digits, hyphen and blanks
// dropped; nothing when the last line ends in anything else.
std::optional<std::string> routingCodeOf(const UnitLabel& label);

struct SheetOptions {
  std::string templateName;
  int firstCell = 1;  // the first free cell of a partly used sheet, from 1
  double offsetXMm = 0, offsetYMm = 0;  // shifts every cell: the printer's calibration
  bool outline = false;                 // draws the cells' edges
  BarcodeOptions barcode{};
};

class SheetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The labels' font, DejaVu Sans Mono: every character of code page 437 in one
// fixed pitch, so that a line is as wide as its characters count.
extern const PageFont kLabelFont;
// Its metrics, in ems, unhinted: a character's advance and the step from one
// line to the next (ascent and descent), as Pango lays it out.
inline constexpr double kLabelFontAdvanceEm = 1233.0 / 2048;
inline constexpr double kLabelFontLineEm = 2384.0 / 2048;

// A rectangle of a cell that lines are set in, and how many lines of how many
// characters it must take: mm from the cell's top-left corner.
struct TextBlock {
  double x = 0, y = 0, w = 0, h = 0;
  int lines = 0;
  int chars = 0;
};

// Where a cell's text goes on the stock: one block on a label, the address
// and the return address apart on an envelope.
struct CellPlan {
  TextBlock body;
  bool separateReturn = false;
  TextBlock returnAddress;
};

// How a stock's labels lie on a sheet: the template, where the text goes in a
// cell and the type sizes of the run, in points: the address's, and a shipping
// label's return address's, which is smaller.
struct SheetLayout {
  SheetTemplate sheet;
  SheetOptions options;
  int stock = 1;
  CellPlan plan;
  double fontPt = 0;
  double returnPt = 0;
  // The address's lines stand in the middle of its block, top to bottom (on
  // a label; on an envelope they start at the block's top, where an
  // envelope's address goes).
  bool centred = false;
  // With barcodes: where the bars' top edge is, and the digits' top under
  // them, in mm from the cell's top (the bars stand in the middle across).
  double barsTopMm = 0;
  double digitsTopMm = 0;
};

// The barcode's measures, in mm: the bars at 22 an inch, each 0.02 in wide;
// a full bar 0.145 in, a tracker 0.048 in in the middle of it, an ascender or
// descender from its end to the tracker's far edge; the clear zone left and
// right, and above and below.
inline constexpr double kBarPitchMm = 25.4 / 22;
inline constexpr double kBarWidthMm = 0.02 * 25.4;
inline constexpr double kFullBarMm = 0.145 * 25.4;
inline constexpr double kTrackerMm = 0.048 * 25.4;
inline constexpr double kBarcodeLengthMm = 64 * kBarPitchMm + kBarWidthMm;
inline constexpr double kBarClearSideMm = 0.125 * 25.4;
inline constexpr double kBarClearEndMm = 0.028 * 25.4;
// The digits under the bars are set at this size.
inline constexpr double kBarDigitsPt = 6;

// The layout of the stock on the options' sheet, found by arithmetic alone
// (nothing is drawn). Throws SheetError with a one-line message: unknown
// template, first cell outside the sheet, offsets that push a cell off the
// page, template too small for the stock's longest line.
SheetLayout layOutSheet(const SheetOptions& options, int stock);

// The top-left corner of cell `index` (from 0, on its page), in mm from the
// page's, offsets included.
std::pair<double, double> cellCornerMm(const SheetLayout& layout, int index);

// What the outline draws on a page, in points: every cell's edge, or on an
// envelope (which is the page) the edges of the rectangles its text goes in.
std::vector<PageRect> cellEdges(const SheetLayout& layout);

// The largest type size at which the block's lines of characters fit it.
double fittingFontSize(const TextBlock& block);

// How a sheet printer gets its document: a canvas of pages of that size.
using CanvasMaker = std::function<std::unique_ptr<PdfCanvas>(double widthPt, double heightPt)>;

// Lays the units it is given into the template's cells (left to right, top to
// bottom, page after page) and renders a PDF in memory. `stock` is 1..5 as
// RunState::currentStock; the units must be printed for that stock.
//
// Each cell holds one label's lines, inside a padding, in the label font
// (embedded in the PDF), code page 437 turned into Unicode. The address is set
// as large as the longest lines the stock can print allow in the cell (up to
// 16 pt on an address label, 20 pt for the addressee of a shipping label or an
// envelope; a template that would need less than 6 pt is refused), from the
// left, and in the middle of the cell top to bottom. A shipping label's return
// address goes into the top-left corner, smaller (at most 10 pt), the
// addressee under it. On an envelope the address goes where an envelope's
// address goes, from its top.
class SheetPrinter : public LabelPrinter {
 public:
  // Throws SheetError with a one-line message: what layOutSheet refuses, and
  // a document that cannot be made (the font is missing). Without a maker the
  // document is a cairo canvas in the label font.
  SheetPrinter(const SheetOptions& options, int stock, const CanvasMaker& makeCanvas = {});

  // The first unit of the document may name the cell it starts in
  // (PrintUnit::firstCell). Throws SheetError for a label with more or longer
  // lines than its stock has room for (a unit of another stock), rather than
  // cut it, for a first cell not on the sheet, and for drawing that failed.
  void print(const PrintUnit& unit) override;
  // The next label goes into the first cell of a new sheet, unless the
  // sheet in hand has no label on it yet.
  void newSheet();
  // Completes the document: the PDF's bytes. Nothing can be printed after it.
  // Throws SheetError.
  std::string finish();

  // Cells filled, and pages begun, so far.
  int labels() const { return labels_; }
  int pages() const { return pages_; }
  // With barcodes: the labels printed with one and without one (their ZIP
  // code is not 5 or 9 digits), and the serial number the next would get.
  int barcodes() const { return barcodes_; }
  int withoutBarcode() const { return withoutBarcode_; }
  long long nextSerial() const { return nextSerial_; }

  const SheetTemplate& sheet() const { return layout_.sheet; }
  // The type size of the run's addresses, and of its return addresses, in
  // points (0 where the stock has none apart).
  double fontSizePt() const { return layout_.fontPt; }
  double returnSizePt() const { return layout_.returnPt; }

 private:
  void startPage();
  void setLines(const std::vector<std::string>& lines, const TextBlock& block, double sizePt,
                bool centred, double cellX, double cellY);
  void place(const UnitLabel& label);
  void drawBarcode(const UnitLabel& label, double cellX, double cellY);
  std::pair<double, double> cellCorner(int index) const;

  SheetLayout layout_;
  std::unique_ptr<PdfCanvas> canvas_;
  int cell_ = 0;  // the next cell on the page, from 0
  bool pageOpen_ = false;
  int labels_ = 0;
  int pages_ = 0;
  bool finished_ = false;
  double sizeSet_ = 0;  // the canvas's type size
  int barcodes_ = 0;
  int withoutBarcode_ = 0;
  long long nextSerial_ = 0;
};

// A printed line as a page shows it: what the line printer would send (control
// bytes as spaces, at most 75 characters) in UTF-8, trailing blanks removed.
// Given the line as typed (UnitLabel::typed), each letter the line printer put
// into capitals is the capital Unicode has for the letter typed: ë is Ë on a
// page where the line printer, lacking Ë, prints E.
std::string sheetLineText(std::string_view cp437Line, std::string_view typed = {});

}  // namespace maildeck
