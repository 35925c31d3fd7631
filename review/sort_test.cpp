#include "review/sort.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "testing/flow_fixture.h"

namespace maildeck::testing {
namespace {

constexpr int kLabel = 320;
// Layout the model relies on: title in bytes 0 to 11, kind in 12, the unused byte in 13, record
// number in 14 and 15, low byte first. Label records begin with the same 13 bytes of title and
// kind.
constexpr int kEntry = 16;

// The order of the fields matters: the cases below fill them by position, so {"alpha", 'L', true}
// is a deleted label.
struct Label {
  std::string title;  // up to 12 bytes as stored; shorter ones are padded with blanks
  char kind = 'L';
  bool deleted = false;
};

std::string padded(std::string title) {
  // Also cuts a longer title to 12 bytes, so that the kind byte which follows it in a record stays
  // at offset 12.
  title.resize(12, ' ');
  return title;
}

// Writes the labels as records 2, 3, ... and an index in filing order, each
// entry's unused byte set so that the test sees it carried along.
void lay(FlowFixture& f, const std::vector<Label>& labels) {
  // Record 1 is the header, which the fixture's set already holds, so four labels make five
  // records.
  int n = 2;
  for (const Label& l : labels) {
    LabelRecord r;
    r.set(LabelRecord::kTitle, padded(l.title));
    r.setByte(12, static_cast<uint8_t>(l.kind));
    r.setByte(13, l.deleted ? 'D' : ' ');
    f.files.writeLabel(RecordNumber(n), r);
    IndexRecord e;
    e.set(IndexRecord::kTitle, padded(l.title));
    e.setByte(12, static_cast<uint8_t>(l.kind));
    // Differs between neighbouring entries and lies between 0x40 and 0x5F, so an entry that lost
    // this byte or took another's would show up in a byte comparison. Record 5, for example, gets
    // 0x45.
    e.setByte(13, static_cast<uint8_t>(0x40 + n % 32));
    e.setRecordNumber(RecordNumber(n));
    f.files.writeIndex(RecordNumber(n), e);
    ++n;
  }
  // Both counts include the header record; sortNow decides from labelCount whether a question is
  // coming.
  f.state.labelCount = f.files.labelRecordCount();
  f.state.indexCount = f.files.indexRecordCount();
}

// The rebuild as it runs on the file: entry r of the index rewritten from
// label record r, the file never shortened. A partial record at the end of the
// index counts for nothing.
std::string modelRebuild(const std::string& labelFile, std::string index) {
  // Whole division drops a partial record at the end: 1380 bytes hold four labels, and the 100
  // bytes left over are ignored.
  const size_t labels = labelFile.size() / kLabel;
  index.resize(index.size() / kEntry * kEntry);
  // Grows the index but never shrinks it: entries past the last label keep their old title and
  // number and are sorted along with the rest. Entries added here start as zeros, so their unused
  // byte is zero.
  if (index.size() < labels * kEntry) index.resize(labels * kEntry, '\0');
  for (size_t r = 1; r <= labels; ++r) {
    std::string entry = index.substr((r - 1) * kEntry, kEntry);
    // Title and kind come from the label; byte 13 is left as the old entry had it.
    entry.replace(0, 13, labelFile.substr((r - 1) * kLabel, 13));
    entry[14] = static_cast<char>(r & 0xff);
    entry[15] = static_cast<char>(r >> 8);
    index.replace((r - 1) * kEntry, kEntry, entry);
  }
  return index;
}

// The exchange sort as it runs on the file: two records read for every
// comparison, two written for every exchange. The entry that starts first is
// the header entry and is smaller than every title.
std::string modelSort(std::string file) {
  const int n = static_cast<int>(file.size() / kEntry);
  struct Rec {
    std::string bytes;
    bool header;
  };
  // Tracks which position holds the header entry. The mark travels with the record in write,
  // because the header cannot be told by its title, which may be damaged.
  std::vector<bool> header(static_cast<size_t>(n), false);
  if (n > 0) header[0] = true;
  auto read = [&](int p) { return Rec{file.substr((p - 1) * kEntry, kEntry), header[p - 1]}; };
  auto write = [&](int p, const Rec& r) {
    file.replace((p - 1) * kEntry, kEntry, r.bytes);
    header[p - 1] = r.header;
  };
  auto upper = [](std::string t) {
    // Cuts the 16-byte entry down to its title, so kind, unused byte and record number play no
    // part in the order.
    t.resize(12);
    for (char& c : t) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return t;
  };
  auto above = [&](const Rec& a, const Rec& b) {
    if (a.header) return false;
    if (b.header) return true;
    // memcmp compares bytes as unsigned values, so a title starting with 0x80 comes after one
    // starting with '~'. Comparing plain chars could put it first where char is signed.
    return std::memcmp(upper(a.bytes).data(), upper(b.bytes).data(), 12) > 0;
  };
  for (int gap = n / 2; gap > 0; gap /= 2) {
    int limit = n - gap;
    int lastSwap;
    do {
      lastSwap = 0;
      // Rows count from 1 here, while the sort in memory counts from 0 and stores row + 1. Both
      // make the next pass stop at the last row exchanged, and must agree on this, since the
      // passes made decide where equal titles end up.
      for (int row = 1; row <= limit; ++row) {
        Rec a = read(row);
        Rec b = read(row + gap);
        if (above(a, b)) {
          write(row, b);
          write(row + gap, a);
          lastSwap = row;
        }
      }
      limit = lastSwap;
    } while (lastSwap != 0);
  }
  return file;
}

std::vector<int> recordNumbers(const std::string& index) {
  std::vector<int> out;
  for (size_t at = 0; at + kEntry <= index.size(); at += kEntry) {
    // The cast to int16_t brings back a negative number as negative: bytes FB FF read as -5 rather
    // than 65531. The loop condition skips a partial entry at the end.
    out.push_back(static_cast<int16_t>(static_cast<uint8_t>(index[at + 14]) |
                                       static_cast<uint8_t>(index[at + 15]) << 8));
  }
  return out;
}

// Runs the command, answering the question when there is one.
Destination sortNow(FlowFixture& f) {
  // The key is queued before the command starts because sortCommand does not return until the
  // question is answered. The limit has to match the one in the command, otherwise the key is left
  // over or the question finds none.
  if (f.state.labelCount > 50) f.type("y");
  return sortCommand(f.ctx);
}

TEST(SortCommand, OrdersByTitleAsTheExchangeSortLeavesEqualKeys) {
  // Worked through by hand: the gap-2 pass exchanges "b" and "a"; after it
  // "a" stands before "A" and "b" before "B", and equal keys are never
  // exchanged again. An order-keeping sort would give A a b B instead.
  FlowFixture f;
  lay(f, {{"b"}, {"A"}, {"a"}, {"B"}});
  EXPECT_EQ(sortNow(f), Destination::review('D'));
  // The labels are records 2 "b", 3 "A", 4 "a" and 5 "B", so this order reads a A b B after the
  // header.
  EXPECT_EQ(recordNumbers(f.dir.bytes("DECK.PND")), (std::vector<int>{1, 4, 3, 2, 5}));
  EXPECT_EQ(f.state.currentPosition, 2);
  EXPECT_EQ(f.state.indexCount, 5);
}

std::vector<Label> manyNearTitles() {
  // A fixed seed and the plain generator output, taken modulo, give the same titles on every run
  // and platform; the standard distributions may differ between libraries.
  std::mt19937 rng(7);
  // With so few characters and at most four of them, many titles are equal once upper-cased or
  // padded ("a" and "a " are stored alike), which is where the exact order of exchanges shows.
  const std::string alphabet = "aAbB 1~";
  std::vector<Label> labels;
  // With the header this makes 301 records, so the rebuild reads its labels in two blocks, 256 and
  // then 45, and the question above fifty records is asked.
  for (int i = 0; i < 300; ++i) {
    std::string t;
    int length = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < length; ++k) t += alphabet[rng() % alphabet.size()];
    labels.push_back({t, 'L', rng() % 5 == 0});
  }
  return labels;
}

TEST(SortCommand, LeavesTheIndexTheSortOnTheFileWouldLeave) {
  struct Case {
    const char* name;
    std::vector<Label> labels;
  } cases[] = {
      {"case-equal titles",
       {{"smith"}, {"SMITH"}, {"Smith"}, {"jones"}, {"sMiTh"}, {"JONES"}, {"Jones"}, {"smith"}}},
      {"leading blanks and digits",
       {{" zed"}, {"zed"}, {"  a"}, {"9lives"}, {"123"}, {"A1"}, {"a 1"}, {"0"}, {" 0"}}},
      {"deleted labels",
       {{"delta", 'L', true},
        {"alpha"},
        {"Charlie", 'A', true},
        {"bravo", 'A'},
        {"ALPHA", 'L', true}}},
      {"bytes below a blank",
       {{"\x01"
         "abc"},
        {std::string(12, '\0')},
        {"\tTAB"},
        {"\x1f"},
        {"abc"},
        {""},
        {" \x01"}}},
      {"signs above 127 and signs around the letters",
       {{"\xb0\xb1"},
        {"\xff\xff\xff"},
        {"\x9bt\xe9"},
        {"{brace"},
        {"~tilde"},
        {"_under"},
        {"`tick"},
        {"Zz"},
        {"zZ"},
        {"@at"},
        {"[sq"}}},
      {"labels of any kind byte",
       {{"k1", '\0'}, {"K1", 'D'}, {"k0", 'A'}, {"k2", '\xff'}, {"K0", 'x', true}}},
      {"one label", {{"only"}}},
      {"no labels", {}},
      {"hundreds of near titles", manyNearTitles()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowFixture f;
    lay(f, c.labels);
    const std::string expected =
        modelSort(modelRebuild(f.dir.bytes("DECK.PPU"), f.dir.bytes("DECK.PND")));
    EXPECT_EQ(sortNow(f), Destination::review('D'));
    EXPECT_EQ(f.dir.bytes("DECK.PND"), expected);
    EXPECT_EQ(recordNumbers(expected).front(), 1);
    EXPECT_EQ(f.state.indexCount, static_cast<int>(c.labels.size()) + 1);
    EXPECT_EQ(f.state.currentPosition, 2);
    EXPECT_FALSE(f.dir.exists("DECK.PND.NEW"));
  }
}

// A title typed in UTF-8 as the code page 437 bytes the set holds.
std::string cp437(std::string_view utf8) { return cp437FromUtf8(utf8); }

// The titles of an index after its header entry, in UTF-8, trailing blanks cut.
std::vector<std::string> titlesOf(const std::string& index) {
  std::vector<std::string> out;
  for (size_t at = kEntry; at + kEntry <= index.size(); at += kEntry) {
    std::string title;
    for (size_t i = 0; i < 12; ++i)
      appendUtf8(title, cp437Glyph(static_cast<uint8_t>(index[at + i])));
    title.erase(title.find_last_not_of(' ') + 1);
    out.push_back(title);
  }
  return out;
}

TEST(SortIndexEntries, PlacesAnAccentedLetterWithItsBaseLetter) {
  // The titles of each pair sorted in both orders: "before" puts a first
  // either way; "alike" keys are equal, and the pair stays as it was laid.
  enum Relation { kBefore, kAlike };
  struct Case {
    const char* a;
    const char* b;
    Relation relation;
  } cases[] = {
      {"Ångström", "Wójcik", kBefore},
      {"Ångström", "Angstrom", kAlike},
      {"Ärger", "Arzt", kBefore},
      {"Abel", "Ärger", kBefore},
      {"álvarez", "Alvarez", kAlike},
      {"Öztürk", "Ozturk", kAlike},
      {"Oz", "Öztürk", kBefore},
      {"Öztürk", "P", kBefore},
      {"Núñez", "Nunez", kAlike},
      {"Peña", "Penb", kBefore},
      {"Pena", "peña", kAlike},
      {"Müller", "MULLER", kAlike},
      {"Mull", "Müllen", kBefore},
      {"Müller", "Mullers", kBefore},
      {"Zoë", "ZOE", kAlike},
      {"Çelik", "Cem", kBefore},
      {"Éric", "Erich", kBefore},
      {"ÿ", "Z", kBefore},
      // The sharp s counts as two letters, S S, and the ae as A E.
      {"Straße", "Strasse", kAlike},
      {"Strassa", "Straße", kBefore},
      {"Straße", "Strast", kBefore},
      {"Straßer", "Strasses", kBefore},
      {"SR", "ß", kBefore},
      {"Ss", "ß", kAlike},
      {"ß", "St", kBefore},
      {"Adam", "æble", kBefore},
      {"Æble", "aeble", kAlike},
      {"æble", "Afra", kBefore},
      // Keys longer than a title: what a sharp s pushes past the twelfth
      // letter still counts.
      {"AAAAAAAAAAAS", "AAAAAAAAAAAß", kBefore},
      {"SSSSSSSSSSSS", "ßßßßßßßßßßßß", kBefore},
      {"ßßßßßßßßßßßß", "SSSSSSSSSSST", kBefore},
      // Signs above 127, the Greek letters among them, stay after every
      // ASCII byte and in the order of their bytes.
      {"~", "α", kBefore},
      {"Zz", "░", kBefore},
      {"Ü", "~", kBefore},
      {"ß", "αß", kBefore},
  };
  for (const Case& c : cases) {
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(std::string(c.a) + " / " + c.b + (swapped ? ", laid the other way" : ""));
      const std::string a = cp437(c.a), b = cp437(c.b);
      ASSERT_LE(std::max(a.size(), b.size()), 12u);
      std::string index = std::string(kEntry, ' ') + padded(swapped ? b : a) + "L 02" +
                          padded(swapped ? a : b) + "L 03";
      sortIndexEntries(std::span(reinterpret_cast<uint8_t*>(index.data()), index.size()));
      const bool aFirst = index[kEntry + 15] == (swapped ? '3' : '2');
      EXPECT_EQ(aFirst, c.relation == kBefore || !swapped);
    }
  }
}

TEST(SortCommand, OrdersAMixedSetOfPlainAndAccentedNames) {
  FlowFixture f;
  const char* laid[] = {"Wójcik",  "zander",     "Ångström", "Öberg",   "Peña",     "Ortiz",
                        "Straßer", "Andersen",   "Ñúñez",    "Baker",   "Strasser", "Écija",
                        "Nyberg",  "Émile",      "Penrose",  "Ödön",    "Strauss",  "Ärzte",
                        "Çelik",   "Østergaard", "Müller",   "Mueller", "Zürich",   "Murphy",
                        "Æsop",    "Ada"};
  std::vector<Label> labels;
  for (const char* t : laid) labels.push_back({cp437(t)});
  lay(f, labels);
  sortNow(f);
  // Ø is not in the code page: it is filed as "?", which comes before every
  // letter. Straßer and Strasser have the same key, and the sort leaves them
  // as it leaves titles that differ only in case.
  EXPECT_EQ(titlesOf(f.dir.bytes("DECK.PND")),
            (std::vector<std::string>{
                "?stergaard", "Ada",     "Æsop",   "Andersen", "Ångström", "Ärzte",   "Baker",
                "Çelik",      "Écija",   "Émile",  "Mueller",  "Müller",   "Murphy",  "Ñúñez",
                "Nyberg",     "Öberg",   "Ödön",   "Ortiz",    "Peña",     "Penrose", "Straßer",
                "Strasser",   "Strauss", "Wójcik", "zander",   "Zürich"}));
}

// The sort as it was before accented letters had their places: keys of twelve
// bytes with a-z upper-cased, everything else as its byte.
void asciiSort(std::span<uint8_t> entries) {
  struct Item {
    uint64_t head = 0;
    uint32_t tail = 0;
    uint32_t entry = 0;
  };
  auto part = [](const uint8_t* bytes, int n) {
    uint64_t p = 0;
    for (int i = 0; i < n; ++i)
      p = p << 8 | (bytes[i] >= 'a' && bytes[i] <= 'z' ? bytes[i] - 32 : bytes[i]);
    return p;
  };
  const size_t n = std::min(entries.size() / kEntry, static_cast<size_t>(kMaxRecords));
  if (n < 2) return;
  std::vector<Item> items(n);
  for (size_t i = 1; i < n; ++i) {
    items[i] =
        Item{part(&entries[i * kEntry], 8),
             static_cast<uint32_t>(part(&entries[i * kEntry + 8], 4)), static_cast<uint32_t>(i)};
  }
  auto above = [](const Item& a, const Item& b) {
    return a.head > b.head || (a.head == b.head && a.tail > b.tail);
  };
  const int count = static_cast<int>(n);
  for (int gap = count / 2; gap > 0; gap /= 2) {
    int limit = count - gap;
    int lastSwap;
    do {
      lastSwap = 0;
      for (int row = 0; row < limit; ++row) {
        if (above(items[row], items[row + gap])) {
          std::swap(items[row], items[row + gap]);
          lastSwap = row + 1;
        }
      }
      limit = lastSwap;
    } while (lastSwap != 0);
  }
  std::vector<uint8_t> sorted(n * kEntry);
  for (size_t i = 0; i < n; ++i) {
    std::copy_n(&entries[items[i].entry * kEntry], kEntry, &sorted[i * kEntry]);
  }
  std::copy(sorted.begin(), sorted.end(), entries.begin());
}

TEST(SortIndexEntries, LeavesAnAsciiIndexByteForByteAsTheSortBeforeAccentsDid) {
  // A full index and more of ASCII titles: any byte below 128 anywhere, many
  // titles that differ from another only in case or in their last letter, and
  // a header entry of its own; the bytes after the titles are random and ride
  // along.
  std::mt19937 rng(2024);
  std::vector<uint8_t> index(static_cast<size_t>(kMaxRecords + 40) * kEntry);
  for (uint8_t& b : index) b = static_cast<uint8_t>(rng());
  std::vector<std::array<uint8_t, 12>> titles;
  for (size_t at = 0; at < index.size(); at += kEntry) {
    std::array<uint8_t, 12> t;
    t.fill(' ');
    const int kind = static_cast<int>(rng() % 8);
    if (kind < 3 && !titles.empty()) {
      t = titles[rng() % titles.size()];
      for (uint8_t& c : t) {
        if (std::isalpha(c) && rng() % 2) c ^= 0x20;
      }
      if (kind == 0) t[rng() % 12] = static_cast<uint8_t>('a' + rng() % 26);
    } else if (kind < 6) {
      const int length = 1 + static_cast<int>(rng() % 12);
      for (int i = 0; i < length; ++i) t[i] = static_cast<uint8_t>("aAbBcCzZ 019[`{~"[rng() % 16]);
    } else {
      for (uint8_t& c : t) c = static_cast<uint8_t>(rng() % 128);
    }
    titles.push_back(t);
    std::copy(t.begin(), t.end(), &index[at]);
  }
  std::vector<uint8_t> expected = index;
  asciiSort(expected);
  ASSERT_NE(expected, index);
  sortIndexEntries(index);
  EXPECT_EQ(index, expected);
}

TEST(SortCommand, KeepsTheHeaderEntryFirstWhateverItsTitle) {
  FlowFixture f;
  lay(f, {{"\x01"
           "low"},
          {std::string(12, '\0')},
          {"abc"}});
  std::string labelFile = f.dir.bytes("DECK.PPU");
  // By its own title the header would sort last. The rebuild copies this title into entry 1, so
  // the sort must put the entry first without regard to its title.
  labelFile.replace(0, 12, "zzz damaged ");
  f.dir.write("DECK.PPU", labelFile);  // behind the back of the open set
  const std::string expected =
      modelSort(modelRebuild(f.dir.bytes("DECK.PPU"), f.dir.bytes("DECK.PND")));
  sortNow(f);
  std::string index = f.dir.bytes("DECK.PND");
  // Record 3, with a title of twelve zero bytes, has the same key as the one given to the header.
  // Equal keys are not exchanged, so it stops at position 2.
  EXPECT_EQ(recordNumbers(index), (std::vector<int>{1, 3, 2, 4}));
  EXPECT_EQ(index.substr(0, 12), "zzz damaged ");
  EXPECT_EQ(index, expected);
}

TEST(SortCommand, MismatchedFileLengths) {
  struct Case {
    const char* name;
    int oldEntries;     // index records before the sort
    int labels;         // labels after the header
    std::string extra;  // bytes after the last whole label record
  } cases[] = {
      {"index longer than the label file, pointing anywhere", 12, 4, ""},
      {"index holding only the header entry", 1, 6, ""},
      {"label file ending in a partial record", 3, 3, std::string(100, 'q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowFixture f;
    std::vector<Label> labels;
    // Titles run t9, t8, t7 and so on, the reverse of title order, so the sort has exchanges to
    // make.
    for (int i = 0; i < c.labels; ++i) labels.push_back({"t" + std::to_string(9 - i)});
    lay(f, labels);
    std::string index = f.dir.bytes("DECK.PND").substr(0, kEntry);
    // Record numbers that point nowhere or to the wrong label. Entries that have a label get their
    // number rewritten by the rebuild; in the first case entries 6 to 12 have none and carry these
    // numbers through the sort unchanged.
    const int16_t wild[] = {0, -5, 999, 3, 32767, 1};
    for (int e = 2; e <= c.oldEntries; ++e) {
      IndexRecord r;
      r.set(IndexRecord::kTitle, "stale" + std::to_string(e));
      r.setInt16(IndexRecord::kRecordNumberOffset, wild[e % 6]);
      index.append(reinterpret_cast<const char*>(r.bytes.data()), kEntry);
    }
    f.dir.write("DECK.PND", index + "xyz");  // and a partial entry
    std::string labelFile = f.dir.bytes("DECK.PPU") + c.extra;
    f.dir.write("DECK.PPU", labelFile);
    // The files were rewritten underneath the open set, so it is opened again before the command
    // runs.
    f.reopen();
    const std::string expected =
        modelSort(modelRebuild(f.dir.bytes("DECK.PPU"), f.dir.bytes("DECK.PND")));
    EXPECT_EQ(sortNow(f), Destination::review('D'));
    EXPECT_EQ(f.dir.bytes("DECK.PND"), expected);
    // The longer of the two files decides: 12, 7 and 4 entries for the three cases.
    EXPECT_EQ(f.state.indexCount, static_cast<int>(expected.size() / kEntry));
  }
}

TEST(SortCommand, DropsEntriesBeyondTheMostASetCanHold) {
  // No record number and no index position reaches them.
  FlowFixture f;
  lay(f, {{"b"}, {"a"}});
  std::string index = f.dir.bytes("DECK.PND");
  // Every entry after the third is sixteen 'z' bytes. They are equal to each other and above "a"
  // and "b", so they stay where they are.
  index.resize(static_cast<size_t>(kMaxRecords) * kEntry, 'z');
  // The surplus entries, titled with 't', would sort ahead of the 'z' entries, so letting even one
  // of them in would change the result.
  f.dir.write("DECK.PND", index + std::string(5000 * kEntry, 't'));
  f.reopen();
  const std::string expected = modelSort(modelRebuild(f.dir.bytes("DECK.PPU"), index));
  sortNow(f);
  EXPECT_EQ(f.dir.bytes("DECK.PND"), expected);
  EXPECT_EQ(recordNumbers(expected.substr(0, 3 * kEntry)), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(f.state.indexCount, kMaxRecords);
}

// A set of `records` records, header included, in reverse title order.
void layReversed(FlowFixture& f, int records) {
  std::vector<Label> labels;
  // Adding 100 keeps each number at three digits, so text order matches number order. With 51
  // records, record 2 is t150 and record 51 is t101.
  for (int i = records - 1; i >= 1; --i) labels.push_back({"t" + std::to_string(100 + i)});
  lay(f, labels);
}

TEST(SortCommand, AsksFirstAboveFiftyRecords) {
  struct Case {
    int records;
    std::vector<Key> keys;
    bool sorted;
  } cases[] = {
      {50, {}, true},
      {51, {Key::character('y')}, true},
      {51, {Key::character('Y')}, true},
      {51, {Key::character('n')}, false},
      {51, {Key::character('N')}, false},
      {51, {kEsc}, false},
      {51, {Key::character('x'), kUp, kEnter, Key::character('y')}, true},
      {51, {Key::character('?'), kF2, Key::character('n')}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + " records, " + std::to_string(c.keys.size()) +
                 " keys");
    FlowFixture f;
    f.terminal.keepScreens = true;
    layReversed(f, c.records);
    // A sort moves the position to 2, so starting from 7 shows whether a declined command left it
    // alone.
    f.state.currentPosition = RecordNumber(7);
    const std::string before = f.dir.bytes("DECK.PND");
    f.terminal.queue(c.keys);
    Destination to = sortCommand(f.ctx);
    EXPECT_EQ(f.terminal.pending(), 0u);
    int asked = 0;
    for (const Screen& s : f.terminal.screens) {
      if (s.text(21, 28, 34) == "Sorting will take a while if there" &&
          s.text(22, 28, 34) == "are many labels.  Proceed?  y/n   ") {
        ++asked;
      }
    }
    // The question is put up again after each key that is no answer, so it is seen once per key:
    // four times for x, Up, Enter, y, and not at all with 50 records.
    EXPECT_EQ(asked, static_cast<int>(c.keys.size()));
    EXPECT_EQ(f.text(22, 28, 51), std::string(51, ' '));
    if (c.sorted) {
      EXPECT_EQ(to, Destination::review('D'));
      // The last record filed has the smallest title, so it comes straight after the header.
      EXPECT_EQ(recordNumbers(f.dir.bytes("DECK.PND"))[1], c.records);
      EXPECT_EQ(f.state.currentPosition, 2);
    } else {
      EXPECT_EQ(to, Destination::review('E'));
      EXPECT_EQ(f.dir.bytes("DECK.PND"), before);
      EXPECT_EQ(f.state.currentPosition, 7);
      EXPECT_EQ(f.screen().foreground(), f.state.scheme.text());
    }
  }
}

TEST(SortCommand, ShowsIndexingAndSortingWithBlinkingDots) {
  FlowFixture f;
  // Entry 1 is the background, 2 the text colour, 3 emphasis and 4 highlight. The values differ,
  // so the checks below can tell which role was used.
  f.state.scheme.entries = {0, 2, 6, 13, 12};
  f.terminal.keepScreens = true;
  lay(f, {{"b"}, {"a"}});
  // The command prints its first word in whatever colour is current, so text on background is set
  // here as the review screen would have it.
  f.screen().setColor(6, 2);
  sortCommand(f.ctx);
  struct Shown {
    std::string word;
    int dotsCol;
    int blanks;
  } shown[] = {{"Indexing", 36, 11}, {"Sorting", 35, 9}};
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.word);
    const Screen* at = nullptr;
    for (const Screen& screen : f.terminal.screens) {
      // Keeps the last screen that shows the word. The dots follow it directly: "Indexing" fills
      // columns 28 to 35, so its dots start at 36.
      if (screen.text(21, 28, static_cast<int>(s.word.size())) == s.word) at = &screen;
    }
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->cell(21, 28).fg, 6);
    EXPECT_EQ(at->text(21, s.dotsCol, 3 + s.blanks), "..." + std::string(s.blanks, ' '));
    for (int col = s.dotsCol; col < s.dotsCol + 3; ++col) {
      EXPECT_EQ(at->cell(21, col).fg, 31);
      EXPECT_EQ(at->cell(21, col).bg, 2);
    }
  }
  EXPECT_EQ(f.text(21, 28, 22), std::string(22, ' '));
  // The command switches to the emphasis colour, 13, while sorting and must be back on the text
  // colour when it returns.
  EXPECT_EQ(f.screen().foreground(), 6);
}

TEST(SortCommand, AFailedReplaceLeavesTheOldIndexInForceAndSaysSo) {
  FlowFixture f;
  // The order has to be wrong to begin with. After a failure sortCommand compares the index on
  // disk with the sorted one; had the two been equal, it would have carried on and returned 'D'.
  lay(f, {{"c"}, {"b"}, {"a"}});
  f.state.currentPosition = RecordNumber(3);
  const std::string before = f.dir.bytes("DECK.PND");
  f.fs.fail(FaultyFileSystem::Op::Replace, ioerr::kDiskFull, "DECK.PND");
  f.terminal.keepScreens = true;
  // Answers "Press a key" in the failure message; four records are too few for the question.
  f.type("x");
  EXPECT_EQ(sortCommand(f.ctx), Destination::review('E'));
  EXPECT_EQ(f.terminal.pending(), 0u);
  bool told = false;
  for (const Screen& s : f.terminal.screens) {
    told |= s.text(21, 28, 35) == "Not sorted: Disk is full (DECK.PND)" &&
            s.text(22, 28, 36) == "The index is as it was.  Press a key";
  }
  EXPECT_TRUE(told);
  EXPECT_EQ(f.text(21, 28, 51), std::string(51, ' '));
  EXPECT_EQ(f.dir.bytes("DECK.PND"), before);
  EXPECT_EQ(f.state.currentPosition, 3);
  EXPECT_EQ(f.state.indexCount, 4);
  // The index open is the one on disk, and it still takes writes.
  EXPECT_EQ(f.files.readIndex(RecordNumber(2)).rawRecordNumber(), 2);
  // Position 5 is one past the end, so the copy of entry 2 should appear in the file on disk as a
  // fifth entry, again with record number 2.
  f.files.writeIndex(RecordNumber(5), f.files.readIndex(RecordNumber(2)));
  EXPECT_EQ(recordNumbers(f.dir.bytes("DECK.PND")), (std::vector<int>{1, 2, 3, 4, 2}));
}

TEST(SortCommand, ANewIndexThatCannotBeWrittenBesideTheOldLeavesTheOld) {
  // A folder where the new file would be written: the real file system
  // refuses, and nothing of the old index is touched.
  FlowFixture f;
  lay(f, {{"c"}, {"b"}, {"a"}});
  const std::string before = f.dir.bytes("DECK.PND");
  std::filesystem::create_directory(f.dir.path() / "DECK.PND.NEW");
  f.type("x");
  EXPECT_EQ(sortCommand(f.ctx), Destination::review('E'));
  EXPECT_EQ(f.dir.bytes("DECK.PND"), before);
  EXPECT_EQ(recordNumbers(f.dir.bytes("DECK.PND")), (std::vector<int>{1, 2, 3, 4}));
}

// Replaces the file and then fails, as when the folder cannot be flushed after
// the rename.
class FailsAfterReplacing : public FaultyFileSystem {
 public:
  using FaultyFileSystem::FaultyFileSystem;
  void replaceFile(const std::string& name, std::string_view content) override {
    FaultyFileSystem::replaceFile(name, content);
    // Thrown once the base class has replaced the file, so the new content is on disk when
    // sortCommand catches the error and opens the index again.
    if (name == "DECK.PND") throw IoError(ioerr::kDeviceIo, name, "folder not flushed");
  }
};

TEST(SortCommand, AFailureAfterTheRenameGoesOnWithTheNewIndex) {
  FlowFixture f;
  FailsAfterReplacing fs(f.posix);
  Context ctx{f.console, f.speaker, f.printer, fs, f.files, f.state, f.screenState, f.spooler,
              f.printerSettings, f.setStates};
  lay(f, {{"c"}, {"b"}, {"a"}});
  const std::string expected =
      modelSort(modelRebuild(f.dir.bytes("DECK.PPU"), f.dir.bytes("DECK.PND")));
  EXPECT_EQ(sortCommand(ctx), Destination::review('D'));
  EXPECT_EQ(f.dir.bytes("DECK.PND"), expected);
  EXPECT_EQ(f.state.currentPosition, 2);
  // What is written now lands in the file on disk, not in the old one.
  f.files.writeIndex(RecordNumber(5), f.files.readIndex(RecordNumber(2)));
  EXPECT_EQ(recordNumbers(f.dir.bytes("DECK.PND")), (std::vector<int>{1, 4, 3, 2, 4}));
}

TEST(SortCommand, AnIndexThatCannotBeOpenedAgainStopsTheProgram) {
  FlowFixture f;
  lay(f, {{"b"}, {"a"}});
  f.fs.fail(FaultyFileSystem::Op::Open, ioerr::kTooManyFiles, "DECK.PND", 0, -1);
  // The index is opened again inside the catch block, outside the try, so this second error leaves
  // sortCommand. By then the replacement is done and the sorted order is on disk.
  EXPECT_THROW(sortCommand(f.ctx), IoError);
  EXPECT_EQ(recordNumbers(f.dir.bytes("DECK.PND")), (std::vector<int>{1, 3, 2}));
}

// The files of a set as filing leaves them, the index in filing order.
void seed(TempDir& dir, const std::vector<Label>& labels) {
  std::string labelFile(kLabel, '\0');
  labelFile.replace(0, 14, std::string(12, ' ') + "DD");
  // The explicit length is needed because the literal contains zero bytes: kind and unused byte
  // zero, then record number 1, low byte first.
  std::string index = std::string(12, ' ') + std::string("\0\0\x01\0", 4);
  int n = 2;
  for (const Label& l : labels) {
    std::string record(kLabel, ' ');
    record.replace(0, 14, padded(l.title) + l.kind + (l.deleted ? 'D' : ' '));
    std::string line = "text of " + l.title;
    record.replace(14, line.size(), line);
    labelFile += record;
    index +=
        padded(l.title) + l.kind + '\0' + static_cast<char>(n & 0xff) + static_cast<char>(n >> 8);
    ++n;
  }
  dir.write("DECK.PPU", labelFile);
  dir.write("DECK.PND", index);
}

std::string labelNumberRow(TestApp& app) { return app.text(3, 27, 31); }

TEST(SortFromTheReviewScreen, ShowsTheFirstLiveLabelInTitleOrder) {
  TestApp app;
  seed(app.dir(), {{"delta"}, {"alpha", 'L', true}, {"Charlie", 'A'}, {"bravo"}});
  const std::string expected =
      modelSort(modelRebuild(app.fileBytes("DECK.PPU"), app.fileBytes("DECK.PND")));
  app.start();
  app.type("3");
  ASSERT_EQ(labelNumberRow(app), " Label Number  1   delta       ") << app.dump();
  app.press(kDown);  // the highlight elsewhere: redrawn on Next afterwards
  app.type("o");
  EXPECT_EQ(app.fileBytes("DECK.PND"), expected);
  // The sorted titles are alpha (record 3, deleted), bravo (5), Charlie (4) and delta (2). The
  // label number shown is the index position less one for the header, so bravo at position 3 is
  // number 2.
  EXPECT_EQ(recordNumbers(expected), (std::vector<int>{1, 3, 5, 4, 2}));
  // Position 2 holds the deleted "alpha": the walk goes on to "bravo".
  EXPECT_EQ(labelNumberRow(app), " Label Number  2   bravo       ") << app.dump();
  EXPECT_EQ(app.text(5, 28, 13), "text of bravo");
  EXPECT_EQ(app.text(21, 25, 55), std::string(55, ' '));
  EXPECT_EQ(app.cell(2, 11).bg, app.cell(5, 28).fg);  // Next is the bar
  app.type("n");
  EXPECT_EQ(labelNumberRow(app), " Label Number  3   Charlie     ");
  app.type("n");
  EXPECT_EQ(labelNumberRow(app), " Label Number  4   delta       ");
  EXPECT_TRUE(app.tones().empty());
}

TEST(SortFromTheReviewScreen, AboveFiftyRecordsAsksAndNoLeavesEverythingAsItWas) {
  TestApp app;
  std::vector<Label> labels;
  // Fifty labels and the header make 51 records, one more than the command sorts without asking.
  // Titles run from t99 down to t50.
  for (int i = 0; i < 50; ++i) labels.push_back({"t" + std::to_string(99 - i)});
  seed(app.dir(), labels);
  const std::string before = app.fileBytes("DECK.PND");
  const std::string expected = modelSort(modelRebuild(app.fileBytes("DECK.PPU"), before));
  app.start();
  // Moves on to the second label, so that a declined sort, which stays there, can be told from a
  // completed one, which goes back to label 1.
  app.type("3n");
  ASSERT_EQ(labelNumberRow(app), " Label Number  2   t98         ");
  app.type("O");
  EXPECT_EQ(app.text(21, 28, 34), "Sorting will take a while if there");
  EXPECT_EQ(app.text(22, 28, 34), "are many labels.  Proceed?  y/n   ");
  app.type("x");
  EXPECT_EQ(app.text(22, 28, 34), "are many labels.  Proceed?  y/n   ");
  app.press(kEsc);
  EXPECT_EQ(app.fileBytes("DECK.PND"), before);
  EXPECT_EQ(app.text(21, 28, 51), std::string(51, ' '));
  EXPECT_EQ(labelNumberRow(app), " Label Number  2   t98         ");
  // Enter on sOrt asks too; "y" sorts.
  app.press(kDown, 3);
  app.press(kEnter);
  EXPECT_EQ(app.text(21, 28, 34), "Sorting will take a while if there");
  app.type("y");
  EXPECT_EQ(app.fileBytes("DECK.PND"), expected);
  EXPECT_EQ(labelNumberRow(app), " Label Number  1   t50         ");
}

}  // namespace
}  // namespace maildeck::testing
