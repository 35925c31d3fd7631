/*
 * Takes a batch command line apart with CLI11 and hands it to the function that carries the
 * command out. Options are bound to local variables and request structs in runBatch; parsing fills
 * them in, and what they hold is then turned into the arguments of one command function. The
 * parser insists on exactly one command, so the branches after it end with the export, which needs
 * no test of its own. The set name is checked before any command runs, and an export's output path
 * is compared with the set's own files before anything is opened for writing. runBatchMain
 * supplies the real disk, streams and settings, and turns an exception that gets this far into a
 * failure status.
 */
#include "app/batch.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "app/duplicates_command.h"
#include "app/print_command.h"
#include "app/zips_command.h"
#include "data/file_set.h"
#include "platform/ascii.h"
#include "platform/paths.h"
#include "platform/posix_files.h"
#include "platform/settings_file.h"
#include "platform/shown_text.h"
#include "printing/stocks.h"

#ifndef MAILDECK_VERSION
// Stands in when the build defines no version; both the version flag and the text printed for it
// use this macro.
#define MAILDECK_VERSION "unknown"
#endif

namespace maildeck {

namespace {

// Counted over the whole name as typed, folders included, and in bytes, so a letter outside ASCII
// takes more than one.
constexpr size_t kMaxSetName = 24;

// The stocks as the command line names them, in the order of their numbers.
std::vector<std::string> stockKeys() {
  // Built from kStocks itself, so a stock added to that table is accepted by --stock without a
  // change here; the words in that option's help text are written out by hand.
  std::vector<std::string> keys;
  for (const Stock& s : kStocks) keys.emplace_back(s.key);
  return keys;
}

// A name from the command line as messages show it.
std::string shownName(const std::string& text) { return shownText(text, 120); }

}  // namespace

// Works on the text alone and does not look at the disk. "lists/clients" has its slash at 5, so
// the file part starts at 6 and the result is "lists/CLIENTS".
std::string batchSetName(const std::string& typed) {
  // The test for an empty name has to come first, as back() may not be called on an empty string.
  // A name ending in a slash has a folder but no file part.
  if (typed.empty() || typed.size() > kMaxSetName || typed.back() == '/') return "";
  size_t slash = typed.find_last_of('/');
  size_t file = slash == std::string::npos ? 0 : slash + 1;
  // Folders keep their case: on this file system it is part of their name.
  std::string name = typed.substr(0, file) + upperCase(typed.substr(file));
  // A zero byte would end the name early wherever it is passed on as a C string, and a different
  // file would be opened.
  if (name.find('\0') != std::string::npos) return "";
  return name;
}

// Compares the output with the four file names of the set, first as files on the disk and then by
// name and folder. The second comparison is needed because a file that does not exist yet cannot
// be found to be the same as another.
bool isFileOfSet(BatchEnv& env, const std::string& output, const std::string& base) {
  // A lone hyphen means standard output and not a file of that name.
  if (output == "-") return false;
  const std::string name = fileNameOf(output);
  for (const std::string& own : {FileSet::labelFileName(base), FileSet::indexFileName(base),
                                 FileSet::settingsFileName(base), FileSet::numberFileName(base)}) {
    if (output == own || env.sameFile(output, own)) return true;
    // One not there yet: its name, in any letter case, in the set's folder
    // reached by any path (./, .., a link to the folder).
    if (equalsIgnoringCase(name, fileNameOf(own)) &&
        (folderOf(output) == folderOf(own) || env.sameFile(folderOf(output), folderOf(own)))) {
      // For "sub/../DECK.RET" the file name matches and the folder "sub/.." is the set's folder,
      // so the path is refused even while DECK.RET is missing.
      return true;
    }
  }
  return false;
}

// The options keep references to the variables declared here, so each of these must live until the
// parse is over. The value a variable starts with is what the command gets when its option is left
// out.
int runBatch(const std::vector<std::string>& args, BatchEnv& env) {
  CLI::App app{
      "MAILDECK: mailing lists and labels. Without arguments, or with only --set NAME, it runs the "
      "full-screen program."};
  app.name("maildeck");
  // Giving this flag makes the parse throw CallForVersion, which is answered below.
  app.set_version_flag("--version", std::string("maildeck ") + MAILDECK_VERSION);
  // The dispatch at the end relies on this: with exactly one command parsed, whatever is none of
  // the others must be the export.
  app.require_subcommand(1, 1);
  std::string setName = "DECK";
  app.add_option("--set", setName,
                 "the label file set to use, as the change of label file takes it (default DECK "
                 "in the current folder)");

  // Each command is given fallthrough, which passes options it does not know up to the program.
  // That is what lets --set stand after the command's name as well as before it.
  CLI::App* import =
      app.add_subcommand("import", "file the contacts of CSV or vCard files as new labels");
  import->fallthrough();
  std::vector<std::string> inputs;
  bool dryRun = false;
  import->add_option("FILE", inputs, "CSV or vCard files (- for standard input)")->required();
  import->add_flag("--dry-run", dryRun, "show what would be filed and write nothing");
  // Stays empty when the option is not given, which is later passed on as no encoding at all and
  // not as a default one.
  std::string encodingName;
  import
      ->add_option("--encoding", encodingName,
                   "utf-8 or windows-1252: the files' encoding, where no byte-order mark says")
      ->check(CLI::IsMember({"utf-8", "windows-1252"}));
  // The check lets through just these two words, so the dispatch can test for "dmy" and treat
  // anything else as month first.
  std::string dateOrder = "mdy";
  import
      ->add_option("--dates", dateOrder,
                   "mdy (the default): 03/04/1980 is 4 March; dmy: it is 3 April")
      ->check(CLI::IsMember({"mdy", "dmy"}));
  bool skipDuplicates = false;
  import->add_flag("--skip-duplicates", skipDuplicates,
                   "file no record that duplicates a label of the set or a record before it");
  import->footer(
      "CSV files need a header row naming the columns; vCard 2.1, 3.0 and 4.0 are read.\n"
      "A file that is not UTF-8 is read as Windows-1252 (Latin-1), and the summary says so;\n"
      "a byte-order mark (UTF-8, UTF-16) decides before --encoding.\n"
      "Importing the same file a second time adds its labels again, unless --skip-duplicates\n"
      "is given: a record the duplicates command would group with a live label, or with a\n"
      "record filed before it, is then left out and counted. A free-style label whose title\n"
      "is already used is skipped. Category names are kept in plain ASCII (Café as Cafe).\n"
      "Dates are stored as YYYYMMDD, a date without a year as --MMDD; a phone number too\n"
      "long for its field is stored without its blanks, brackets, dots and hyphens. Exit\n"
      "status: 0 when every record of every file was filed (empty rows and cards, and\n"
      "duplicates skipped as asked, aside), 1 when a record or file was skipped or the import\n"
      "stopped (the summary says which and why), 2 usage error.");

  // The variable cannot be called export like its command, since that is a C++ keyword.
  CLI::App* exportCmd = app.add_subcommand("export", "write the live labels in index order");
  exportCmd->fallthrough();
  // Empty means that nobody chose a format, and the output's name may then decide.
  std::string formatName;
  std::string output = "-";
  exportCmd->add_option("--format", formatName, "csv (the default) or vcard (vCard 3.0)")
      ->check(CLI::IsMember({"csv", "vcard"}));
  exportCmd->add_option("-o,--output", output, "the file to write (default standard output)");
  exportCmd->footer(
      "Deleted labels are left out. The format follows the output's name (.vcf, .vcard) unless\n"
      "--format says. Exit status: 0 done, 1 failed (the message says why), 2 usage error.");

  CLI::App* sheets = app.add_subcommand("sheets", "list the sheet templates that print can use");
  sheets->fallthrough();
  std::string filter;
  sheets->add_option("WORD", filter,
                     "only the templates whose name, product code or description has it");

  CLI::App* print =
      app.add_subcommand("print", "print the labels onto sheets: a PDF or a print queue");
  print->fallthrough();
  PrintRequest request;
  print->add_option("--sheet", request.sheet, "the sheet template, by name or product code")
      ->required();
  print
      ->add_option("--stock", request.stock,
                   "one-across (the default), two-across, rolodex, envelopes or shipping")
      ->check(CLI::IsMember(stockKeys()));
  // The pointer is kept so that --all can demand this option; --all alone is a usage error.
  CLI::Option* categories =
      print->add_option("--categories", request.categories,
                        "only labels in any of these categories (digits 1-9, comma between)");
  print->add_flag("--all", request.all, "only labels in all of the categories given")
      ->needs(categories);
  print->add_option("--first-cell", request.firstCell,
                    "the first free cell of a partly used sheet (1 is top left)");
  print->add_option("--offset", request.offset,
                    "X,Y in millimetres: moves everything right and down (calibration)");
  print->add_flag("--outline", request.outline, "draw the edges of the cells");
  print->add_flag("--alignment-page", request.alignmentPage,
                  "print one page of every cell's edge and number and marks 10 mm from the "
                  "top-left corner, to measure the offset by, and no labels");
  CLI::Option* pdf = print->add_option("-o,--output", request.output, "the PDF file to write");
  CLI::Option* queue = print->add_option("--queue", request.queue, "the print queue to send it to");
  // CLI11 applies an exclusion both ways, so one call is enough. Neither option is required here,
  // so a command line with no destination still reaches runPrint.
  pdf->excludes(queue);
  // No check is attached here, unlike --stock, so runPrint receives the value as given and has to
  // judge it. The same goes for --break.
  print->add_option("--order", request.order,
                    "index (the default) or zip: by ZIP code, then +4, then index position; "
                    "labels without a ZIP last");
  print->add_option("--break", request.breakDigits,
                    "3 or 5, with --order zip: each group of labels sharing that many ZIP digits "
                    "starts a new sheet");
  // Intelligent Mail barcodes.
  print->add_flag("--imb", request.imb,
                  "an Intelligent Mail barcode with each label whose ZIP code is 5 or 9 digits, "
                  "from the barcode settings kept in printer.conf");
  // The parser just fills in the fields; it does not switch request.imb on when one of these
  // options is given, so runPrint has to draw that from the fields.
  print->add_option("--imb-mailer-id", request.imbMailerId,
                    "the Mailer ID, 6 or 9 digits (kept for the next runs; implies --imb)");
  print->add_option("--imb-service", request.imbService,
                    "the service type ID, 3 digits (kept; implies --imb)");
  print->add_option("--imb-barcode-id", request.imbBarcodeId,
                    "the barcode ID, 2 digits, the second 0 to 4 (default 00; kept; implies --imb)");
  print->add_option("--imb-place", request.imbPlace,
                    "above or below the address (default below; kept; implies --imb)");
  print->add_flag("--imb-human-readable", request.imbHumanReadable,
                  "print the barcode's digits under the bars (implies --imb)");
  print->footer(
      "Prints the live labels in index order (or ZIP order), one a cell; the index is left as\n"
      "it is. Exit status: 0 printed (the line says how many labels on how many pages, and\n"
      "where), 1 failed (the message says why), 2 usage error. With barcodes each one gets the\n"
      "next serial number; the next free one is kept in printer.conf after every run, also\n"
      "one that failed.");

  // Set last, so that the commands do not take it for their own help.
  app.footer(
      "Run 'maildeck COMMAND --help' for a command's options. Exit status: 0 done, 1 failed\n"
      "(the message says why), 2 usage error.");

  CLI::App* duplicates = app.add_subcommand(
      "duplicates", "list the groups of duplicate labels, or merge each into one");
  duplicates->fallthrough();
  DuplicatesRequest dupes;
  std::string dupesFormat = "text";
  // Kept for --merge to exclude. What counts is that the option was given, so "--merge --format
  // text" is refused too, although text is the default.
  CLI::Option* dupesFormatOption =
      duplicates->add_option("--format", dupesFormat, "text (the default) or csv, one row a label")
          ->check(CLI::IsMember({"text", "csv"}));
  duplicates->add_flag("--household", dupes.household,
                       "group by address alone: same street and ZIP, any name");
  duplicates
      ->add_flag("--merge", dupes.merge,
                 "merge each group into the label with the most filled fields")
      ->excludes(dupesFormatOption);

  CLI::App* zips = app.add_subcommand(
      "zips", "count the live labels by ZIP code and 3-digit prefix, in ZIP order");
  zips->fallthrough();
  ZipsRequest zipsRequest;
  std::string zipsFormat = "text";
  CLI::Option* zipsCategories =
      zips->add_option("--categories", zipsRequest.categories,
                       "only labels in any of these categories (digits 1-9, comma between)");
  zips->add_flag("--all", zipsRequest.all, "only labels in all of the categories given")
      ->needs(zipsCategories);
  zips->add_option("--format", zipsFormat, "text (the default) or csv")
      ->check(CLI::IsMember({"text", "csv"}));
  zips->footer(
      "A ZIP is 5 digits, or 9 with or without a hyphen; a free-style label's is the one its\n"
      "lowest line ends in. ZIPs of 10 or more labels (a bundle) are marked *. Writes\n"
      "nothing. Exit status: 0 done, 1 failed (the message says why), 2 usage error.");

  // This form of parse takes its arguments from the back of the vector, so they go in reversed:
  // "export -o x" becomes "x", "-o", "export". It also consumes the vector, hence the copy.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // The handlers for help and version must stay ahead of the one for ParseError: their exceptions
  // derive from it, and would otherwise be reported as usage errors with status 2.
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // When a command was named before --help, CLI11 passes the request on and this gives that
    // command's help.
    env.out << app.help();
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    env.out << app.help("", CLI::AppFormatMode::All);
    return kExitOk;
  } catch (const CLI::CallForVersion&) {
    env.out << "maildeck " << MAILDECK_VERSION << '\n';
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    env.err << "maildeck: " << e.what() << "\nRun 'maildeck --help' for usage.\n";
    return kExitUsage;
  }

  // Checked before the disk is searched, so that setNameFor sees a name already found acceptable.
  std::string base = batchSetName(setName);
  if (base.empty()) {
    // The name is shown as typed, because the converted one is empty at this point.
    env.err << "maildeck: --set: not a label file set name: '" << shownName(setName)
            << "' (1 to 24 characters)\n";
    return kExitUsage;
  }
  base = setNameFor(env.fs, setName);  // an existing set spelt otherwise is that set
  if (import->parsed()) {
    // An optional, so that runImport can tell "not said" from either of the two encodings.
    std::optional<Encoding> encoding;
    if (encodingName == "utf-8") encoding = Encoding::Utf8;
    if (encodingName == "windows-1252") encoding = Encoding::Windows1252;
    return runImport(
        env, base, inputs,
        ImportOptions{dryRun, encoding,
                      dateOrder == "dmy" ? DateOrder::DayFirst : DateOrder::MonthFirst,
                      skipDuplicates});
  }
  // Needs no label set, though a --set name that cannot be used has already been refused above.
  if (sheets->parsed()) return listSheets(env, filter);
  if (print->parsed()) {
    // The count tells an option that was given from one left out, which the stored value alone may
    // not show, for instance when an empty text was given.
    request.categoriesGiven = print->count("--categories") > 0;
    request.breakGiven = print->count("--break") > 0;
    // The barcodes' serial numbers are kept in the user's settings file.
    UserSettingsFile settingsFile(printerSettingsPath());
    return runPrint(env, base, request, &settingsFile);
  }
  if (zips->parsed()) {
    zipsRequest.categoriesGiven = zips->count("--categories") > 0;
    zipsRequest.csv = zipsFormat == "csv";
    return runZips(env, base, zipsRequest);
  }
  if (duplicates->parsed()) {
    dupes.csv = dupesFormat == "csv";
    // Handed on from the environment; runBatchMain fills this member in, while the tests leave it
    // at its default.
    dupes.marks = env.setStateFiles;
    return runDuplicates(env, base, dupes);
  }

  ExportFormat format = ExportFormat::Csv;
  // An explicit --format wins over the name, so "-o list.vcf --format csv" writes CSV. Standard
  // output, "-", has neither ending and stays CSV.
  if (formatName == "vcard" || (formatName.empty() && (endsWithIgnoringCase(output, ".vcf") ||
                                                       endsWithIgnoringCase(output, ".vcard")))) {
    format = ExportFormat::Vcard;
  }
  // The export would replace the set's own file with its text.
  if (isFileOfSet(env, output, base)) {
    // A usage error, raised before runExport is called, so the set's file has not been opened for
    // writing.
    env.err << "maildeck: -o " << shownName(output) << " is a file of the set itself\n";
    return kExitUsage;
  }
  return runExport(env, base, format, output);
}

int runBatchMain(int argc, char** argv) {
  // Skips the program's name, so argc must be at least 1.
  std::vector<std::string> args(argv + 1, argv + argc);
  // Relative set names start from the current folder; the state files below are given the same
  // starting point.
  PosixFileSystem fs(".");
  UserSetStateFiles marks(userStateFolder(), ".");
  BatchEnv env{fs,       openByteSource,           openByteSink, std::cout, std::cerr,
               standardErrorIsTerminal(), sameFile, &marks};
  // Covers the errors that a command does not report itself. They end in one line and status 1 and
  // do not abort the program.
  try {
    int status = runBatch(args, env);
    std::cout.flush();
    return status;
  } catch (const std::exception& e) {
    std::cerr << "maildeck: " << e.what() << '\n';
    return kExitFailed;
  }
}

}  // namespace maildeck
