// The review screen's commands on label and index files of random bytes:
// random lengths, index entries pointing anywhere, titles and kinds of any
// byte. Nothing may crash or hang. Delete, restore and rename write only a
// delete mark or a title of a label record; an edited label filed again (Edit
// is reachable by moving the highlight and pressing Enter) rewrites its label
// record and refreshes its own index entry in place, nothing else.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "testing/review_helpers.h"

namespace maildeck::testing {
namespace {

std::string randomBytes(std::mt19937& rng, size_t n) {
  std::string out(n, '\0');
  for (char& c : out) {
    // Mostly printable, with blanks, the marks the commands look for, and
    // anything at all.
    switch (rng() % 6) {
      case 0:
        c = ' ';
        break;
      case 1:
        c = "DLA/"[rng() % 4];
        break;
      case 2:
        c = static_cast<char>(rng() % 256);
        break;
      default:
        c = static_cast<char>('A' + rng() % 26);
        break;
    }
  }
  return out;
}

std::string randomIndex(std::mt19937& rng, int entries) {
  std::string out;
  for (int i = 0; i < entries; ++i) {
    std::string e = randomBytes(rng, 16);
    int n = static_cast<int>(rng() % 60) - 8;  // below 1, in range and past the end
    if (rng() % 10 == 0) n = static_cast<int16_t>(rng());
    e[14] = static_cast<char>(n & 0xff);
    e[15] = static_cast<char>((n >> 8) & 0xff);
    out += e;
  }
  return out;
}

std::vector<Key> randomKeys(std::mt19937& rng, int n) {
  // Every command that only reads, deletes, restores or renames, with the
  // keys their menus and prompts take.
  static const std::vector<Key> alphabet = {
      Key::character('N'),
      Key::character('L'),
      Key::character('D'),
      Key::character('d'),
      Key::character('R'),
      Key::character('/'),
      Key::character('x'),
      Key::character('S'),
      Key::character('C'),
      Key::character('Z'),
      Key::character('T'),
      Key::character('A'),
      Key::character('a'),
      Key::character('1'),
      Key::character(' '),
      kEnter,
      kEsc,
      kUp,
      kDown,
      kHome,
      kEnd,
      Key::character('.'),
      Key::character('M'),
      Key::character('F'),
  };
  std::vector<Key> keys;
  for (int i = 0; i < n; ++i) keys.push_back(alphabet[rng() % alphabet.size()]);
  return keys;
}

TEST(DamagedFiles, ReviewCommandsNeverCrashHangOrWriteTheWrongRecord) {
  std::mt19937 rng(20261221);
  int roundsThatWrote = 0;
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ReviewSet t;
    int labels = 1 + static_cast<int>(rng() % 40);
    t.f.dir.write("DECK.PPU", randomBytes(rng, static_cast<size_t>(labels) * 320 + rng() % 320));
    int entries = static_cast<int>(rng() % 50);
    t.f.dir.write("DECK.PND", randomIndex(rng, entries) + randomBytes(rng, rng() % 16));
    t.f.reopen();
    // Opening the set mends the header and indexes what the index lacks;
    // what follows starts from there.
    const std::string labelsBefore = t.f.dir.bytes("DECK.PPU");
    const std::string indexBefore = t.f.dir.bytes("DECK.PND");
    t.f.state.currentPosition = RecordNumber(1 + static_cast<int>(rng() % 60));
    t.f.terminal.queue(randomKeys(rng, 80));
    try {
      runReviewScreen(t.f.ctx, 'A');
    } catch (const ScriptExhausted&) {
    }
    const std::string labelsAfter = t.f.dir.bytes("DECK.PPU");
    const std::string indexAfter = t.f.dir.bytes("DECK.PND");
    ASSERT_EQ(indexAfter.size(), indexBefore.size());
    // Label records whose index entry was refreshed by filing them again.
    std::set<size_t> refiled;
    for (size_t e = 0; e + 16 <= indexAfter.size(); e += 16) {
      if (indexAfter.compare(e, 16, indexBefore, e, 16) == 0) continue;
      SCOPED_TRACE("index entry " + std::to_string(e / 16 + 1));
      // The link stays; title and kind are those of the label it points to.
      EXPECT_EQ(indexAfter.substr(e + 13, 3), indexBefore.substr(e + 13, 3));
      auto record = static_cast<size_t>(static_cast<uint8_t>(indexAfter[e + 14]) |
                                        static_cast<uint8_t>(indexAfter[e + 15]) << 8);
      ASSERT_GE(record, 2u);
      ASSERT_LE(record * 320, labelsAfter.size());
      EXPECT_EQ(indexAfter.substr(e, 13), labelsAfter.substr((record - 1) * 320, 13));
      refiled.insert(record);
    }
    ASSERT_EQ(labelsAfter.size(), labelsBefore.size());
    for (size_t i = 0; i < labelsAfter.size(); ++i) {
      if (labelsAfter[i] == labelsBefore[i]) continue;
      size_t record = i / 320 + 1, offset = i % 320;
      if (refiled.count(record) != 0) continue;
      EXPECT_GE(record, 2u) << "byte " << i;
      EXPECT_LT(i, labelsBefore.size() / 320 * 320) << "a partial record was written";
      EXPECT_TRUE(offset < 12 || offset == 13) << "record " << record << " offset " << offset;
      if (offset == 13) {
        EXPECT_TRUE(labelsAfter[i] == 'D' || labelsAfter[i] == ' ');
      }
    }
    if (labelsAfter != labelsBefore) ++roundsThatWrote;
  }
  // The rounds did delete, restore and rename, not only look.
  EXPECT_GT(roundsThatWrote, 20);
}

}  // namespace
}  // namespace maildeck::testing
