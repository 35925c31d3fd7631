#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "printing/zip_order.h"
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
  // The runs' order, and in ZIP order the group breaks (3 or 5 ZIP digits a
  // group starting a new sheet; 0: none).
  PrintOrder order = PrintOrder::Index;
  int breakDigits = 0;

  // --- Intelligent Mail barcodes on sheet labels ---
  bool imb = false;                // imb = on | off
  std::string imbBarcodeId = "00"; // imb-barcode-id: 2 digits, the second 0 to 4
  std::string imbService;          // imb-service: the service type ID, 3 digits
  std::string imbMailerId;         // imb-mailer-id: 6 or 9 digits
  long long imbNextSerial = 0;     // imb-next-serial: the next run's first serial number
  bool imbAbove = false;           // imb-place = above | below the address
  // --- end of the barcode settings ---

  StockSheet& sheetFor(int stock) { return sheets[static_cast<size_t>(stock - 1)]; }
  const StockSheet& sheetFor(int stock) const { return sheets[static_cast<size_t>(stock - 1)]; }
  friend bool operator==(const PrinterSettings&, const PrinterSettings&) = default;
};

// What a settings file says: the settings its lines give (the defaults where
// it says nothing, or says it so that it cannot be read), and a problem for
// each line not read ("line 3: no sheet template a4-99").
struct ParsedSettings {
  PrinterSettings settings;
  std::vector<std::string> problems;
  bool whole() const { return problems.empty(); }
};

// The settings file's text: "key = value" lines, blank lines and "#" comments.
//   output = line-printer | pdf | queue
//   queue = NAME
//   pdf-folder = FOLDER          (UTF-8; "~" is `home`)
//   one-across = TEMPLATE [X Y]    (each stock by its key, printing/stocks.h)
//   order = index | zip
//   break = none | 3 | 5           (a new sheet for each group of ZIPs; ZIP order only)
//   imb = on | off, imb-barcode-id = NN, imb-service = NNN, imb-mailer-id = N...,
//   imb-next-serial = N, imb-place = above | below   (the Intelligent Mail barcode)
// Keys left out keep their defaults; of a key given twice the later line
// counts. A line with an unknown key, a value that cannot be read or a template
// that is not there is not read, and neither, when `checkSheets`, is a template
// its stock's labels do not fit or offsets that put a label off the sheet; the
// other lines still are. A pdf-folder that is not UTF-8 is taken as the code
// page 437 bytes earlier setups wrote.
ParsedSettings parsePrinterSettings(std::string_view text, bool checkSheets = true,
                                    std::string_view home = "");
// The settings file's text for the settings. Without `base` (no file yet) it
// is a comment on the keys and every key. With `base`, the file as it was read,
// each of its lines stays where it was: comments and blank lines as they are, a
// setting as it was written while it still says what is in force (so "~/labels"
// stays "~/labels"), else with the value in force; a line that could not be
// read is kept as a comment ("# not read: ..."), unless its key is known, when
// it gets the value in force. Keys it lacks follow at the end.
std::string formatPrinterSettings(const PrinterSettings& settings,
                                  std::optional<std::string_view> base = std::nullopt,
                                  std::string_view home = "");

// The barcode options of a sheet run from the settings: a barcode with each
// label when `imb` is on, numbered from imbNextSerial.
struct BarcodeOptions;
BarcodeOptions barcodeOptionsOf(const PrinterSettings& settings);

// "~" and "~/..." in the home folder; any other path, or any path when there
// is no home folder, as it is.
std::string expandHome(std::string_view path, std::string_view home);

// A text cut to `width` bytes by taking out its middle, so that its start (the
// reason, most often) and its end (a file's name) both stay: "Permission
// denied (/home/ann/...ub/DECK-001.pdf.NEW)".
std::string middleShortened(std::string_view text, size_t width);

// An offset as the settings file and the setup screen write it ("1.5"), and
// as they read it: a decimal number, nothing when it is not one.
std::string millimetreText(double mm);
std::optional<double> readMillimetres(std::string_view text);

// What is wrong with laying a stock's labels out on a sheet, or nothing: worked
// out by arithmetic, as the sheet printer lays it out (layOutSheet), with
// nothing drawn.
std::optional<std::string> sheetProblem(const StockSheet& sheet, int stock);

// The settings in force: those the settings file's lines give, else (no file,
// one that cannot be read, one over kMaxSettingsFileBytes, or one that is a
// file of the open label set) the defaults, which print on the line printer.
// When lines or the whole file cannot be used, `notice` says so in a line of at
// most 46 columns and `problem` says why, naming each line not read. `text` is
// the file as it was read, for telling whether another program has changed it
// since; `keepLines` whether its lines were read, to be saved back.
struct LoadedSettings {
  PrinterSettings settings;
  std::string notice;
  std::string problem;
  std::optional<std::string> text;
  bool keepLines = false;
};
LoadedSettings loadPrinterSettings(Context& ctx);

// The settings file is one of the open label set's files (through a link):
// writing it would write over labels, an index or colours.
class SettingsFileOfSet : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the program writes outside the set's own code (the settings, a PDF)
// never lands on a file of the open set: throws IoError (permission denied,
// saying why) when the path leads to one, through a link or not.
void refuseFileOfSet(Context& ctx, const std::string& path);

// Keeps the settings for the next start, over `base`, the file as it was read
// (formatPrinterSettings); IoError when they cannot be written,
// SettingsFileOfSet (nothing written) when the file is one of the set's.
void savePrinterSettings(Context& ctx, const PrinterSettings& settings,
                         const std::optional<std::string>& base = std::nullopt);

// A short word for where output goes: "LPT1", "PDF FILES", "QUEUE office".
std::string outputTitle(const PrinterSettings& settings);

}  // namespace maildeck
