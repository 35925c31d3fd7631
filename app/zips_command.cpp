/*
 * Tallies the labels of a set by five-digit ZIP and three-digit prefix, then prints the tallies as
 * a text table or as CSV. runZips turns the request into a selection, opens the set for reading
 * and hands the chosen labels, in ZIP order, to countZips. The listing starts only after the files
 * are closed, so a set that fails to open or read leaves nothing on the output stream. Both
 * listing functions work from the finished ZipCounts alone.
 */
#include "app/zips_command.h"

#include <iomanip>

#include "app/print_command.h"
#include "data/file_set.h"
#include "data/read_only_set.h"
#include "exchange/text.h"
#include "exchange/writers.h"
#include "platform/shown_text.h"
#include "printing/mailing_list.h"

namespace maildeck {

namespace {

constexpr size_t kShown = 120;

void listText(BatchEnv& env, const ZipCounts& counts) {
  if (!counts.prefixes.empty()) env.out << "PREFIX  ZIP     LABELS\n";
  for (const PrefixCount& p : counts.prefixes) {
    env.out << p.prefix << "             " << std::setw(6) << p.labels << '\n';
    for (const ZipCount& z : p.zips) {
      env.out << "        " << z.zip << "   " << std::setw(6) << z.labels
              << (z.labels >= kBundleLabels ? " *" : "") << '\n';
    }
  }
  if (!counts.withoutZip.empty()) {
    // The blank line divides this section from the table, so it is left out when no label had a
    // ZIP and no table was printed.
    env.out << (counts.prefixes.empty() ? "" : "\n") << "Without a usable ZIP ("
            << counts.withoutZip.size() << "):\n";
    for (const std::string& title : counts.withoutZip) {
      env.out << "  " << shownText(title, kShown) << '\n';
    }
  }
  // withoutZip holds one title for each label lacking a ZIP, so the difference is the labels with
  // one: 15 labels and 2 titles give 13.
  const int withZip = counts.labels - static_cast<int>(counts.withoutZip.size());
  env.out << (counts.labels > 0 ? "\n" : "")
          << "Total: " << plural(counts.labels, "label", "labels") << "; " << withZip
          << " with a ZIP in " << plural(counts.zipCodes, "ZIP", "ZIPs") << " and "
          << plural(static_cast<int>(counts.prefixes.size()), "prefix", "prefixes") << ", "
          << counts.withoutZip.size() << " without\n";
  env.out << "* a bundle of " << kBundleLabels
          << " or more: " << plural(counts.bundles, "ZIP", "ZIPs") << ", "
          << plural(counts.bundledLabels, "label", "labels") << '\n';
}

// Each row has four columns. The last is yes or no for a ZIP, but in the total-with-zip row it
// carries the number of bundled labels, and elsewhere it is empty.
void listCsv(BatchEnv& env, const ZipCounts& counts) {
  env.out << "kind,code,labels,bundle\n";
  for (const PrefixCount& p : counts.prefixes) {
    env.out << "prefix," << p.prefix << ',' << p.labels << ",\n";
    for (const ZipCount& z : p.zips) {
      env.out << "zip," << z.zip << ',' << z.labels << ','
              << (z.labels >= kBundleLabels ? "yes" : "no") << '\n';
    }
  }
  for (const std::string& title : counts.withoutZip)
    env.out << "no-zip," << csvField(title) << ",1,\n";
  const int withZip = counts.labels - static_cast<int>(counts.withoutZip.size());
  env.out << "total-with-zip,," << withZip << ',' << counts.bundledLabels << '\n';
  env.out << "total-without-zip,," << counts.withoutZip.size() << ",\n";
  env.out << "total,," << counts.labels << ",\n";
}

}  // namespace

// Each label is compared only with the last prefix and the last ZIP in it, so equal ZIPs must be
// adjacent. A ZIP that came back after another would get a second entry, be counted twice in
// zipCodes and might miss its bundle.
ZipCounts countZips(const std::vector<RunLabel>& inZipOrder) {
  ZipCounts counts;
  for (const RunLabel& l : inZipOrder) {
    ++counts.labels;
    if (!l.zip) {
      counts.withoutZip.push_back(fromCp437(rtrim(l.label.get(LabelRecord::kTitle))));
      continue;
    }
    const std::string prefix = zipGroup(l.zip, 3);
    if (counts.prefixes.empty() || counts.prefixes.back().prefix != prefix) {
      counts.prefixes.push_back(PrefixCount{prefix, 0, {}});
    }
    PrefixCount& p = counts.prefixes.back();
    ++p.labels;
    if (p.zips.empty() || p.zips.back().zip != l.zip->five) {
      p.zips.push_back(ZipCount{l.zip->five, 0});
      ++counts.zipCodes;
    }
    // Testing for equality counts a ZIP once, at its tenth label; an eleventh adds no bundle.
    if (++p.zips.back().labels == kBundleLabels) ++counts.bundles;
  }
  // A ZIP's final size is known only after the first loop: one with 12 labels adds 12 here, one
  // with 9 adds nothing.
  for (const PrefixCount& p : counts.prefixes) {
    for (const ZipCount& z : p.zips) {
      if (z.labels >= kBundleLabels) counts.bundledLabels += z.labels;
    }
  }
  return counts;
}

int runZips(BatchEnv& env, const std::string& base, const ZipsRequest& request) {
  Selection selection;
  // categoriesGiven makes an option given with empty text go through the check too, instead of
  // passing for no option. Without categories the selection keeps its defaults and request.all has
  // no effect.
  if (!request.categories.empty() || request.categoriesGiven) {
    std::optional<std::string> choice = categoryChoice(request.categories);
    if (!choice) {
      env.err << "maildeck: --categories: digits 1 to 9 with commas between, like 1,3\n"
                 "Run 'maildeck zips --help' for usage.\n";
      return kExitUsage;
    }
    selection.mode = request.all ? SelectionMode::All : SelectionMode::Any;
    selection.categoryChoice = *choice;
  }
  const std::string name = shownText(base, kShown);
  // Looking for the label file first gives a missing set its own message, apart from the read
  // errors caught below.
  if (!env.fs.readText(FileSet::labelFileName(base), 1)) {
    env.err << "maildeck: there is no label file set " << name << " (no "
            << shownText(FileSet::labelFileName(base), kShown) << ")\n";
    return kExitFailed;
  }
  FileSet files;
  RunState state;
  state.baseName = base;
  ZipCounts counts;
  try {
    // The set as the program shows it, with nothing written.
    openFileSetForReading(env.fs, files, state);
    counts = countZips(runLabels(files, selection, PrintOrder::Zip));
    files.close();
  } catch (const IoError& e) {
    env.err << "maildeck: cannot read the label file set " << name << ": "
            << shownText(describe(e), kShown) << '\n';
    return kExitFailed;
  } catch (const FileSetInUse&) {
    env.err << setInUseMessage(name) << '\n';
    return kExitFailed;
  } catch (const SetRefused& e) {
    env.err << "maildeck: " << shownText(e.what(), kShown) << '\n';
    return kExitFailed;
  }
  if (request.csv) {
    listCsv(env, counts);
  } else {
    listText(env, counts);
  }
  return kExitOk;
}

}  // namespace maildeck
