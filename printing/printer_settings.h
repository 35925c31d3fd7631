#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "screen/flow.h"

namespace maildeck {

// Where printed labels go.
enum class OutputKind {
  LinePrinter,  // lines to LPT1, as always
  PdfFile,      // a new PDF file each run, labels laid out on sheets
  Queue,        // the same PDF, sent to a print queue
};

// The sheet a stock's labels are laid out on, and how far the printer puts
// them off (right and down, millimetres).
struct StockSheet {
  std::string templateName;
  double offsetXMm = 0, offsetYMm = 0;
  friend bool operator==(const StockSheet&, const StockSheet&) = default;
};

// The printer settings, kept for the next start in the user's settings file.
struct PrinterSettings {
  OutputKind output = OutputKind::LinePrinter;
  std::string queue;
  // Where PDF files go; empty: the label set's own folder.
  std::string pdfFolder;
  // By stock, One Across first.
  std::array<StockSheet, 5> sheets{{{"letter-30"}, {"letter-30"}, {"card-8"}, {"envelope-10"},
                                    {"letter-6"}}};

  StockSheet& sheetFor(int stock) { return sheets[static_cast<size_t>(stock - 1)]; }
  const StockSheet& sheetFor(int stock) const { return sheets[static_cast<size_t>(stock - 1)]; }
  friend bool operator==(const PrinterSettings&, const PrinterSettings&) = default;
};

// What a settings file says, or why it cannot be used.
struct ParsedSettings {
  std::optional<PrinterSettings> settings;
  std::string problem;  // "line 3: no sheet template a4-99"
};

// The settings file's text: "key = value" lines, blank lines and "#" comments.
//   output = line-printer | pdf | queue
//   queue = NAME
//   pdf-folder = FOLDER
//   one-across = TEMPLATE [X Y]    (each stock by its key, printing/stocks.h)
// Keys left out keep their defaults. An unknown key, a value that cannot be
// read or a template that is not there make the file damaged; so do, when
// `checkSheets`, a template its stock's labels do not fit and offsets that put
// a label off the sheet.
ParsedSettings parsePrinterSettings(std::string_view text, bool checkSheets = true);
std::string formatPrinterSettings(const PrinterSettings& settings);

// An offset as the settings file and the setup screen write it ("1.5"), and
// as they read it: a decimal number, nothing when it is not one.
std::string millimetreText(double mm);
std::optional<double> readMillimetres(std::string_view text);

// What is wrong with laying a stock's labels out on a sheet, or nothing: worked
// out by arithmetic, as the sheet printer lays it out (layOutSheet), with
// nothing drawn.
std::optional<std::string> sheetProblem(const StockSheet& sheet, int stock);

// The settings in force: those of the settings file, else (no file, or a
// damaged one) the defaults, which print on the line printer. When the file is
// there but cannot be used, `notice` says so in a line and `problem` says why.
struct LoadedSettings {
  PrinterSettings settings;
  std::string notice;
  std::string problem;
};
LoadedSettings loadPrinterSettings(Context& ctx);

// Keeps the settings for the next start; IoError when they cannot be written.
void savePrinterSettings(Context& ctx, const PrinterSettings& settings);

// A short word for where output goes: "LPT1", "PDF FILES", "QUEUE office".
std::string outputTitle(const PrinterSettings& settings);

}  // namespace maildeck
