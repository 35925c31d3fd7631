/*
 * Finds live labels that seem to be the same person or household and lists them in groups, as text
 * or CSV, or merges each group into one label. runDuplicates opens the set, fills the index, drops
 * the pairs marked as different people, groups the rest and hands the groups to a listing or to
 * mergeAll. The index knows a label by its place, so LiveLabels carries the record number for each
 * place. Listings and merge results go to env.out; failures become a message on env.err and
 * kExitFailed.
 */
#include "app/duplicates_command.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "data/file_set.h"
#include "data/read_only_set.h"
#include "dedupe/finder.h"
#include "dedupe/merge.h"
#include "exchange/text.h"
#include "exchange/writers.h"
#include "platform/shown_text.h"
#include "review/duplicates_walk.h"

namespace maildeck {

namespace {

using L = LabelRecord;

constexpr size_t kShown = 120;

// Asked before the set is opened, because opening a name not used before for writing creates a new
// set; a mistyped name should end in a message instead.
bool setExists(FileSystem& fs, const std::string& base) {
  return fs.readText(FileSet::labelFileName(base), 1).has_value();
}

// A field of a label as UTF-8 text, without its padding.
std::string textOf(const LabelRecord& label, FieldSpec f) { return fromCp437(rtrim(label.get(f))); }

// Words joined by one space, the empty ones left out.
std::string joined(std::initializer_list<std::string> parts, const char* between = " ") {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    // The separator goes in front of a part and only once something stands before it, so {"",
    // "Ann", "", "Lee"} gives "Ann Lee" with no stray blanks.
    if (!out.empty()) out += between;
    out += p;
  }
  return out;
}

// What a listing shows of a label.
struct Shown {
  // All UTF-8. A free-style label leaves state and zip empty, and the listings cope with that.
  std::string title, name, street, city, state, zip;
};

Shown shownLabel(const LabelRecord& label) {
  Shown s;
  s.title = textOf(label, L::kTitle);
  if (label.labelKind() == L::kFreeStyleKind) {
    // A free-style label's first three lines stand for its name, street and city.
    s.name = textOf(label, L::textLine(1));
    s.street = textOf(label, L::textLine(2));
    s.city = textOf(label, L::textLine(3));
    return s;
  }
  s.name = joined(
      {textOf(label, L::kFirstName), textOf(label, L::kInitial), textOf(label, L::kLastName)});
  // A label without any part of a person's name is listed under its company.
  if (s.name.empty()) s.name = textOf(label, L::kCompany);
  s.street = textOf(label, L::kAddress1);
  s.city = textOf(label, L::kCity);
  s.state = textOf(label, L::kState);
  s.zip = textOf(label, L::kZipCode);
  return s;
}

// One decimal, rounded: 86.96 becomes "87.0". snprintf cuts off what does not fit the buffer.
std::string scoreText(double score) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", score);
  return text;
}

// The live labels of the set, both kinds, in record order.
struct LiveLabels {
  DuplicateIndex index;
  std::vector<RecordNumber> records;  // by place in the index
};

void readLiveLabels(FileSet& files, int labelCount, LiveLabels& live) {
  forEachLiveLabel(files, labelCount, [&](RecordNumber n, const LabelRecord& label) {
    // The two additions belong together: records[i] must be the label at place i of the index.
    // With records 1, 3 and 4 live, place 1 stands for record 3.
    live.index.add(LabelForm(label));
    live.records.push_back(n);
  });
}

// The pairs the duplicates walk marked as two people; a file that cannot be
// read is an IoError, as the set's own files are.
DifferentPairs readMarks(SetStateFiles& marks, const std::string& labelFile) {
  std::optional<std::string> text = marks.read(labelFile);
  // No marks stored yet means an empty set, so no pair is dropped.
  return text ? differentPairsOf(*text) : DifferentPairs{};
}

std::vector<RecordNumber> recordsOf(const DuplicateGroup& group, const LiveLabels& live) {
  std::vector<RecordNumber> records;
  for (int place : group.members) records.push_back(live.records[static_cast<size_t>(place)]);
  return records;
}

void listText(BatchEnv& env, FileSet& files, const std::vector<DuplicateGroup>& groups,
              const LiveLabels& live) {
  int number = 0;
  for (const DuplicateGroup& group : groups) {
    // Numbers start at 1 and follow the order of groups, as they do in the CSV listing and in the
    // merge report.
    env.out << "Group " << ++number << ", score " << scoreText(group.score) << ", "
            << group.members.size() << " labels\n";
    for (RecordNumber n : recordsOf(group, live)) {
      Shown s = shownLabel(files.readLabel(n));
      // The title in its 12 columns, however many bytes its letters take.
      const size_t columns = rtrim(files.readLabel(n).get(L::kTitle)).size();
      // The width is counted on the CP437 field, where a letter is one byte; in UTF-8 an accented
      // letter takes two and would shift the columns. "Mr" gets 10 blanks. The min keeps the
      // unsigned subtraction from wrapping when a title is longer than 12.
      const std::string title = s.title + std::string(12 - std::min<size_t>(columns, 12), ' ');
      // The inner call joins city, state and zip with blanks, the outer one puts commas between
      // the groups of fields, and missing parts leave no comma behind.
      env.out << std::setw(7) << n.value() << "  " << title << "  "
              << joined({s.name, s.street, joined({s.city, s.state, s.zip})}, ", ") << '\n';
    }
    env.out << '\n';
  }
}

void listCsv(BatchEnv& env, FileSet& files, const std::vector<DuplicateGroup>& groups,
             const LiveLabels& live) {
  env.out << "group,score,record,title,name,street,city,state,zip\r\n";
  int number = 0;
  for (const DuplicateGroup& group : groups) {
    ++number;
    for (RecordNumber n : recordsOf(group, live)) {
      Shown s = shownLabel(files.readLabel(n));
      env.out << number << ',' << scoreText(group.score) << ',' << n.value();
      // The order must match the header line above. These fields are free text and go through
      // csvField, while the numbers before them are written bare.
      for (const std::string* v : {&s.title, &s.name, &s.street, &s.city, &s.state, &s.zip}) {
        env.out << ',' << csvField(*v);
      }
      env.out << "\r\n";
    }
  }
}

// Reads the label at the time of the call. mergeAll also uses it for records just deleted, so it
// relies on their title still being readable after the merge.
std::string recordAndTitle(FileSet& files, RecordNumber n) {
  return std::to_string(n.value()) + " (" + textOf(files.readLabel(n), L::kTitle) + ")";
}

// Merges the groups one after another; a failed write stops it, with the
// groups before merged and the rest as they were.
int mergeAll(BatchEnv& env, FileSet& files, const std::vector<DuplicateGroup>& groups,
             const LiveLabels& live) {
  int merged = 0, deleted = 0;
  try {
    for (const DuplicateGroup& group : groups) {
      MergeDone done = mergeGroup(files, recordsOf(group, live));
      // Counted as soon as mergeGroup returns, so a group whose report fails on a read still
      // counts as merged.
      ++merged;
      deleted += static_cast<int>(done.deleted.size());
      env.out << "group " << merged << ": kept " << recordAndTitle(files, done.kept)
              << ", deleted ";
      for (size_t i = 0; i < done.deleted.size(); ++i) {
        env.out << (i > 0 ? ", " : "") << recordAndTitle(files, done.deleted[i]);
      }
      env.out << '\n';
    }
  } catch (const IoError& e) {
    // If the third of 5 groups fails in mergeGroup, this reports 2 groups merged and the other 3
    // left.
    env.err << "maildeck: the merge stopped: " << shownText(describe(e), kShown) << "; " << merged
            << (merged == 1 ? " group" : " groups") << " merged, the other "
            << groups.size() - static_cast<size_t>(merged) << " left as they were\n";
    return kExitFailed;
  }
  // One label is kept per group, so the number of groups serves as the number kept.
  env.out << "merged " << merged << (merged == 1 ? " group" : " groups") << ": kept " << merged
          << ", deleted " << deleted << '\n';
  return kExitOk;
}

}  // namespace

int runDuplicates(BatchEnv& env, const std::string& base, const DuplicatesRequest& request) {
  // For messages only; the files are reached through base itself.
  const std::string name = shownText(base, kShown);
  if (!setExists(env.fs, base)) {
    env.err << "maildeck: there is no label file set " << name << " (no "
            << shownText(FileSet::labelFileName(base), kShown) << ")\n";
    return kExitFailed;
  }
  FileSet files;
  RunState state;
  state.baseName = base;
  // Opening has a try block of its own, so that its failures are told apart from read errors later
  // on. A set in use or with shared files is not an IoError and needs its own catch.
  try {
    if (request.merge) {
      openFileSet(env.fs, files, state);
    } else {
      // A listing sees the set as the program shows it and writes nothing.
      openFileSetForReading(env.fs, files, state);
    }
  } catch (const IoError& e) {
    env.err << "maildeck: cannot open the label file set " << name << ": "
            << shownText(describe(e), kShown) << '\n';
    return kExitFailed;
  } catch (const FileSetInUse&) {
    env.err << setInUseMessage(name) << '\n';
    return kExitFailed;
  } catch (const SetFilesShared& e) {
    env.err << "maildeck: " << shownText(e.what(), 2 * kShown) << '\n';
    return kExitFailed;
  }
  try {
    LiveLabels live{DuplicateIndex(request.household ? MatchKind::Household : MatchKind::Person),
                    {}};
    readLiveLabels(files, state.labelCount, live);
    std::vector<DuplicatePair> pairs = live.index.pairs();
    if (request.marks && !request.household) {
      // Two people at one address are still one household: the marks count
      // for people only.
      const DifferentPairs different = readMarks(*request.marks, FileSet::labelFileName(base));
      // Marks go by record number with the smaller one first, while pairs hold places in the
      // index. Places standing for records 9 and 2 are looked up as {2, 9}. This has to happen
      // before the grouping, which works on the pairs that are left.
      std::erase_if(pairs, [&](const DuplicatePair& p) {
        int a = live.records[static_cast<size_t>(p.first)].value();
        int b = live.records[static_cast<size_t>(p.second)].value();
        return different.count({std::min(a, b), std::max(a, b)}) > 0;
      });
    }
    const std::vector<DuplicateGroup> groups = groupPairs(live.index, pairs);
    // mergeAll handles its own IoErrors and prints its own summary, so nothing below applies to a
    // merge.
    if (request.merge) return mergeAll(env, files, groups, live);
    if (request.csv) {
      listCsv(env, files, groups, live);
    } else {
      listText(env, files, groups, live);
    }
    // In CSV mode the summary goes to env.err, which keeps env.out free of anything but CSV rows.
    // Finding no groups is still a success.
    size_t labels = 0;
    for (const DuplicateGroup& g : groups) labels += g.members.size();
    (request.csv ? env.err : env.out)
        << groups.size() << (groups.size() == 1 ? " group" : " groups") << " of "
        << (request.household ? "one household" : "duplicates") << ", " << labels
        << " labels, among " << live.index.size() << " live labels\n";
  } catch (const IoError& e) {
    env.err << "maildeck: cannot read the label file set " << name << ": "
            << shownText(describe(e), kShown) << '\n';
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace maildeck
