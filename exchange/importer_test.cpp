#include "exchange/importer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "data/label_rules.h"
#include "testing/fakes.h"
#include "testing/memory_files.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

using testing::MemoryFileSystem;

Contact person(std::string first, std::string last, std::vector<std::string> categories = {}) {
  Contact c;
  c.firstName = std::move(first);
  c.lastName = std::move(last);
  c.categories = std::move(categories);
  return c;
}

// Opens the set as it is constructed. The members are declared below the constructor but exist
// before its body runs, so openFileSet gets live objects to fill.
struct OpenSet {
  explicit OpenSet(FileSystem& fs) { openFileSet(fs, files, state); }
  FileSet files;
  RunState state;
};

// Plays the part of a file reader: passes the contacts on in order, then calls finish, without
// which a block that is not yet full would stay unwritten. The set's state moves with the import,
// so tests can check its counts afterwards.
ImportSummary importAll(OpenSet& set, std::vector<Contact> contacts, bool dryRun = false) {
  std::ostringstream problems;
  LabelImporter importer(set.files, set.state, dryRun, problems, nullptr, "test.csv");
  int line = 2;
  for (Contact& c : contacts) {
    c.line = line++;
    importer.contact(c);
  }
  importer.finish();
  return importer.summary();
}

TEST(LabelImporter, CategoriesGoByNameAndNewNamesTakeFreeSlots) {
  MemoryFileSystem fs;
  {
    OpenSet set(fs);
    HeaderRecord h = set.files.readHeader();
    // Slots 2 and 5 are taken with gaps around them, so the test can tell filling the lowest free
    // slot from adding after the last name.
    h.set(HeaderRecord::categoryName(2), "Friends");
    h.set(HeaderRecord::categoryName(5), "Work");
    set.files.writeHeader(h);
  }
  OpenSet set(fs);
  std::vector<Contact> contacts = {
      person("A", "One", {"FRIENDS", "work "}),
      person("B", "Two", {"Golf", "Choir", "Chess", "Bridge", "Darts", "Poker"}),
      person("C", "Three", {"Golf", "Tennis", "Rugby", "Hockey", "friends"}),
  };
  ImportSummary s = importAll(set, contacts);
  EXPECT_EQ(s.filed, 3);
  HeaderRecord h = set.files.readHeader();
  const char* names[] = {"Golf",   "Friends", "Choir", "Chess", "Work",
                         "Bridge", "Darts",   "Poker", "Tennis"};
  // The six new names of the second contact fill slots 1, 3, 4, 6, 7 and 8, and Tennis takes 9.
  // Rugby and Hockey then find no slot, yet their contact is still filed with its other
  // categories.
  for (int k = 1; k <= 9; ++k)
    EXPECT_EQ(rtrim(h.get(HeaderRecord::categoryName(k))), names[k - 1]) << k;
  EXPECT_EQ(s.categoriesAdded, (std::vector<std::string>{"Golf", "Choir", "Chess", "Bridge",
                                                         "Darts", "Poker", "Tennis"}));
  EXPECT_EQ(s.categoriesRefused, (std::vector<std::string>{"Rugby", "Hockey"}));
  // The flags reach only as far as the label's highest category: slots 2 and 5 give "FTFFT", and
  // the remaining four bytes are blanks, not F. Matching ignores case and the blank at the end of
  // "work ".
  EXPECT_EQ(set.files.readLabel(RecordNumber(2)).get(LabelRecord::kCategoryFlags), "FTFFT    ");
  EXPECT_EQ(set.files.readLabel(RecordNumber(3)).get(LabelRecord::kCategoryFlags), "TFTTFTTT ");
  EXPECT_EQ(set.files.readLabel(RecordNumber(4)).get(LabelRecord::kCategoryFlags), "TTFFFFFFT");
}

TEST(LabelImporter, FreeStyleLabelsNeedATitleNoRecordHas) {
  MemoryFileSystem fs;
  OpenSet set(fs);
  auto freeStyle = [](std::string title, std::string line1) {
    Contact c;
    c.kind = Contact::Kind::FreeStyle;
    c.title = std::move(title);
    c.lines[0] = std::move(line1);
    // lines counts from zero and textLine from one, so this is read back as textLine(3). Its
    // leading blanks must survive, since only trailing ones are padding.
    c.lines[2] = "   indented third";
    return c;
  };
  // "NOTES" clashes with "Notes" from the same import, not with a title stored earlier, so titles
  // accepted during the run must count as used. " Notes" is a different title because its leading
  // blank is part of the key.
  ImportSummary s =
      importAll(set, {freeStyle("Notes", "first"), freeStyle("NOTES", "again"),
                      freeStyle("", "untitled"), freeStyle(" Notes", "leading blank")});
  EXPECT_EQ(s.filed, 2);
  EXPECT_EQ(s.skipped, (std::map<std::string, int>{{"free-style label without a title", 1},
                                                   {"title already used", 1}}));
  LabelRecord first = set.files.readLabel(RecordNumber(2));
  EXPECT_EQ(first.labelKind(), 'L');
  EXPECT_EQ(first.get(LabelRecord::kTitle), "Notes       ");
  EXPECT_EQ(rtrim(first.get(LabelRecord::textLine(3))), "   indented third");
  // A skipped contact uses up no record number: the fourth contact follows the first directly and
  // becomes record 3.
  EXPECT_EQ(set.files.readIndex(RecordNumber(3)).get(IndexRecord::kTitle), " Notes      ");
}

// Every title filed counts against a free-style label, an address label's
// too, whether the set held it before or this import filed it (in an earlier
// block or the same one); address labels share a title from their names, as
// the entry screens let them.
TEST(LabelImporter, AFreeStyleLabelTakesNoTitleAnyLabelHas) {
  auto freeStyle = [](std::string title) {
    Contact c;
    c.kind = Contact::Kind::FreeStyle;
    c.title = std::move(title);
    c.lines[0] = "text";
    return c;
  };
  auto fillers = [](int n) {
    std::vector<Contact> out;
    for (int i = 0; i < n; ++i) out.push_back(person("Ann", "Filler" + std::to_string(i)));
    return out;
  };
  struct Case {
    const char* what;
    bool storedFirst;  // John Smith already in the set
    int between;       // address labels filed between his and the free-style one
  };
  const Case cases[] = {
      {"in the same block", false, 0},
      {"in an earlier block", false, LabelImporter::kBlock + 5},
      {"in the set before", true, 0},
  };
  for (const Case& k : cases) {
    for (bool dryRun : {false, true}) {
      SCOPED_TRACE(std::string(k.what) + (dryRun ? ", dry run" : ""));
      MemoryFileSystem fs;
      if (k.storedFirst) {
        OpenSet before(fs);
        ASSERT_EQ(importAll(before, {person("John", "Smith")}).filed, 1);
      }
      OpenSet set(fs);
      std::vector<Contact> contacts;
      if (!k.storedFirst) contacts.push_back(person("John", "Smith"));
      for (Contact& c : fillers(k.between)) contacts.push_back(std::move(c));
      contacts.push_back(person("John", "Smith"));  // the same title again
      contacts.push_back(freeStyle("smith   joh"));
      contacts.push_back(freeStyle("Smith   Jo"));
      ImportSummary s = importAll(set, contacts, dryRun);
      EXPECT_EQ(s.filed, static_cast<int>(contacts.size()) - 1);
      EXPECT_EQ(s.skipped, (std::map<std::string, int>{{"title already used", 1}}));
    }
  }
}

TEST(LabelImporter, LongValuesAreCutAndCounted) {
  MemoryFileSystem fs;
  OpenSet set(fs);
  Contact c = person("Bartholomew-Alexander", "Featherstonehaugh-Cholmondeley");
  c.state = "California";
  c.phone1 = "+1 (415) 555-0100 ext 22";
  ImportSummary s = importAll(set, {c});
  EXPECT_EQ(s.cut, 4);
  LabelRecord l = set.files.readLabel(RecordNumber(2));
  EXPECT_EQ(l.get(LabelRecord::kFirstName), "Bartholomew-");
  EXPECT_EQ(l.get(LabelRecord::kState), "CA");
  // The number without its formatting; the extension did not fit.
  EXPECT_EQ(l.get(LabelRecord::kPhone1), "+14155550100 ");
}

// Each value cut or rewritten is a line of the summary: where, which field,
// what the file had and what is stored; past kShownChanges only a count.
TEST(LabelImporter, EveryChangedValueIsListedThenCounted) {
  MemoryFileSystem fs;
  OpenSet set(fs);
  Contact a = person("Hans", "Müller");
  a.phone1 = "+1 (408) 555-0134";
  addDate(a, "12/25/1980", 1);
  addDate(a, "0/0/00", 2);
  Contact b = person("Eva", "Lind");
  addNote(b, "Call before noon\nThe office moved to the third floor in May");
  Contact c = person("Ann", "Roe");
  c.phone2 = "555-0100";
  addDate(c, "1980-12-25", 1);  // already the stored date: nothing to tell
  ImportSummary s = importAll(set, {a, b, c});
  EXPECT_EQ(describeSummary("a.csv", s, false),
            (std::vector<std::string>{
                "a.csv: 3 labels filed, 1 value cut to fit, 3 values rewritten, 0 records skipped",
                "a.csv line 2: Phone 1 \"+1 (408) 555-0134\" stored as \"+14085550134\"",
                "a.csv line 2: Date 1 \"12/25/1980\" stored as \"19801225\"",
                "a.csv line 2: Date 2 \"0/0/00\" stored as no date",
                "a.csv line 3: Comment 2 \"The office moved to the third floor in May\" cut to "
                "\"The office moved to the third\"",
            }));

  std::vector<Contact> many;
  for (int i = 0; i < LabelImporter::kShownChanges + 5; ++i) {
    many.push_back(person("P", "Person"));
    many.back().phone1 = "(408) 555-01" + std::to_string(10 + i);
  }
  s = importAll(set, many);
  std::vector<std::string> said = describeSummary("b.csv", s, false);
  ASSERT_EQ(said.size(), 1u + LabelImporter::kShownChanges + 1);
  EXPECT_EQ(said[0], "b.csv: 25 labels filed, 0 values cut to fit, 25 values rewritten, 0 records "
                     "skipped");
  EXPECT_EQ(said[20], "b.csv line 21: Phone 1 \"(408) 555-0129\" stored as \"4085550129\"");
  EXPECT_EQ(said[21], "b.csv: 5 more values cut or rewritten");
}

// The dry run lists each label as it will be stored: the initial as one
// letter, the phone number as it fits, the date in its stored form.
TEST(LabelImporter, ADryRunListsTheStoredLabel) {
  MemoryFileSystem fs;
  OpenSet set(fs);
  std::ostringstream problems, listing;
  LabelImporter importer(set.files, set.state, true, problems, &listing, "a.csv",
                         DateOrder::DayFirst);
  Contact c;
  c.line = 2;
  addFullName(c, "Hans J. Müller");
  c.company = "Müller & Söhne Feinmechanik GmbH & Co. KG";
  c.phone1 = "+49 89 1234567";
  addDate(c, "25.12.1980", 1);
  addDate(c, "03/04/1980", 2);
  c.categories = {"Work", "Work"};
  importer.contact(c);
  importer.finish();
  EXPECT_EQ(listing.str(),
            "a.csv line 2: address label \"Müller  HanJ\": Hans J. Müller, Müller & Söhne "
            "Feinmechanik GmbH; phone 1 +49891234567; date 1 19801225; date 2 19800403 [Work]\n");
}

// The last names of the labels the index leads to, in index order.
std::vector<std::string> indexedNames(OpenSet& set) {
  std::vector<std::string> names;
  // Positions in the index and record numbers in the label file are separate things: p walks the
  // entries, and the entry says which label it leads to.
  for (int p = 2; p <= set.state.indexCount; ++p) {
    std::optional<RecordNumber> r = set.files.readIndex(RecordNumber(p)).recordNumber();
    // An entry is passed over when it holds no record number or one outside the labels, so a stray
    // one adds no name and cannot cause a read past the last record.
    if (!r || r->value() < 2 || r->value() > set.state.labelCount) continue;
    names.push_back(rtrim(set.files.readLabel(*r).get(LabelRecord::kLastName)));
  }
  return names;
}

// A damaged index with more entries than the label file has records (a stray
// entry leading nowhere, here before the last label's): the new entries go
// after its last one, so no label loses its entry to them.
TEST(LabelImporter, AnIndexLongerThanTheLabelFileKeepsEveryEntry) {
  MemoryFileSystem fs;
  {
    OpenSet set(fs);
    importAll(set, {person("A", "Old"), person("B", "Older")});
  }
  std::string index = fs.bytes("DECK.PND");
  ASSERT_EQ(index.size(), 3u * 16);
  IndexRecord stray;
  std::fill(stray.bytes.begin(), stray.bytes.end(), 0);
  // The first 32 bytes are record 1 and the entry for "Old". The stray goes in as the third entry,
  // and the one for "Older" moves to fourth place while still leading to record 3.
  std::string damaged =
      index.substr(0, 32) + std::string(stray.bytes.begin(), stray.bytes.end()) + index.substr(32);
  fs.put("DECK.PND", damaged);

  OpenSet set(fs);
  ASSERT_EQ(set.state.labelCount, 3);
  ASSERT_EQ(set.state.indexCount, 4);
  ImportSummary s = importAll(set, {person("C", "New"), person("D", "Newer")});
  EXPECT_EQ(s.filed, 2);
  // From here positions and record numbers differ by one: "New" is label record 4 with its entry
  // at index position 5, and "Newer" is record 5 at position 6.
  EXPECT_EQ(set.state.labelCount, 5);
  EXPECT_EQ(set.state.indexCount, 6);
  EXPECT_EQ(fs.bytes("DECK.PND").substr(0, damaged.size()), damaged);
  // Closed first, so that the set opened next works from the stored files and not from anything
  // this one holds.
  set.files.close();
  OpenSet reopened(fs);
  EXPECT_EQ(indexedNames(reopened), (std::vector<std::string>{"Old", "Older", "New", "Newer"}));
}

// The set's label and index bytes with blank address labels, each indexed,
// added up to record `last`.
std::pair<std::string, std::string> filledTo(MemoryFileSystem& fs, int last) {
  // Expects a set just created, holding only record 1, because the loop numbers its fillers from
  // 2. Nothing is written here; the caller puts the returned bytes in place.
  std::string labels = fs.bytes("DECK.PPU");
  std::string index = fs.bytes("DECK.PND");
  LabelRecord filler;
  filler.set(LabelRecord::kLabelKind, "A");
  filler.set(LabelRecord::kDeleteMark, " ");
  std::string fillerBytes(filler.bytes.begin(), filler.bytes.end());
  for (int n = 2; n <= last; ++n) {
    labels += fillerBytes;
    IndexRecord e = indexEntryFor(filler, RecordNumber(n));
    index.append(e.bytes.begin(), e.bytes.end());
  }
  return {labels, index};
}

// An index longer than the label file reaches the limit first: the import
// stops there instead of writing entries past it.
TEST(LabelImporter, AnIndexLongerThanTheLabelFileStopsTheImportAtTheLimit) {
  MemoryFileSystem fs;
  {
    OpenSet set(fs);
    auto [labels, index] = filledTo(fs, kMaxRecords - 3);
    // One entry more than there are labels: a duplicate of the last.
    index.append(index.end() - 16, index.end());
    fs.put("DECK.PPU", labels);
    fs.put("DECK.PND", index);
  }
  OpenSet set(fs);
  ASSERT_EQ(set.state.labelCount, kMaxRecords - 3);
  ASSERT_EQ(set.state.indexCount, kMaxRecords - 2);
  // With the limit at 32,767 there are 32,764 label records and 32,765 index records. Two contacts
  // bring the index to the limit while the label file stands at 32,766, so the third is refused
  // although a label record would still fit.
  ImportSummary s = importAll(set, {person("A", "A"), person("B", "B"), person("C", "C")});
  EXPECT_EQ(s.filed, 2);
  EXPECT_EQ(s.notFiled, 1);
  EXPECT_TRUE(s.stoppedBecause);
  EXPECT_EQ(fs.bytes("DECK.PND").size(), size_t{kMaxRecords} * 16);
  EXPECT_EQ(fs.bytes("DECK.PPU").size(), size_t{kMaxRecords - 1} * 320);
}

TEST(LabelImporter, AFullLabelFileStopsTheImportWithWhatWasFiled) {
  MemoryFileSystem fs;
  {
    OpenSet set(fs);
    // A set one short of two labels from the limit, each record indexed.
    auto [labels, index] = filledTo(fs, kMaxRecords - 2);
    fs.put("DECK.PPU", labels);
    fs.put("DECK.PND", index);
  }
  OpenSet set(fs);
  ASSERT_EQ(set.state.labelCount, kMaxRecords - 2);
  ImportSummary s = importAll(set, {person("A", "A"), person("B", "B"), person("C", "C"),
                                    person("D", "D"), person("E", "E")});
  EXPECT_EQ(s.filed, 2);
  EXPECT_EQ(s.notFiled, 3);
  ASSERT_TRUE(s.stoppedBecause);
  EXPECT_NE(s.stoppedBecause->find("32,767"), std::string::npos);
  EXPECT_EQ(s.stoppedAtLine, 4);
  // The limit itself can be reached: the last label takes record 32,767 and has its index entry.
  EXPECT_EQ(set.state.labelCount, kMaxRecords);
  EXPECT_EQ(fs.bytes("DECK.PPU").size(), size_t{kMaxRecords} * 320);
  EXPECT_EQ(fs.bytes("DECK.PND").size(), size_t{kMaxRecords} * 16);
}

struct WriteFault {
  const char* name;
  const char* file;
  int skip;  // matching writes that go through first
};

// In both cases the first block goes through and the second fails. These contacts name no
// categories, so no header is written and .PPU sees one write for each block, which is why
// skipping one write reaches the second block.
TEST(LabelImporter, AFailedWriteTakesItsWholeBlockBack) {
  const WriteFault cases[] = {
      {"label block", ".PPU", 1},
      {"index block after its labels", ".PND", 1},
  };
  const int kContacts = LabelImporter::kBlock * 2 + 10;
  for (const WriteFault& f : cases) {
    SCOPED_TRACE(f.name);
    MemoryFileSystem memory;
    FaultyFileSystem fs(memory);
    OpenSet set(fs);
    // Armed after the set is open, so the writes of creating the set neither fail nor use up the
    // skip count.
    fs.fail(FaultyFileSystem::Op::Write, ioerr::kDiskFull, f.file, f.skip);
    std::vector<Contact> contacts;
    for (int i = 0; i < kContacts; ++i)
      contacts.push_back(person("P" + std::to_string(i), "Person"));
    ImportSummary s = importAll(set, contacts);
    EXPECT_EQ(s.filed, LabelImporter::kBlock);
    // That is 2,058 contacts: the 2,048 of the block taken back and the ten after it. A label that
    // was gathered but lost with its block counts as not filed.
    EXPECT_EQ(s.notFiled, kContacts - LabelImporter::kBlock);
    ASSERT_TRUE(s.stoppedBecause);
    EXPECT_NE(s.stoppedBecause->find("Disk is full"), std::string::npos);
    EXPECT_EQ(s.stoppedAtLine, 2 + LabelImporter::kBlock);
    int records = 1 + LabelImporter::kBlock;
    EXPECT_EQ(set.state.labelCount, records);
    // In the index case the second block's labels were already written, so this size holds only if
    // the label file is shortened again.
    EXPECT_EQ(memory.bytes("DECK.PPU").size(), size_t(records) * 320);
    EXPECT_EQ(memory.bytes("DECK.PND").size(), size_t(records) * 16);
    // Opened again, the set holds exactly the labels the summary counts.
    set.files.close();
    OpenSet again(memory);
    EXPECT_EQ(again.state.labelCount, records);
    EXPECT_EQ(again.state.indexCount, records);
    EXPECT_EQ(again.files.readIndex(RecordNumber(records)).recordNumber(), RecordNumber(records));
  }
}

// The nine names as record 1 holds them, blanks and zero bytes as they lie.
std::string storedNames(MemoryFileSystem& fs) { return fs.bytes("DECK.PPU").substr(14, 126); }

TEST(LabelImporter, CategoryNamesAreStoredInPlainAsciiAndSurviveTheNextOpening) {
  MemoryFileSystem fs;
  {
    OpenSet set(fs);
    HeaderRecord h = set.files.readHeader();
    h.set(HeaderRecord::categoryName(1), "Cafe");
    set.files.writeHeader(h);
  }
  OpenSet set(fs);
  // "CAFÉ" becomes "CAFE", which matches the stored "Cafe" without regard to case. It gets flag 1
  // and takes no new slot, so it is in categoriesMadePlain but not in categoriesAdded.
  ImportSummary s = importAll(set, {person("A", "One", {"CAFÉ", "Ärzte"}),
                                    person("B", "Two", {"Straße", "李", "  Zoë’s Bücher  "}),
                                    person("C", "Three", {"Ærø", "李"})});
  EXPECT_EQ(s.filed, 3);
  EXPECT_EQ(s.categoriesAdded,
            (std::vector<std::string>{"Arzte", "Strasse", "Zoe's Bucher", "AEro"}));
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(s.categoriesMadePlain,
            (std::vector<Pair>{{"CAFÉ", "CAFE"}, {"Ärzte", "Arzte"}, {"Straße", "Strasse"},
                               {"Zoë’s Bücher", "Zoe's Bucher"}, {"Ærø", "AEro"}}));
  // Two contacts use this name, but it is reported once.
  EXPECT_EQ(s.categoriesNothingLeft, std::vector<std::string>{"李"});
  set.files.close();
  // The opening blanks a name holding any byte above 126: these have none.
  OpenSet again(fs);
  const char* names[] = {"Cafe", "Arzte", "Strasse", "Zoe's Bucher", "AEro"};
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(rtrim(again.files.readHeader().get(HeaderRecord::categoryName(k))), names[k - 1]);
  }
  // The slots are Cafe 1, Arzte 2, Strasse 3, Zoe's Bucher 4 and AEro 5. The second contact
  // therefore has "FFTT": the name with nothing left sets no flag and does not keep the label from
  // being filed.
  EXPECT_EQ(again.files.readLabel(RecordNumber(2)).get(LabelRecord::kCategoryFlags), "TT       ");
  EXPECT_EQ(again.files.readLabel(RecordNumber(3)).get(LabelRecord::kCategoryFlags), "FFTT     ");
  EXPECT_EQ(again.files.readLabel(RecordNumber(4)).get(LabelRecord::kCategoryFlags), "FFFFT    ");
  std::vector<std::string> said = describeSummary("a.csv", s, false);
  EXPECT_NE(std::find(said.begin(), said.end(),
                      "a.csv: category names are kept in plain ASCII: CAFÉ as CAFE, Ärzte as "
                      "Arzte, Straße as Strasse, Zoë’s Bücher as Zoe's Bucher, Ærø as AEro"),
            said.end());
  EXPECT_NE(std::find(said.begin(), said.end(),
                      "a.csv: categories not kept, nothing of the name is plain ASCII: 李"),
            said.end());
}

TEST(LabelImporter, ANameFirstUsedInALaterBlockIsStoredToo) {
  MemoryFileSystem fs;
  OpenSet set(fs);
  std::vector<Contact> contacts;
  // There are 2,053 contacts, so "Late" comes with the last one, in the second block, after record
  // 1 was already saved for "First". It is stored only if record 1 is saved again.
  for (int i = 0; i < LabelImporter::kBlock + 5; ++i)
    contacts.push_back(person("P", "Person", {i == 0 ? "First" : i == LabelImporter::kBlock + 4 ? "Late" : ""}));
  ImportSummary s = importAll(set, contacts);
  EXPECT_EQ(s.categoriesAdded, (std::vector<std::string>{"First", "Late"}));
  EXPECT_EQ(rtrim(set.files.readHeader().get(HeaderRecord::categoryName(2))), "Late");
}

struct NameFault {
  const char* name;
  const char* file;
  int skip;  // matching writes that go through first
  std::vector<std::string> added;  // what the set keeps and the summary names
};

// A block whose write fails takes back the names it brought: the set keeps
// only names its labels use, and the summary names only those.
TEST(LabelImporter, AFailedWriteTakesBackTheCategoryNamesOfItsBlock) {
  const int kContacts = LabelImporter::kBlock + 10;
  const NameFault cases[] = {
      {"the header write", ".PPU", 0, {}},
      {"the label write", ".PPU", 1, {}},
      {"the index write", ".PND", 0, {}},
      {"the second block's label write", ".PPU", 3, {"Golf"}},
  };
  for (const NameFault& f : cases) {
    SCOPED_TRACE(f.name);
    MemoryFileSystem memory;
    FaultyFileSystem fs(memory);
    OpenSet set(fs);
    std::string before = storedNames(memory);
    fs.fail(FaultyFileSystem::Op::Write, ioerr::kDiskFull, f.file, f.skip);
    std::vector<Contact> contacts;
    for (int i = 0; i < kContacts; ++i) {
      std::vector<std::string> categories = {i < LabelImporter::kBlock ? "Golf" : "Tennis"};
      // Each last name is cut to fit.
      contacts.push_back(person("P" + std::to_string(i), "Person-With-A-Long-Name", categories));
    }
    ImportSummary s = importAll(set, contacts);
    ASSERT_TRUE(s.stoppedBecause);
    EXPECT_EQ(s.categoriesAdded, f.added);
    EXPECT_EQ(s.cut, s.filed);  // what was taken back was not cut either
    EXPECT_EQ(s.changes.size(), std::min<size_t>(s.cut, LabelImporter::kShownChanges));
    std::string expected = before;
    if (!f.added.empty()) expected.replace(0, 14, "Golf          ");
    EXPECT_EQ(storedNames(memory), expected);
    std::vector<std::string> said = describeSummary("a.csv", s, false);
    bool namesTennis = std::any_of(said.begin(), said.end(), [](const std::string& l) {
      return l.find("Tennis") != std::string::npos;
    });
    EXPECT_FALSE(namesTennis);
  }
}

TEST(LabelImporter, ADryRunWritesNothing) {
  MemoryFileSystem fs;
  OpenSet set(fs);
  // Opening a new set writes to it, so the log is emptied here and the check below sees only what
  // the import did.
  fs.clearLog();
  ImportSummary s = importAll(set, {person("A", "One", {"New"}), person("B", "Two")}, true);
  EXPECT_EQ(s.filed, 2);
  // The summary still tells what a real run would add, though record 1 stays as it was.
  EXPECT_EQ(s.categoriesAdded, std::vector<std::string>{"New"});
  EXPECT_TRUE(fs.changes().empty());
  EXPECT_EQ(set.state.labelCount, 1);
}

}  // namespace
}  // namespace maildeck
