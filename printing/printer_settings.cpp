#include "printing/printer_settings.h"

#include <charconv>
#include <cmath>

#include "platform/print_queue.h"
#include "printing/sheet_printer.h"
#include "printing/stocks.h"

namespace maildeck {

namespace {

constexpr const char* kOutputNames[] = {"line-printer", "pdf", "queue"};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool hasControl(std::string_view s) {
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return true;
  }
  return false;
}

// The offsets a printer may need: a few millimetres, never a page.
constexpr double kMaxOffsetMm = 100;

// "TEMPLATE [X Y]"; the problem in words, or nothing.
std::optional<std::string> readStockSheet(std::string_view value, int stock, bool checkSheet,
                                          StockSheet& out) {
  std::vector<std::string_view> words;
  while (!(value = trimmed(value)).empty()) {
    size_t end = value.find_first_of(" \t");
    words.push_back(value.substr(0, end));
    value = end == std::string_view::npos ? std::string_view() : value.substr(end);
  }
  if (words.size() != 1 && words.size() != 3) return "give a template, then no offset or two";
  const SheetTemplate* sheet = findSheetTemplate(words[0]);
  if (!sheet) return "no sheet template " + std::string(words[0]);
  StockSheet read{sheet->name};
  if (words.size() == 3) {
    std::optional<double> x = readMillimetres(words[1]), y = readMillimetres(words[2]);
    if (!x || !y) return "an offset is not a number";
    if (std::fabs(*x) > kMaxOffsetMm || std::fabs(*y) > kMaxOffsetMm) {
      return "offsets are at most 100 mm";
    }
    read.offsetXMm = *x;
    read.offsetYMm = *y;
  }
  if (checkSheet) {
    if (std::optional<std::string> problem = sheetProblem(read, stock)) return problem;
  }
  out = read;
  return std::nullopt;
}

}  // namespace

std::string millimetreText(double mm) {
  // The shortest text that reads back as the same number, so that saving
  // never changes an offset typed into the file by hand.
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, mm);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::optional<double> readMillimetres(std::string_view s) {
  double value = 0;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::string> sheetProblem(const StockSheet& sheet, int stock) {
  try {
    layOutSheet(SheetOptions{sheet.templateName, 1, sheet.offsetXMm, sheet.offsetYMm, false}, stock);
  } catch (const SheetError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

ParsedSettings parsePrinterSettings(std::string_view text, bool checkSheets) {
  PrinterSettings settings;
  int lineNumber = 0;
  auto damaged = [&](const std::string& why) {
    return ParsedSettings{std::nullopt, "line " + std::to_string(lineNumber) + ": " + why};
  };
  while (!text.empty()) {
    ++lineNumber;
    size_t end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) return damaged("no \"=\"");
    std::string_view key = trimmed(line.substr(0, equals));
    std::string_view value = trimmed(line.substr(equals + 1));
    if (hasControl(value)) return damaged("a control character");
    if (key == "output") {
      bool known = false;
      for (int i = 0; i < 3; ++i) {
        if (value == kOutputNames[i]) {
          settings.output = static_cast<OutputKind>(i);
          known = true;
        }
      }
      if (!known) return damaged("output is line-printer, pdf or queue");
      continue;
    }
    if (key == "queue") {
      if (!value.empty() && !plausibleQueueName(value)) return damaged("not a print queue name");
      settings.queue = value;
      continue;
    }
    if (key == "pdf-folder") {
      settings.pdfFolder = value;
      continue;
    }
    const int stock = stockNumber(key);
    if (stock == 0) return damaged("unknown setting " + std::string(key.substr(0, 24)));
    if (std::optional<std::string> problem = readStockSheet(value, stock, checkSheets, settings.sheetFor(stock))) {
      return damaged(*problem);
    }
  }
  if (settings.output == OutputKind::Queue && settings.queue.empty()) {
    return damaged("output is queue, and no queue is named");
  }
  return ParsedSettings{settings, ""};
}

std::string formatPrinterSettings(const PrinterSettings& s) {
  std::string out =
      "# MAILDECK printer settings, written by the printer setup screen (P on the\n"
      "# printing option screen). output: line-printer (LPT1), pdf (a new file each\n"
      "# run, in pdf-folder, else beside the label set) or queue (a print queue).\n"
      "# Each stock: its sheet template, then how far to move the labels right and\n"
      "# down on the sheet, in millimetres.\n";
  out += "output = " + std::string(kOutputNames[static_cast<int>(s.output)]) + "\n";
  out += "queue = " + s.queue + "\n";
  out += "pdf-folder = " + s.pdfFolder + "\n";
  for (int stock = 1; stock <= stock::kCount; ++stock) {
    const StockSheet& sheet = s.sheetFor(stock);
    out += std::string(stockInfo(stock).key) + " = " + sheet.templateName + " " + millimetreText(sheet.offsetXMm) +
           " " + millimetreText(sheet.offsetYMm) + "\n";
  }
  return out;
}

LoadedSettings loadPrinterSettings(Context& ctx) {
  std::optional<std::string> text;
  try {
    text = ctx.printerSettingsFile.read();
  } catch (const IoError& e) {
    return LoadedSettings{PrinterSettings{}, "Printer settings unreadable: LPT1 in use", describe(e)};
  }
  if (!text) return LoadedSettings{};
  ParsedSettings parsed = parsePrinterSettings(*text);
  if (!parsed.settings) {
    return LoadedSettings{PrinterSettings{}, "Printer settings damaged: LPT1 in use", parsed.problem};
  }
  return LoadedSettings{*parsed.settings, "", ""};
}

void savePrinterSettings(Context& ctx, const PrinterSettings& settings) {
  ctx.printerSettingsFile.write(formatPrinterSettings(settings));
}

std::string outputTitle(const PrinterSettings& settings) {
  switch (settings.output) {
    case OutputKind::LinePrinter:
      return "LPT1";
    case OutputKind::PdfFile:
      return "PDF FILES";
    case OutputKind::Queue:
      return "QUEUE " + settings.queue;
  }
  return "";
}

}  // namespace maildeck
