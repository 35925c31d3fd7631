/*
 * Turns a command line into one run over a label file set and gives an exit status. runBatchMain
 * supplies the disk and the standard streams; runBatch parses, settles the set's name, refuses an
 * output that would overwrite the set, and hands over to runImport, runExport or an added command.
 * An import pumps pieces from a byte source through a CSV or vCard reader into a LabelImporter,
 * and ImportRun carries the outcome from one input to the next. An export reads the set, closes
 * it, and then commits its output.
 */
#include "exchange/batch.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <iostream>

#include "data/file_set.h"
#include "data/read_only_set.h"
#include "exchange/csv_reader.h"
#include "exchange/exporter.h"
#include "exchange/importer.h"
#include "exchange/text.h"
#include "exchange/vcard_reader.h"
#include "platform/posix_files.h"
#include "platform/ascii.h"

#ifndef MAILDECK_VERSION
#define MAILDECK_VERSION "unknown"
#endif

namespace maildeck {

namespace {

// Counted in bytes over the whole name, folders and slashes included: lists/clients uses 13.
constexpr size_t kMaxSetName = 24;
// A file is read 256 KB at a time: each piece is read through before the
// progress count is updated and before the import looks whether it stopped.
constexpr size_t kChunk = 256 * 1024;
// Files with more records than this show their progress.
constexpr int kProgressFrom = 2000;

bool setExists(FileSystem& fs, const std::string& base) {
  return fs.readText(FileSet::labelFileName(base), 1).has_value();
}

std::string inUseMessage(const std::string& base) {
  return "maildeck: the label file set " + base +
         " is in use by another MAILDECK; close it there first";
}

// Counts records read, in place on a terminal, a line now and then elsewhere.
class Progress {
 public:
  Progress(BatchEnv& env, std::string name) : env_(env), name_(std::move(name)) {}
  ~Progress() { done(); }
  void update(int records) {
    // The count jumps by a whole piece at a time, so a report falls at the first jump past the
    // step and not on a round number. With 12,000 records in one piece there is a single report,
    // of 12000.
    if (records < kProgressFrom) return;
    int step = env_.errIsTerminal ? 500 : 10000;
    if (records - shown_ < step) return;
    shown_ = records;
    std::string text = name_ + ": " + std::to_string(records) + " records read";
    if (env_.errIsTerminal) {
      env_.err << '\r' << text << std::flush;
      width_ = text.size();
    } else {
      env_.err << text << '\n';
    }
  }
  void done() {
    // Off a terminal width_ stays 0 and nothing is written. Clearing it afterwards lets importFile
    // call this before a message and the destructor call it again with no effect.
    if (width_ > 0) env_.err << '\r' << std::string(width_, ' ') << '\r' << std::flush;
    width_ = 0;
  }

 private:
  BatchEnv& env_;
  std::string name_;
  int shown_ = 0;
  size_t width_ = 0;
};

// A file name as messages show it: it is text from outside too.
constexpr size_t kShownName = 120;
std::string shownName(const std::string& path) { return shownText(path, kShownName); }

// Shared by the files of one import. The two flags change one way, allFiled to false and stopped
// to true, so a later good file cannot hide an earlier failure.
struct ImportRun {
  BatchEnv& env;
  FileSet& files;
  RunState& state;
  bool dryRun;
  bool allFiled = true;  // every record of every file so far
  bool stopped = false;  // the set can take no more (full, or a write failed)
};

// Imports one file, as far as it can be read.
void importFile(ImportRun& run, const std::string& path) {
  BatchEnv& env = run.env;
  std::string name = shownName(path);
  std::unique_ptr<ByteSource> source;
  try {
    source = env.openInput(path);
  } catch (const IoError& e) {
    env.err << "maildeck: cannot read " << name << ": " << shownText(describe(e), kShownName)
            << '\n';
    run.allFiled = false;
    return;
  }
  LabelImporter importer(run.files, run.state, run.dryRun, env.err, run.dryRun ? &env.out : nullptr,
                         name);
  // Declared after the importer it feeds, so it is destroyed first. It stays null until the first
  // piece shows which format the file has.
  std::unique_ptr<ContactReader> reader;
  Progress progress(env, name);
  std::string chunk(kChunk, '\0');
  bool readToTheEnd = false;
  bool partlyRead = false;  // the file stopped being read after its start
  try {
    for (;;) {
      size_t got = source->read(chunk);
      std::string_view piece(chunk.data(), got);
      if (!reader) {
        if (got == 0) throw ReadError(1, "the file is empty");
        reader = looksLikeVcard(piece) ? makeVcardReader(importer) : makeCsvReader(importer);
      }
      if (got == 0) {
        // Input held back so far may still raise an error here. readToTheEnd is set after the
        // call, so an error thrown from it counts against the file.
        reader->finish();
        readToTheEnd = true;
        break;
      }
      reader->feed(piece);
      progress.update(importer.seen());
      if (importer.stopped()) break;
    }
  } catch (const ReadError& e) {
    progress.done();
    env.err << name << " line " << e.line() << ": " << e.what() << '\n';
    partlyRead = e.line() > 1;
  } catch (const IoError& e) {
    progress.done();
    env.err << "maildeck: " << name << ": " << shownText(describe(e), kShownName) << '\n';
    partlyRead = true;
  }
  progress.done();
  // Runs after a failed read as well, so that the summary counts the labels filed before it: a
  // file that breaks off after two good rows still reports 2 labels filed.
  importer.finish();
  const ImportSummary& summary = importer.summary();
  for (const std::string& line : describeSummary(name, summary, run.dryRun)) {
    env.out << line << '\n';
  }
  if (importer.stopped() || partlyRead) env.out << name << ": the rest of the file was not read\n";
  if (reader) {
    for (const std::string& remark : reader->remarks()) env.out << name << ": " << remark << '\n';
  }
  if (!readToTheEnd || !summary.allFiled()) run.allFiled = false;
  if (importer.stopped()) run.stopped = true;
}

int runImport(BatchEnv& env, const std::string& base, const std::vector<std::string>& paths,
              bool dryRun) {
  // One set and one state serve all the paths, so labels from a later file follow those of an
  // earlier one, and the set stays held from the first file to the last.
  FileSet files;
  RunState state;
  state.baseName = base;
  try {
    if (!dryRun) {
      openFileSet(env.fs, files, state);
    } else {
      // A dry run sees the set as an import would and writes nothing to it.
      openFileSetForReading(env.fs, files, state);
    }
  } catch (const IoError& e) {
    env.err << "maildeck: cannot open the label file set " << shownName(base) << ": "
            << shownText(describe(e), kShownName) << '\n';
    return kExitFailed;
  } catch (const FileSetInUse&) {
    env.err << inUseMessage(shownName(base)) << '\n';
    return kExitFailed;
  } catch (const SetFilesShared& e) {
    env.err << "maildeck: " << shownText(e.what(), 2 * kShownName) << '\n';
    return kExitFailed;
  }
  ImportRun run{env, files, state, dryRun};
  for (size_t i = 0; i < paths.size(); ++i) {
    // Looked at before a file is opened, so the list names the files not begun: if the first of a,
    // b and c stops the import, it says b, c.
    if (run.stopped) {
      std::string rest;
      for (size_t j = i; j < paths.size(); ++j) rest += (j > i ? ", " : "") + shownName(paths[j]);
      env.out << "not read, as the import stopped: " << rest << '\n';
      break;
    }
    importFile(run, paths[i]);
  }
  return run.allFiled ? kExitOk : kExitFailed;
}

int runExport(BatchEnv& env, const std::string& base, ExportFormat format,
              const std::string& output) {
  // Opening for reading accepts a set that is not there, as a dry run needs. Without this test a
  // mistyped name would export no labels and report success.
  if (!setExists(env.fs, base)) {
    env.err << "maildeck: there is no label file set " << shownName(base) << " (no "
            << shownName(FileSet::labelFileName(base)) << ")\n";
    return kExitFailed;
  }
  try {
    // The labels the program would show, with nothing written to the set.
    FileSet files;
    RunState state;
    state.baseName = base;
    openFileSetForReading(env.fs, files, state);
    // Asked for once the set is open, so a set that is refused does not get as far as the output.
    std::unique_ptr<ByteSink> sink = env.openOutput(output);
    ExportSummary s = exportSet(files, state.labelCount, state.indexCount, format, *sink);
    // Everything is read: the set is let go before the output, which may wait
    // for its reader (a named pipe, say), is handed over.
    files.close();
    sink->commit();
    // Goes to the error stream, as the labels themselves may be on standard output.
    env.err << "exported " << s.exported << (s.exported == 1 ? " label" : " labels");
    if (s.deleted > 0) env.err << ", " << s.deleted << " deleted left out";
    if (s.badEntries > 0)
      env.err << ", " << s.badEntries << " index entries leading to no label left out";
    env.err << '\n';
  } catch (const IoError& e) {
    env.err << "maildeck: export failed: " << shownText(describe(e), kShownName) << '\n';
    return kExitFailed;
  } catch (const FileSetInUse&) {
    env.err << inUseMessage(shownName(base)) << '\n';
    return kExitFailed;
  } catch (const SetFilesShared& e) {
    env.err << "maildeck: " << shownText(e.what(), 2 * kShownName) << '\n';
    return kExitFailed;
  }
  return kExitOk;
}


}  // namespace

std::string batchSetName(const std::string& typed) {
  if (typed.empty() || typed.size() > kMaxSetName || typed.back() == '/') return "";
  size_t slash = typed.find_last_of('/');
  // For lists/clients the slash is at 5 and the file part starts at 6: lists/ is kept and clients
  // becomes CLIENTS.
  size_t file = slash == std::string::npos ? 0 : slash + 1;
  // Folders keep their case: on this file system it is part of their name.
  std::string name = typed.substr(0, file) + upperCase(typed.substr(file));
  // The operating system takes a path as ending at its first zero byte, so such a name would lead
  // to another file.
  if (name.find('\0') != std::string::npos) return "";
  return name;
}

int runBatch(const std::vector<std::string>& args, BatchEnv& env, const AddBatchCommands& more) {
  CLI::App app{
      "MAILDECK: mailing lists and labels. Without arguments, or with only --set NAME, it runs the "
      "full-screen program."};
  app.name("maildeck");
  app.set_version_flag("--version", std::string("maildeck ") + MAILDECK_VERSION);
  // Exactly one command, so --set NAME alone is a usage error here, and what is neither import nor
  // an added command can be taken for export further down.
  app.require_subcommand(1, 1);
  std::string setName = "DECK";
  app.add_option("--set", setName,
                 "the label file set to use, as the change of label file takes it (default DECK "
                 "in the current folder)");
  app.footer(
      "Importing files CSV (with a header row naming the columns) and vCard 2.1, 3.0 and 4.0\n"
      "as new labels. Importing the same file a second time adds its labels again; a free-style\n"
      "label whose title is already used is skipped. Category names are kept in plain ASCII\n"
      "(Café as Cafe). Exit status: 0 done (for import: every record of every file filed,\n"
      "empty rows and cards aside), 1 failed (for import: a record or file skipped, or the\n"
      "import stopped; the summary says which and why), 2 usage error.");

  CLI::App* import =
      app.add_subcommand("import", "file the contacts of CSV or vCard files as new labels");
  import->fallthrough();
  std::vector<std::string> inputs;
  bool dryRun = false;
  import->add_option("FILE", inputs, "CSV or vCard files (- for standard input)")->required();
  import->add_flag("--dry-run", dryRun, "show what would be filed and write nothing");

  CLI::App* exportCmd = app.add_subcommand("export", "write the live labels in index order");
  // Lets options this command does not know go up to the app, so --set works after the command's
  // name as well as before it.
  exportCmd->fallthrough();
  std::string formatName;
  std::string output = "-";
  exportCmd->add_option("--format", formatName, "csv (the default) or vcard (vCard 3.0)")
      ->check(CLI::IsMember({"csv", "vcard"}));
  exportCmd->add_option("-o,--output", output, "the file to write (default standard output)");

  // Has to come before the parse, and the object has to outlive it, since it is asked afterwards
  // whether one of its commands was named.
  std::unique_ptr<BatchCommands> added = more ? more(app) : nullptr;

  // CLI11 takes a vector of arguments last one first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    // Help and version requests are thrown as kinds of ParseError, so their handlers have to stand
    // before the general one, or they would exit with the usage status.
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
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

  // Serves to check what was typed; the name used from there on is the one setNameFor gives.
  std::string base = batchSetName(setName);
  if (base.empty()) {
    env.err << "maildeck: --set: not a label file set name: '" << shownName(setName)
            << "' (1 to 24 characters)\n";
    return kExitUsage;
  }
  base = setNameFor(env.fs, setName);  // an existing set spelt otherwise is that set
  if (import->parsed()) return runImport(env, base, inputs, dryRun);
  if (added && added->parsed()) return added->run(env, base);

  ExportFormat format = ExportFormat::Csv;
  // A given format wins over the ending: --format csv -o list.vcf writes CSV.
  if (formatName == "vcard" || (formatName.empty() && (endsWithIgnoringCase(output, ".vcf") ||
                                                       endsWithIgnoringCase(output, ".vcard")))) {
    format = ExportFormat::Vcard;
  }
  for (const std::string& own : {FileSet::labelFileName(base), FileSet::indexFileName(base),
                                 FileSet::settingsFileName(base), FileSet::numberFileName(base)}) {
    // Spelt another way (./DECK.PPU) or through a link, it is still the set's
    // own file, which the export would replace with its text.
    if (output == own || (output != "-" && env.sameFile(output, own))) {
      env.err << "maildeck: -o " << shownName(output) << " is a file of the set itself\n";
      return kExitUsage;
    }
  }
  return runExport(env, base, format, output);
}

int runBatchMain(int argc, char** argv, const AddBatchCommands& more) {
  std::vector<std::string> args(argv + 1, argv + argc);
  PosixFileSystem fs(".");
  BatchEnv env{
      fs, openByteSource, openByteSink, std::cout, std::cerr, standardErrorIsTerminal(), sameFile};
  // What runBatch does not catch itself ends as one line and status 1 instead of ending the
  // program abruptly.
  try {
    int status = runBatch(args, env, more);
    std::cout.flush();
    return status;
  } catch (const std::exception& e) {
    std::cerr << "maildeck: " << e.what() << '\n';
    return kExitFailed;
  }
}

}  // namespace maildeck
