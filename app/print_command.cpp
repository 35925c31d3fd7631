#include "app/print_command.h"

#include <charconv>
#include <cmath>
#include <iomanip>
#include <optional>
#include <sstream>

#include "app/batch.h"
#include "data/file_set.h"
#include "data/read_only_set.h"
#include "platform/ascii.h"
#include "platform/print_queue.h"
#include "platform/settings_file.h"
#include "platform/shown_text.h"
#include "printing/alignment_page.h"
#include "printing/mailing_list.h"
#include "printing/printer_settings.h"
#include "printing/sheet_printer.h"
#include "printing/stocks.h"

namespace maildeck {

namespace {

// Names and messages carry what the command line was given, which may hold
// control characters: they reach the terminal only as shownText gives them.
constexpr size_t kShown = 240;

// No one at a keyboard: nothing is ever typed while a run goes on, and a
// prompt that waits for a key (load the next envelope) is answered at once,
// since a sheet needs no one to feed it.
class NoKeyboard : public Terminal {
 public:
  void present(const Screen&) override {}
  std::optional<Key> readKey(double timeoutSeconds) override {
    // Only a negative timeout gets Enter. A timed read gets no key, so code that merely looks for
    // a key during the run does not see a stream of Enters.
    if (timeoutSeconds < 0) return kEnter;
    return std::nullopt;
  }
};

// Nothing in a batch run waits or beeps.
class StandingClock : public Clock {
 public:
  // Time stands still here, so code run on this clock must not loop until a later time is reached.
  double now() override { return 0; }
  void sleepFor(double) override {}
};

class Silence : public Speaker {
 public:
  void errorTone() override {}
  void noticeTone() override {}
};

// A run to sheets never reaches the line printer.
class NoPrinter : public Printer {
 public:
  size_t writeLines(std::span<const std::string>) override { return 0; }
};

std::string pageName(const SheetTemplate& t) {
  auto near = [](double a, double b) { return std::abs(a - b) < 0.3; };
  if (near(t.pageWidthMm, 215.9) && near(t.pageHeightMm, 279.4)) return "Letter";
  if (near(t.pageWidthMm, 210) && near(t.pageHeightMm, 297)) return "A4";
  return decimalText(t.pageWidthMm, 1, true) + " x " + decimalText(t.pageHeightMm, 1, true) + " mm";
}

// Finds the word anywhere in the name, the description or an alias, with both sides put in lower
// case. An empty word would match each template.
bool mentions(const SheetTemplate& t, std::string_view word) {
  auto contains = [&](std::string_view text) {
    return lowerCase(text).find(lowerCase(word)) != std::string::npos;
  };
  if (contains(t.name) || contains(t.description)) return true;
  for (const std::string& alias : t.aliases) {
    if (contains(alias)) return true;
  }
  return false;
}

// A template file's names and codes are text from outside: they reach the
// terminal as shownText gives them.
void listLine(BatchEnv& env, const std::string& name, const std::string& page,
              const std::string& cells, const std::string& label, const std::string& codes) {
  env.out << std::left << std::setw(18) << shownText(name, kShown) << ' ' << std::setw(20)
          << shownText(page, kShown) << ' ' << std::setw(8) << cells << ' ' << std::setw(15)
          << label << ' ' << shownText(codes, kShown) << '\n';
}

}  // namespace

int listSheets(BatchEnv& env, const std::string& filter) {
  int shown = 0;
  bool fromFiles = false;
  for (const SheetTemplate& t : sheetTemplates()) {
    if (!filter.empty() && !mentions(t, filter)) continue;
    if (shown == 0) listLine(env, "NAME", "PAGE", "CELLS", "LABEL (MM)", "PRODUCT CODES");
    if (!t.source.empty() && !fromFiles) {
      env.out << "\nFrom the label designer's template files:\n";
      fromFiles = true;
    }
    std::string cells =
        t.envelope ? "envelope" : std::to_string(t.columns) + " x " + std::to_string(t.rows);
    // A file's template also answers to its equivalents' names ("avery-5260"):
    // their codes are enough to show.
    const std::string brand = t.name.substr(0, t.name.find('-') + 1);
    std::string codes;
    for (const std::string& alias : t.aliases) {
      if (!t.source.empty() && alias.rfind(brand, 0) == 0) continue;
      codes += (codes.empty() ? "" : " ") + alias;
    }
    listLine(env, t.name, pageName(t), cells,
             decimalText(t.labelWidthMm, 1, true) + " x " + decimalText(t.labelHeightMm, 1, true),
             codes);
    ++shown;
  }
  if (shown == 0) {
    env.err << "maildeck: no sheet template matches " << shownText(filter, kShown) << '\n';
    return kExitFailed;
  }
  // The whole list says what the template files held that it leaves out.
  if (filter.empty()) {
    for (const std::string& why : sheetTemplateRefusals()) {
      env.err << "maildeck: left out: " << shownText(why, kShown) << '\n';
    }
  }
  return kExitOk;
}

namespace {

// The whole text must be a number: 1.5mm fails because parsing stops before the end. from_chars
// ignores the locale and takes neither leading spaces nor a plus sign, but it does read inf and
// nan, hence the isfinite test.
std::optional<double> number(std::string_view text) {
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

int deliver(BatchEnv& env, const std::string& base, const PrintRequest& request,
            const std::string& pdf, const std::string& counts);

}  // namespace

// "1,3" as a flag string from category 1 up to the highest: "TFT".
std::optional<std::string> categoryChoice(const std::string& list) {
  std::string flags;
  size_t start = 0;
  // The <= lets an empty list, or the end after a trailing comma, through as one more empty item,
  // which is then refused. Without it, "1," would pass as "1".
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string_view item(list.data() + start, comma - start);
    if (item.size() != 1 || item[0] < '1' || item[0] > '9') return std::nullopt;
    size_t n = static_cast<size_t>(item[0] - '0');
    // The string grows only as far as the highest digit so far: with "1,3" it is T, then TFF, then
    // TFT. The order of the digits and repeats make no difference.
    if (flags.size() < n) flags.resize(n, 'F');
    flags[n - 1] = 'T';
    start = comma + 1;
  }
  return flags;
}

namespace {

// The barcode settings of a run: the settings file's, with what the command
// line gives over them. The file as it was read comes back in `text`.
struct BarcodeRun {
  PrinterSettings settings;
  std::optional<std::string> text;
};

std::optional<std::string> readBarcodeSettings(SettingsFile& file, const PrintRequest& request,
                                               BarcodeRun& run) {
  run.text = file.read();
  if (run.text) {
    // A barcode line that cannot be read would number from 0 again: refused.
    // The file's other lines are the full-screen program's business.
    int number = 0;
    for (size_t start = 0; start < run.text->size();) {
      size_t end = std::min(run.text->find('\n', start), run.text->size());
      const std::string line = run.text->substr(start, end - start);
      start = end + 1;
      ++number;
      if (line.find_first_not_of(" \t") == std::string::npos ||
          line.compare(line.find_first_not_of(" \t"), 3, "imb") != 0) {
        continue;
      }
      ParsedSettings alone = parsePrinterSettings(line, false);
      if (!alone.whole()) {
        return file.path() + ": line " + std::to_string(number) +
               alone.problems.front().substr(alone.problems.front().find(':'));
      }
    }
    run.settings = parsePrinterSettings(*run.text, false, file.homeFolder()).settings;
  }
  // Whether the full-screen program prints barcodes stays the file's to say.
  PrinterSettings& s = run.settings;
  if (!request.imbMailerId.empty()) s.imbMailerId = request.imbMailerId;
  if (!request.imbService.empty()) s.imbService = request.imbService;
  if (!request.imbBarcodeId.empty()) s.imbBarcodeId = request.imbBarcodeId;
  if (!request.imbPlace.empty()) s.imbAbove = request.imbPlace == "above";
  return std::nullopt;
}

// Keeps the settings with the next free serial number; the problem, or nothing.
std::optional<std::string> keepBarcodeSettings(SettingsFile& file, BarcodeRun& run,
                                               long long nextSerial) {
  run.settings.imbNextSerial = nextSerial;
  try {
    file.write(formatPrinterSettings(run.settings, run.text, file.homeFolder()));
  } catch (const IoError& e) {
    return "cannot keep the next serial number " + std::to_string(nextSerial) + " in " +
           file.path() + ": " + describe(e);
  }
  return std::nullopt;
}

}  // namespace

int runPrint(BatchEnv& env, const std::string& base, const PrintRequest& request,
             SettingsFile* settingsFile) {
  auto usage = [&](const std::string& message) {
    env.err << "maildeck: " << shownText(message, kShown)
            << "\nRun 'maildeck print --help' for usage.\n";
    return kExitUsage;
  };
  if (request.output.empty() && request.queue.empty())
    return usage("print needs -o FILE or --queue NAME");
  Selection selection;
  if (!request.categories.empty() || request.categoriesGiven) {
    std::optional<std::string> choice = categoryChoice(request.categories);
    if (!choice) return usage("--categories: digits 1 to 9 with commas between, like 1,3");
    selection.mode = request.all ? SelectionMode::All : SelectionMode::Any;
    selection.categoryChoice = *choice;
  }
  RunOrder order;
  if (request.order == "zip") {
    order.order = PrintOrder::Zip;
  } else if (request.order != "index") {
    return usage("--order: index or zip, not '" + request.order + "'");
  }
  if (request.breakGiven) {
    if (request.breakDigits != "3" && request.breakDigits != "5") {
      return usage("--break: 3 or 5 (ZIP digits a group shares), not '" + request.breakDigits + "'");
    }
    if (order.order != PrintOrder::Zip) return usage("--break goes with --order zip");
    order.breakDigits = request.breakDigits[0] - '0';
  }
  SheetOptions options{
      .templateName = request.sheet, .firstCell = request.firstCell, .outline = request.outline};
  if (!request.offset.empty()) {
    size_t comma = request.offset.find(',');
    std::optional<double> x = number(std::string_view(request.offset).substr(0, comma));
    std::optional<double> y = comma == std::string::npos
                                  ? std::nullopt
                                  : number(std::string_view(request.offset).substr(comma + 1));
    if (!x || !y) return usage("--offset: two numbers of millimetres, like 1.5,-0.5");
    options.offsetXMm = *x;
    options.offsetYMm = *y;
  }
  if (!request.output.empty() && isFileOfSet(env, request.output, base)) {
    return usage("-o " + request.output + " is a file of the set itself");
  }
  if (!request.queue.empty() && !plausibleQueueName(request.queue)) {
    return usage("--queue: '" + request.queue + "' cannot be the name of a print queue");
  }
  // --- Intelligent Mail barcodes: their fields checked before the run ---
  BarcodeRun barcodeRun;
  const bool barcodes = request.barcodes() && !request.alignmentPage;
  if (barcodes) {
    if (!request.imbPlace.empty() && request.imbPlace != "above" && request.imbPlace != "below") {
      return usage("--imb-place: above or below");
    }
    if (!settingsFile) {
      env.err << "maildeck: no settings file to keep the barcodes' serial numbers in\n";
      return kExitFailed;
    }
    std::optional<std::string> problem;
    try {
      problem = readBarcodeSettings(*settingsFile, request, barcodeRun);
    } catch (const IoError& e) {
      problem = "cannot read " + settingsFile->path() + ": " + describe(e);
    }
    if (problem) {
      env.err << "maildeck: " << shownText(*problem, kShown) << '\n';
      return kExitFailed;
    }
    const PrinterSettings& s = barcodeRun.settings;
    if (s.imbMailerId.empty() || s.imbService.empty()) {
      return usage("barcodes need --imb-mailer-id and --imb-service (once; they are kept in " +
                   settingsFile->path() + ")");
    }
    options.barcode = barcodeOptionsOf(s);
    options.barcode.enabled = true;
    options.barcode.humanReadable = request.imbHumanReadable;
    if (std::optional<std::string> wrong = barcodeProblem(options.barcode)) {
      // Numbers used up is no mistake of the command line's.
      if (s.imbNextSerial > lastImbSerial(s.imbMailerId)) {
        env.err << "maildeck: " << shownText(*wrong, kShown) << '\n';
        return kExitFailed;
      }
      return usage(*wrong);
    }
  }
  // --- end of the barcode checks ---
  const int stock = stockNumber(request.stock);
  try {
    layOutSheet(options, stock);
  } catch (const SheetError& e) {
    return usage(e.what());
  }
  if (request.alignmentPage) {
    // One page of the template alone: no label is read, and no set is needed.
    std::string pdf;
    try {
      pdf = alignmentPagePdf(options, stock);
    } catch (const SheetError& e) {
      env.err << "maildeck: " << shownText(e.what(), kShown) << '\n';
      return kExitFailed;
    }
    const std::string name = layOutSheet(options, stock).sheet.name;
    return deliver(env, base, request, pdf, "alignment page of " + name);
  }
  // Options that lay out well and still no document: the font is missing.
  std::unique_ptr<SheetPrinter> sheet;
  try {
    sheet = std::make_unique<SheetPrinter>(options, stock);
  } catch (const SheetError& e) {
    env.err << "maildeck: " << shownText(e.what(), kShown) << '\n';
    return kExitFailed;
  }

  if (!env.fs.readText(FileSet::labelFileName(base), 1)) {
    env.err << "maildeck: there is no label file set " << shownText(base, kShown) << " (no "
            << shownText(FileSet::labelFileName(base), kShown) << ")\n";
    return kExitFailed;
  }
  NoKeyboard keyboard;
  StandingClock clock;
  Console console(keyboard, clock);
  Silence speaker;
  NoPrinter printer;
  FileSet files;
  RunState state;
  ScreenState screenState;
  // The command delivers the document itself, and takes no printer settings.
  CupsSpooler spooler;
  UserSettingsFile noSettings{""};
  UserSetStateFiles noStates{""};
  Context ctx{console, speaker, printer, env.fs, files, state, screenState, spooler, noSettings,
              noStates};
  state.baseName = base;
  selectStock(state, stock);
  // The serial numbers the run gave out are kept as used whatever becomes
  // of it, before its document goes anywhere.
  auto keepSerials = [&]() -> bool {
    if (!barcodes || sheet->nextSerial() == barcodeRun.settings.imbNextSerial) return true;
    if (std::optional<std::string> problem =
            keepBarcodeSettings(*settingsFile, barcodeRun, sheet->nextSerial())) {
      env.err << "maildeck: " << shownText(*problem, kShown) << '\n';
      return false;
    }
    return true;
  };
  try {
    // The labels and return address the program would print, with nothing
    // written to the set (what opening repairs is repaired in memory only).
    openFileSetForReading(env.fs, files, state);
    try {
      printMailingList(ctx, *sheet, selection, order);
    } catch (...) {
      keepSerials();
      throw;
    }
    // Everything is read: the set is let go before the PDF is handed over,
    // which may wait for its reader (a named pipe, a print service).
    files.close();
  } catch (const IoError& e) {
    env.err << "maildeck: cannot read the label file set " << shownText(base, kShown) << ": "
            << shownText(describe(e), kShown) << '\n';
    return kExitFailed;
  } catch (const FileSetInUse&) {
    env.err << setInUseMessage(shownText(base, kShown)) << '\n';
    return kExitFailed;
  } catch (const SetRefused& e) {
    env.err << "maildeck: " << shownText(e.what(), kShown) << '\n';
    return kExitFailed;
  } catch (const SheetError& e) {
    env.err << "maildeck: " << shownText(e.what(), kShown) << '\n';
    return kExitFailed;
  }
  if (sheet->labels() == 0) {
    env.err << "maildeck: no labels selected\n";
    return kExitFailed;
  }
  if (!keepSerials()) return kExitFailed;
  const int labels = sheet->labels();
  const int pages = sheet->pages();
  std::string pdf;
  try {
    pdf = sheet->finish();
  } catch (const SheetError& e) {
    env.err << "maildeck: " << shownText(e.what(), kShown) << '\n';
    return kExitFailed;
  }
  std::string counts = std::to_string(labels) + (labels == 1 ? " label" : " labels") +
                       (order.order == PrintOrder::Zip ? " in ZIP order" : "") + " on " +
                       std::to_string(pages) + (pages == 1 ? " page" : " pages");
  if (barcodes) {
    counts += ", " + std::to_string(sheet->barcodes()) + " with barcodes";
    if (sheet->withoutBarcode() > 0) {
      counts += ", " + std::to_string(sheet->withoutBarcode()) +
                " without (no 5- or 9-digit ZIP code)";
    }
  }
  return deliver(env, base, request, pdf, counts);
}

namespace {

// The PDF to the queue or the file the command line names; `what` begins the
// line that says where it went.
int deliver(BatchEnv& env, const std::string& base, const PrintRequest& request,
            const std::string& pdf, const std::string& counts) {
  if (!request.queue.empty()) {
    try {
      int job = submitPdf(request.queue, "MAILDECK " + base, pdf);
      env.out << counts << ": queue " << shownText(request.queue, kShown) << ", job " << job
              << '\n';
    } catch (const PrintQueueError& e) {
      env.err << "maildeck: " << shownText(e.what(), kShown) << '\n';
      return kExitFailed;
    }
    return kExitOk;
  }
  try {
    std::unique_ptr<ByteSink> sink = env.openOutput(request.output);
    sink->write(pdf);
    sink->commit();
  } catch (const FolderNotFlushed& e) {
    // The PDF is there whole; only its name may not outlast a power cut.
    env.out << counts << ": " << shownText(request.output, kShown) << '\n';
    env.err << "maildeck: " << shownText(request.output, kShown) << ": "
            << shownText(describe(e), kShown) << '\n';
    return kExitFailed;
  } catch (const IoError& e) {
    env.err << "maildeck: cannot write " << shownText(request.output, kShown) << ": "
            << shownText(describe(e), kShown) << '\n';
    return kExitFailed;
  }
  env.out << counts << ": " << shownText(request.output, kShown) << '\n';
  return kExitOk;
}

}  // namespace

}  // namespace maildeck
