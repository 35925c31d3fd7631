#include "app/print_command.h"

#include <charconv>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "data/file_set.h"
#include "data/read_only_set.h"
#include "exchange/text.h"
#include "platform/ascii.h"
#include "platform/print_queue.h"
#include "platform/settings_file.h"
#include "printing/mailing_list.h"
#include "printing/sheet_printer.h"
#include "printing/stocks.h"

namespace maildeck {

namespace {

// Names and messages carry what the command line was given, which may hold
// control characters: they reach the terminal only in a safe form.
std::string safe(std::string_view text) { return shownText(text, 240); }

// The stocks as the command line names them, in the order of their numbers.
std::vector<std::string> stockKeys() {
  std::vector<std::string> keys;
  for (const Stock& s : kStocks) keys.emplace_back(s.key);
  return keys;
}

// No one at a keyboard: nothing is ever typed while a run goes on, and a
// prompt that waits for a key (load the next envelope) is answered at once,
// since a sheet needs no one to feed it.
class NoKeyboard : public Terminal {
 public:
  void present(const Screen&) override {}
  std::optional<Key> readKey(double timeoutSeconds) override {
    if (timeoutSeconds < 0) return kEnter;
    return std::nullopt;
  }
};

// Nothing in a batch run waits or beeps.
class StandingClock : public Clock {
 public:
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

std::string mm(double v) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(1) << v;
  return s.str();
}

std::string pageName(const SheetTemplate& t) {
  auto near = [](double a, double b) { return std::abs(a - b) < 0.3; };
  if (near(t.pageWidthMm, 215.9) && near(t.pageHeightMm, 279.4)) return "Letter";
  if (near(t.pageWidthMm, 210) && near(t.pageHeightMm, 297)) return "A4";
  return mm(t.pageWidthMm) + " x " + mm(t.pageHeightMm) + " mm";
}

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

void listLine(BatchEnv& env, const std::string& name, const std::string& page,
              const std::string& cells, const std::string& label, const std::string& codes) {
  env.out << std::left << std::setw(18) << name << ' ' << std::setw(20) << page << ' '
          << std::setw(8) << cells << ' ' << std::setw(15) << label << ' ' << codes << '\n';
}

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
    std::string cells = t.envelope ? "envelope"
                                   : std::to_string(t.columns) + " x " + std::to_string(t.rows);
    // A file's template also answers to its equivalents' names ("avery-5260"):
    // their codes are enough to show.
    const std::string brand = t.name.substr(0, t.name.find('-') + 1);
    std::string codes;
    for (const std::string& alias : t.aliases) {
      if (!t.source.empty() && alias.rfind(brand, 0) == 0) continue;
      codes += (codes.empty() ? "" : " ") + alias;
    }
    listLine(env, t.name, pageName(t), cells, mm(t.labelWidthMm) + " x " + mm(t.labelHeightMm),
             codes);
    ++shown;
  }
  if (shown == 0) {
    env.err << "maildeck: no sheet template matches " << safe(filter) << '\n';
    return kExitFailed;
  }
  return kExitOk;
}

std::optional<double> number(std::string_view text) {
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

// "1,3" as a flag string from category 1 up to the highest: "TFT".
std::optional<std::string> categoryChoice(const std::string& list) {
  std::string flags;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string_view item(list.data() + start, comma - start);
    if (item.size() != 1 || item[0] < '1' || item[0] > '9') return std::nullopt;
    size_t n = static_cast<size_t>(item[0] - '0');
    if (flags.size() < n) flags.resize(n, 'F');
    flags[n - 1] = 'T';
    start = comma + 1;
  }
  return flags;
}

// The set's own files, which an output must never replace.
bool isFileOfSet(BatchEnv& env, const std::string& output, const std::string& base) {
  for (const std::string& own : {FileSet::labelFileName(base), FileSet::indexFileName(base),
                                 FileSet::settingsFileName(base), FileSet::numberFileName(base)}) {
    if (output == own || (output != "-" && env.sameFile(output, own))) return true;
  }
  return false;
}

}  // namespace

PrintCommands::PrintCommands(CLI::App& app) {
  sheets_ = app.add_subcommand("sheets", "list the sheet templates that print can use");
  sheets_->fallthrough();
  sheets_->add_option("WORD", filter_,
                      "only the templates whose name, product code or description has it");

  print_ = app.add_subcommand("print", "print the labels onto sheets: a PDF or a print queue");
  print_->fallthrough();
  print_->add_option("--sheet", sheet_, "the sheet template, by name or product code")
      ->required();
  print_->add_option("--stock", stock_, "one-across (the default), two-across, rolodex, "
                                        "envelopes or shipping")
      ->check(CLI::IsMember(stockKeys()));
  CLI::Option* categories =
      print_->add_option("--categories", categories_,
                         "only labels in any of these categories (digits 1-9, comma between)");
  print_->add_flag("--all", all_, "only labels in all of the categories given")->needs(categories);
  print_->add_option("--first-cell", firstCell_,
                     "the first free cell of a partly used sheet (1 is top left)");
  print_->add_option("--offset", offset_,
                     "X,Y in millimetres: moves everything right and down (calibration)");
  print_->add_flag("--outline", outline_, "draw the edges of the cells");
  CLI::Option* output = print_->add_option("-o,--output", output_, "the PDF file to write");
  CLI::Option* queue = print_->add_option("--queue", queue_, "the print queue to send it to");
  output->excludes(queue);
}

std::unique_ptr<BatchCommands> addPrintCommands(CLI::App& app) {
  return std::make_unique<PrintCommands>(app);
}

bool PrintCommands::parsed() const { return sheets_->parsed() || print_->parsed(); }

int PrintCommands::run(BatchEnv& env, const std::string& base) {
  if (sheets_->parsed()) return listSheets(env, filter_);

  auto usage = [&](const std::string& message) {
    env.err << "maildeck: " << safe(message) << "\nRun 'maildeck print --help' for usage.\n";
    return kExitUsage;
  };
  if (output_.empty() && queue_.empty()) return usage("print needs -o FILE or --queue NAME");
  Selection selection;
  if (!categories_.empty() || print_->count("--categories") > 0) {
    std::optional<std::string> choice = categoryChoice(categories_);
    if (!choice) return usage("--categories: digits 1 to 9 with commas between, like 1,3");
    selection.mode = all_ ? SelectionMode::All : SelectionMode::Any;
    selection.categoryChoice = *choice;
  }
  SheetOptions options{.templateName = sheet_, .firstCell = firstCell_, .outline = outline_};
  if (!offset_.empty()) {
    size_t comma = offset_.find(',');
    std::optional<double> x = number(std::string_view(offset_).substr(0, comma));
    std::optional<double> y =
        comma == std::string::npos ? std::nullopt : number(std::string_view(offset_).substr(comma + 1));
    if (!x || !y) return usage("--offset: two numbers of millimetres, like 1.5,-0.5");
    options.offsetXMm = *x;
    options.offsetYMm = *y;
  }
  if (!output_.empty() && isFileOfSet(env, output_, base)) {
    return usage("-o " + output_ + " is a file of the set itself");
  }
  if (!queue_.empty() && !plausibleQueueName(queue_)) {
    return usage("--queue: '" + queue_ + "' cannot be the name of a print queue");
  }
  const int stock = stockNumber(stock_);
  try {
    layOutSheet(options, stock);
  } catch (const SheetError& e) {
    return usage(e.what());
  }
  // Options that lay out well and still no document: the font is missing.
  std::unique_ptr<SheetPrinter> sheet;
  try {
    sheet = std::make_unique<SheetPrinter>(options, stock);
  } catch (const SheetError& e) {
    env.err << "maildeck: " << safe(e.what()) << '\n';
    return kExitFailed;
  }

  if (!env.fs.readText(FileSet::labelFileName(base), 1)) {
    env.err << "maildeck: there is no label file set " << safe(base) << " (no "
            << safe(FileSet::labelFileName(base)) << ")\n";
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
  Context ctx{console, speaker, printer, env.fs, files, state, screenState, spooler, noSettings};
  state.baseName = base;
  selectStock(state, stock);
  try {
    // The labels and return address the program would print, with nothing
    // written to the set (what opening repairs is repaired in memory only).
    openFileSetForReading(env.fs, files, state);
    printMailingList(ctx, *sheet, selection);
  } catch (const IoError& e) {
    env.err << "maildeck: cannot read the label file set " << safe(base) << ": " << safe(describe(e))
            << '\n';
    return kExitFailed;
  } catch (const SetRefused& e) {
    env.err << "maildeck: " << safe(e.what()) << '\n';
    return kExitFailed;
  } catch (const SheetError& e) {
    env.err << "maildeck: " << safe(e.what()) << '\n';
    return kExitFailed;
  }
  if (sheet->labels() == 0) {
    env.err << "maildeck: no labels selected\n";
    return kExitFailed;
  }
  const int labels = sheet->labels();
  const int pages = sheet->pages();
  std::string pdf;
  try {
    pdf = sheet->finish();
  } catch (const SheetError& e) {
    env.err << "maildeck: " << safe(e.what()) << '\n';
    return kExitFailed;
  }
  std::string counts = std::to_string(labels) + (labels == 1 ? " label" : " labels") + " on " +
                       std::to_string(pages) + (pages == 1 ? " page" : " pages");
  if (!queue_.empty()) {
    try {
      int job = submitPdf(queue_, "MAILDECK " + base, pdf);
      env.err << counts << ": queue " << safe(queue_) << ", job " << job << '\n';
    } catch (const PrintQueueError& e) {
      env.err << "maildeck: " << safe(e.what()) << '\n';
      return kExitFailed;
    }
    return kExitOk;
  }
  try {
    std::unique_ptr<ByteSink> sink = env.openOutput(output_);
    sink->write(pdf);
    sink->commit();
  } catch (const IoError& e) {
    env.err << "maildeck: cannot write " << safe(output_) << ": " << safe(describe(e)) << '\n';
    return kExitFailed;
  }
  env.err << counts << ": " << safe(output_) << '\n';
  return kExitOk;
}

}  // namespace maildeck
