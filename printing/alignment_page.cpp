/*
 * Draws a test page for lining up a page printer and sends it where the printer settings say.
 * alignmentPagePdf lays the template out as for labels, draws the cell edges and a cross, numbers
 * the cells and returns the PDF's bytes. printAlignmentPage takes template and offsets from the
 * settings for the current stock, then submits those bytes to a queue or writes them to the next
 * free PDF name. It reports success and the failures it catches alike as a sentence for the user.
 */
#include "printing/alignment_page.h"

#include <algorithm>

#include "platform/paths.h"
#include "platform/print_queue.h"
#include "printing/page_output.h"
#include "printing/stocks.h"

namespace maildeck {

namespace {

// 72 points to the inch and 25.4 mm to the inch: 10 mm become about 28.35 points.
constexpr double kPointsPerMm = 72 / 25.4;
constexpr double kArmMm = 5;          // each arm of a cross, from its middle
constexpr double kNumberInsetMm = 2;  // a cell's number, in from its corner
constexpr double kNumberPt = 8;
constexpr double kCaptionPt = 6;

double pt(double mm) { return mm * kPointsPerMm; }

// Two thin lines crossing at x, y (mm); a line is a rectangle with no width.
std::vector<PageRect> cross(double x, double y) {
  // The horizontal line comes first, then the vertical one. For a cross at 10, 10 they run from 5
  // to 15 mm.
  return {{pt(x - kArmMm), pt(y), pt(2 * kArmMm), 0}, {pt(x), pt(y - kArmMm), 0, pt(2 * kArmMm)}};
}

}  // namespace

std::string alignmentPagePdf(const SheetOptions& options, int stock,
                             const CanvasMaker& makeCanvas) {
  // This stands outside the try, so what it throws reaches the caller unchanged; a PageError from
  // the drawing below is turned into a SheetError.
  const SheetLayout layout = layOutSheet(options, stock);
  const SheetTemplate& sheet = layout.sheet;
  try {
    const double widthPt = pt(sheet.pageWidthMm), heightPt = pt(sheet.pageHeightMm);
    std::unique_ptr<PdfCanvas> canvas =
        makeCanvas ? makeCanvas(widthPt, heightPt)
                   : newPdfCanvas(widthPt, heightPt, kLabelFont, "MAILDECK");
    std::vector<PageRect> lines = cellEdges(layout);
    // The cross is no part of the layout, so the offset is added here by hand: offsets of -2 and 3
    // put it at 8, 13 mm.
    const double markX = kAlignmentMarkMm + options.offsetXMm;
    const double markY = kAlignmentMarkMm + options.offsetYMm;
    for (const PageRect& r : cross(markX, markY)) lines.push_back(r);
    canvas->outline(lines);
    canvas->setFontSize(kNumberPt);
    for (int i = 0; i < sheet.cells(); ++i) {
      auto [x, y] = cellCornerMm(layout, i);
      // An envelope's number goes where its address does.
      if (sheet.envelope) x += layout.plan.body.x, y += layout.plan.body.y;
      // Cells count from 0 in the layout but from 1 on paper.
      canvas->showText(pt(x + kNumberInsetMm), pt(y + kNumberInsetMm), std::to_string(i + 1));
    }
    canvas->setFontSize(kCaptionPt);
    // The caption starts 1 mm beyond the right arm and 3 mm above the horizontal line: at 16, 7 mm
    // when there is no offset.
    canvas->showText(pt(markX + kArmMm + 1), pt(markY - 3),
                     "10 mm from the left and top edges of the page, offset " +
                         millimetreText(options.offsetXMm) + "," +
                         millimetreText(options.offsetYMm) + " mm");
    canvas->check();
    return canvas->finish();
  } catch (const PageError& e) {
    throw SheetError(e.what());
  }
}

std::string printAlignmentPage(Context& ctx, const PrinterSettings& settings) {
  if (settings.output == OutputKind::LinePrinter) {
    return "An alignment page is printed on a page printer: choose 2 or 3 first.";
  }
  const int stock = ctx.state.currentStock;
  const StockSheet& chosen = settings.sheetFor(stock);
  const std::string what =
      "Alignment page of " + chosen.templateName + " (" + std::string(stockInfo(stock).title) + ")";
  try {
    const std::string pdf = alignmentPagePdf({.templateName = chosen.templateName,
                                              .offsetXMm = chosen.offsetXMm,
                                              .offsetYMm = chosen.offsetYMm},
                                             stock);
    std::string where;
    if (settings.output == OutputKind::Queue) {
      std::vector<Key> typed;
      // Keys gathered in typed during the submission go back to the console when this block is
      // left, by return or by exception. It is declared after typed, so it is destroyed first,
      // while the vector still exists.
      struct GiveBack {
        Context& ctx;
        std::vector<Key>& typed;
        ~GiveBack() { ctx.console.giveBack(typed); }
      } giveBack{ctx, typed};
      int job = ctx.spooler.submitPdf(settings.queue,
                                      fileNameOf(ctx.state.baseName) + " alignment page", pdf,
                                      escGivesUp(ctx, typed));
      where = "queue " + settings.queue + ", job " + std::to_string(job);
    } else if (std::optional<std::string> name =
                   nextPdfName(ctx.fs, settings.pdfFolder, ctx.state.baseName)) {
      ctx.fs.replaceFile(*name, pdf);
      where = *name;
    } else {
      // No free name is an outcome to report, not an error: nextPdfName gives an empty optional
      // and nothing is written.
      return what + " not printed: every PDF number of the set is taken.";
    }
    return what + ": " + where +
           ". Hold it against a sheet of labels to the light; the cross should be 10 mm "
           "from the paper's left and top edges.";
  } catch (const SheetError& e) {
    return what + " not printed: " + e.what();
  } catch (const IoError& e) {
    return what + " not printed: " + describe(e);
  } catch (const PrintQueueError& e) {
    return what + " not printed: " + e.what();
  }
}

}  // namespace maildeck
