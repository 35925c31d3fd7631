#include "exchange/commands.h"

#include <algorithm>
#include <optional>

#include "data/file_set.h"
#include "data/read_only_set.h"
#include "exchange/csv_reader.h"
#include "exchange/duplicate_filter.h"
#include "exchange/exporter.h"
#include "exchange/importer.h"
#include "exchange/text.h"
#include "exchange/vcard_reader.h"
#include "platform/ascii.h"
#include "platform/posix_files.h"
#include "platform/shown_text.h"

namespace maildeck {

namespace {

// A file is read 256 KB at a time: each piece is read through before the
// progress count is updated and before the import looks whether it stopped.
constexpr size_t kChunk = 256 * 1024;
// The format is told from this much of a file's start (or all of a shorter
// file): a vCard's BEGIN:VCARD line after a byte order mark and blank lines.
constexpr size_t kFormatFrom = 64;
// Files with more records than this show their progress.
constexpr int kProgressFrom = 2000;

bool setExists(FileSystem& fs, const std::string& base) {
  return fs.readText(FileSet::labelFileName(base), 1).has_value();
}

// Counts records read, in place on a terminal, a line now and then elsewhere.
class Progress {
 public:
  Progress(BatchEnv& env, std::string name) : env_(env), name_(std::move(name)) {}
  ~Progress() { done(); }
  void update(int records) {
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

struct ImportRun {
  BatchEnv& env;
  FileSet& files;
  RunState& state;
  ImportOptions options;
  bool allFiled = true;  // every record of every file so far
  bool stopped = false;  // the set can take no more (full, or a write failed)
  DuplicateFilter* duplicates = nullptr;  // with --skip-duplicates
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
  LabelImporter importer(run.files, run.state, run.options.dryRun, env.err,
                         run.options.dryRun ? &env.out : nullptr, name, run.options.dates);
  if (run.duplicates) {
    run.duplicates->startFile(name);
    importer.checkBeforeFiling(*run.duplicates);
  }
  std::unique_ptr<ContactReader> reader;
  Progress progress(env, name);
  std::string chunk(kChunk, '\0');
  InputDecoder decoder(run.options.encoding);
  bool toldSingleByte = false;
  bool readerToldSingleByte = false;
  std::string text;   // the piece read, in UTF-8
  std::string start;  // the file's first text, until its format is told
  bool readToTheEnd = false;
  bool partlyRead = false;  // the file stopped being read after its start
  try {
    for (;;) {
      size_t got = 0;
      std::optional<IoError> failed;  // once what came before it is read
      try {
        got = source->read(chunk);
      } catch (const IoError& e) {
        if (reader || start.empty()) throw;
        failed = e;
      }
      text.clear();
      if (got > 0) {
        decoder.decode(std::string_view(chunk.data(), got), text);
      } else {
        decoder.finish(text);
      }
      if (!toldSingleByte && decoder.encoding() == Encoding::Windows1252) {
        toldSingleByte = true;
        if (std::optional<int> line = decoder.notUtf8AtLine()) {
          env.out << name << ": not UTF-8 (line " << *line << "); read as Windows-1252\n";
        }
      }
      std::string_view piece = text;
      if (!reader) {
        // A pipe may hand the start over a few bytes at a time.
        start.append(piece);
        if (got > 0 && start.size() < kFormatFrom) continue;
        if (start.empty()) throw ReadError(1, "the file is empty");
        reader = looksLikeVcard(start) ? makeVcardReader(importer) : makeCsvReader(importer);
        piece = start;
      }
      if (toldSingleByte && !readerToldSingleByte) {
        readerToldSingleByte = true;
        reader->fileIsSingleByte();
      }
      if (!piece.empty()) {
        reader->feed(piece);
        progress.update(importer.seen());
        if (importer.stopped()) break;
      }
      if (failed) throw *failed;
      if (got == 0) {
        reader->finish();
        readToTheEnd = true;
        break;
      }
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
  importer.finish();
  const ImportSummary& summary = importer.summary();
  for (const std::string& line : describeSummary(name, summary, run.options.dryRun)) {
    env.out << line << '\n';
  }
  if (importer.stopped() || partlyRead) env.out << name << ": the rest of the file was not read\n";
  if (reader) {
    for (const std::string& remark : reader->remarks()) env.out << name << ": " << remark << '\n';
  }
  if (!readToTheEnd || !summary.allFiled()) run.allFiled = false;
  if (importer.stopped()) run.stopped = true;
}

}  // namespace

std::string setInUseMessage(const std::string& shownBase) {
  return "maildeck: the label file set " + shownBase +
         " is in use by another MAILDECK; close it there first";
}

int runImport(BatchEnv& env, const std::string& base, const std::vector<std::string>& paths,
              const ImportOptions& options) {
  FileSet files;
  RunState state;
  state.baseName = base;
  try {
    if (!options.dryRun) {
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
    env.err << setInUseMessage(shownName(base)) << '\n';
    return kExitFailed;
  } catch (const SetFilesShared& e) {
    env.err << "maildeck: " << shownText(e.what(), 2 * kShownName) << '\n';
    return kExitFailed;
  }
  ImportRun run{env, files, state, options};
  std::optional<DuplicateFilter> duplicates;
  if (options.skipDuplicates) run.duplicates = &duplicates.emplace(files, state.labelCount, options.dryRun);
  for (size_t i = 0; i < paths.size(); ++i) {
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
    std::unique_ptr<ByteSink> sink = env.openOutput(output);
    ExportSummary s = exportSet(files, state.labelCount, state.indexCount, format, *sink);
    // Everything is read: the set is let go before the output, which may wait
    // for its reader (a named pipe, say), is handed over.
    files.close();
    auto sayExported = [&] {
      env.err << "exported " << s.exported << (s.exported == 1 ? " label" : " labels");
      if (s.deleted > 0) env.err << ", " << s.deleted << " deleted left out";
      if (s.badEntries > 0)
        env.err << ", " << s.badEntries << " index entries leading to no label left out";
      env.err << '\n';
    };
    try {
      sink->commit();
    } catch (const FolderNotFlushed& e) {
      // The file is there whole; only its name may not outlast a power cut.
      sayExported();
      env.err << "maildeck: " << shownName(output) << ": " << shownText(describe(e), kShownName)
              << '\n';
      return kExitFailed;
    }
    sayExported();
  } catch (const IoError& e) {
    env.err << "maildeck: export failed: " << shownText(describe(e), kShownName) << '\n';
    return kExitFailed;
  } catch (const FileSetInUse&) {
    env.err << setInUseMessage(shownName(base)) << '\n';
    return kExitFailed;
  } catch (const SetFilesShared& e) {
    env.err << "maildeck: " << shownText(e.what(), 2 * kShownName) << '\n';
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace maildeck
