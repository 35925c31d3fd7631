/*
 * Feeds byte strings with invented arrival times to a KeyDecoder and compares the keys that come
 * out. Time is an argument, so no test sleeps or depends on a real clock. Plain cases go through
 * decode, which delivers everything at one instant and then flushes; the timing tests call feed,
 * expire and deadline themselves. A random test at the end checks that splitting the input does
 * not change the keys and that nothing stays pending.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace maildeck {

namespace {

// Short forms that keep the tables readable: ch takes a code page 437 number, sc a scan code.
Key ch(int c) { return Key::character(c); }
Key sc(int s) { return Key::scan(s); }

// Empties the key queue, so a later call on the same decoder gives only what was decoded since.
// The step-by-step tests rely on this.
std::vector<Key> takeAll(KeyDecoder& decoder) {
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.takeKey()) keys.push_back(*key);
  return keys;
}

// The keys of bytes that all arrived together, once nothing more comes.
std::vector<Key> decode(std::string_view bytes, KeyDecoder decoder = KeyDecoder()) {
  // decoder is a copy, so a test can pass the same taught decoder several times and each run
  // starts with nothing pending.
  decoder.feed(bytes, 5.0);
  // An ESC at the end is still waiting after feed; flush settles it without a later time having to
  // be given.
  decoder.flush();
  return takeAll(decoder);
}

struct KeyCase {
  const char* what;
  // A std::string rather than a C string, because the Ctrl+@ case holds a zero byte.
  std::string bytes;
  std::vector<Key> keys;
};

// A complete character that has no byte must still give kUnknownCharacter, while malformed UTF-8,
// C1 characters and untaught control sequences give no key at all.
TEST(KeyDecoder, MapsWhatTerminalsSendToPcKeys) {
  // Everything in a case arrives together, so ESC and the letter behind it are one Alt key. Its
  // code comes from the keyboard row: O is the ninth key of the row that starts at 16, which gives
  // 24. The case with a hundred digits overruns the decoder's limit of 32 bytes; it then discards
  // up to the '~' and must still read the z.
  const KeyCase cases[] = {
      {"a letter", "a", {ch('a')}},
      {"text in order", "Doe, J.", {ch('D'), ch('o'), ch('e'), ch(','), ch(' '), ch('J'), ch('.')}},
      {"CR is Enter", "\r", {kEnter}},
      {"keypad Enter", "\033OM", {kEnter}},
      {"DEL is Backspace", "\x7f", {kBackspace}},
      {"Ctrl+H is Backspace", "\b", {kBackspace}},
      {"Ctrl+C is a character", "\x03", {ch(3)}},
      {"Ctrl+A", "\x01", {ch(1)}},
      {"Tab", "\t", {kTab}},
      {"Ctrl+@", std::string(1, '\0'), {sc(3)}},
      {"F1 in both spellings", "\033OP\033[11~", {kF1, kF1}},
      {"F5, F10", "\033[15~\033[21~", {sc(63), sc(68)}},
      {"F11, F12", "\033[23~\033[24~", {sc(133), sc(134)}},
      {"Shift+F1, Shift+F10, Shift+F11, Shift+F12",
       "\033[1;2P\033[21;2~\033[23;2~\033[24;2~",
       {sc(84), sc(93), sc(135), sc(136)}},
      {"Ctrl+F1, Ctrl+F10, Ctrl+F11, Ctrl+F12",
       "\033[1;5P\033[21;5~\033[23;5~\033[24;5~",
       {sc(94), sc(103), sc(137), sc(138)}},
      {"Alt+F1, Alt+F10, Alt+F11, Alt+F12",
       "\033[1;3P\033[21;3~\033[23;3~\033[24;3~",
       {sc(104), sc(113), sc(139), sc(140)}},
      {"Shift+F3 is not F3", "\033[1;2R", {sc(86)}},
      {"the Linux console's F1 and F5", "\033[[A\033[[E", {kF1, sc(63)}},
      {"cursor keys",
       "\033[H\033[A\033[5~\033[D\033[C\033[F\033[B\033[6~\033[2~\033[3~",
       {kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel}},
      {"cursor keys in keypad mode",
       "\033OH\033OA\033OD\033OC\033OF\033OB",
       {kHome, kUp, kLeft, kRight, kEnd, kDown}},
      {"Home and End spelt with numbers",
       "\033[1~\033[7~\033[4~\033[8~",
       {kHome, kHome, kEnd, kEnd}},
      {"shifted cursor keys", "\033[1;2D\033[1;2A\033[3;2~", {kLeft, kUp, kDel}},
      {"Ctrl with the cursor keys",
       "\033[1;5D\033[1;5C\033[1;5F\033[1;5H\033[6;5~\033[5;5~\033[1;5A\033[1;5B",
       {sc(scan::kCtrlLeft), sc(scan::kCtrlRight), sc(scan::kCtrlEnd), sc(scan::kCtrlHome), sc(118),
        sc(132), sc(141), sc(145)}},
      {"Alt with the cursor keys", "\033[1;3D\033[1;3C\033[3;3~", {sc(155), sc(157), sc(163)}},
      {"Shift+Tab", "\033[Z", {sc(15)}},
      {"keypad middle has no key", "\033OEx", {ch('x')}},
      {"lone Esc", "\033", {kEsc}},
      {"Alt+x", "\033x", {sc(45)}},
      {"Alt+Shift+X", "\033X", {sc(45)}},
      {"Alt+Q, Alt+M", "\033q\033m", {sc(16), sc(50)}},
      {"Alt+1, Alt+0", "\0331\0330", {sc(scan::kAlt1), sc(scan::kAlt0)}},
      {"Alt+O, with nothing after it", "\033O", {sc(24)}},
      {"Alt+O, then Esc", "\033O\033", {sc(24), kEsc}},
      {"Esc Esc", "\033\033", {kEsc, kEsc}},
      {"Esc then Alt+a", "\033\033a", {kEsc, sc(30)}},
      {"Esc then punctuation", "\033-", {kEsc, ch('-')}},
      {"Esc then Enter", "\033\r", {kEsc, kEnter}},
      {"Esc then a cursor key", "\033\033[A", {kEsc, kUp}},
      {"Esc then [", "\033[", {kEsc, ch('[')}},
      {"Esc then a Latin letter", "\033\xc3\xa9", {kEsc, ch(130)}},
      {"an unknown control sequence is dropped whole", "\033[1;6Dz", {ch('z')}},
      {"an unknown keypad sequence is dropped whole", "\033O5Pz", {ch('z')}},
      {"a sequence cut short gives way to the next key", "\033[2\033[A", {kUp}},
      {"an endless sequence is skipped", "\033[" + std::string(100, '1') + "~z", {ch('z')}},
      {"Latin letters", "\xc3\xa9\xc3\x87\xc3\xb1", {ch(130), ch(128), ch(164)}},
      {"box and shade glyphs", "\xe2\x95\x90\xe2\x96\x88", {ch(205), ch(219)}},
      {"signs, the no-break space and the last letters", "\xc2\xbd\xc2\xa0\xc3\xbf\xc3\x9c",
       {ch(171), ch(255), ch(152), ch(154)}},
      // Each is a key pressed, for the program to refuse aloud.
      {"characters without a byte", "\xe6\x9d\x8e\xc3\xb8\xe2\x82\xack",
       {kUnknownCharacter, kUnknownCharacter, kUnknownCharacter, ch('k')}},
      {"a character past the first plane", "\xf0\x9f\x98\x80k", {kUnknownCharacter, ch('k')}},
      {"pictures of control codes are no text",
       "\xe2\x98\xba\xe2\x8c\x82",
       {kUnknownCharacter, kUnknownCharacter}},
      {"C1 control characters are dropped", "\xc2\x85\xc2\x9bk", {ch('k')}},
      {"an overlong form is dropped", "\xc0\xaf\xe0\x80\xafk", {ch('k')}},
      {"a surrogate is dropped", "\xed\xa0\x80k", {ch('k')}},
      {"past U+10FFFF is dropped", "\xf4\x90\x80\x80k", {ch('k')}},
      {"a character cut short gives way", "\xc3k\xe2\x95\033x", {ch('k'), sc(45)}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
  }
}

TEST(KeyDecoder, LineFeedIsCtrlJExceptAsPartOfCrLf) {
  // Terminals send CR for Enter; one in newline mode sends CR LF together.
  EXPECT_EQ(decode("\n"), std::vector<Key>{ch(10)});
  EXPECT_EQ(decode("a\nb"), (std::vector<Key>{ch('a'), ch(10), ch('b')}));
  EXPECT_EQ(decode("\r\n"), std::vector<Key>{kEnter});
  // Only the LF directly behind the CR is swallowed. Swallowing it clears the mark, so the second
  // LF counts as a key.
  EXPECT_EQ(decode("\r\n\n"), (std::vector<Key>{kEnter, ch(10)}));
  EXPECT_EQ(decode("\r\r\n"), (std::vector<Key>{kEnter, kEnter}));
  KeyDecoder d;
  d.feed("\r", 1.0);
  // 0.4 s is longer than kEscDelay (0.025 s), so the CR no longer claims this LF.
  d.feed("\n", 1.4);  // Ctrl+J typed after Enter
  EXPECT_EQ(takeAll(d), (std::vector<Key>{kEnter, ch(10)}));
}

TEST(KeyDecoder, EscAndAltAreToldApartByArrivalTime) {
  struct Arrival {
    double time;
    std::string bytes;
  };
  struct TimedCase {
    const char* what;
    // In order of time, since each is fed to the decoder as it stands.
    std::vector<Arrival> arrivals;
    std::vector<Key> keys;
  };
  // The gaps lie on either side of the 25 ms delay. At 0.3 s the ESC from 0.0 is overdue and
  // becomes Esc before x is read; at 0.01 s it is still waiting, and x completes Alt+x. In the
  // case cut short by a pause, the four bytes up to the semicolon are dropped, so the 5 and D that
  // follow are plain text.
  const TimedCase cases[] = {
      {"Esc, then a key 300 ms later", {{0.0, "\033"}, {0.3, "x"}}, {kEsc, ch('x')}},
      {"Esc, then a digit 300 ms later", {{0.0, "\033"}, {0.3, "7"}}, {kEsc, ch('7')}},
      {"Esc and a key 10 ms apart are Alt", {{0.0, "\033"}, {0.01, "x"}}, {sc(45)}},
      {"Esc, then [ and a letter later", {{0.0, "\033"}, {0.1, "[A"}}, {kEsc, ch('['), ch('A')}},
      {"a sequence split over two reads", {{0.0, "\033["}, {0.005, "A"}}, {kUp}},
      {"a sequence cut short by a pause", {{0.0, "\033[1;"}, {0.2, "5D"}}, {ch('5'), ch('D')}},
      {"Esc, Esc 100 ms apart, then Alt+x",
       {{0.0, "\033"}, {0.1, "\033"}, {0.2, "\033x"}},
       {kEsc, kEsc, sc(45)}},
  };
  for (const TimedCase& c : cases) {
    KeyDecoder d;
    // feed settles overdue input before it takes the new bytes, so no expire is needed between
    // arrivals.
    for (const Arrival& a : c.arrivals) d.feed(a.bytes, a.time);
    d.flush();
    EXPECT_EQ(takeAll(d), c.keys) << c.what;
  }
}

TEST(KeyDecoder, AWaitingEscIsSettledOnceTheDelayHasPassed) {
  KeyDecoder d;
  EXPECT_FALSE(d.deadline().has_value());
  d.feed("a\033", 10.0);
  // The letter is ready at once; only the ESC behind it has to wait.
  EXPECT_EQ(takeAll(d), std::vector<Key>{ch('a')});
  ASSERT_TRUE(d.deadline().has_value());
  EXPECT_DOUBLE_EQ(*d.deadline(), 10.0 + KeyDecoder::kEscDelay);
  // 10 ms after the ESC is too early, so it must still be waiting.
  d.expire(10.01);
  EXPECT_FALSE(d.hasKey());
  // expire compares with >=, so the deadline itself is late enough.
  d.expire(10.0 + KeyDecoder::kEscDelay);
  EXPECT_EQ(takeAll(d), std::vector<Key>{kEsc});
  EXPECT_FALSE(d.deadline().has_value());
  // A UTF-8 character cut short waits the same way, then is dropped.
  d.feed("\xe2\x95", 11.0);
  // The lead byte e2 calls for two more bytes and only one has come.
  EXPECT_TRUE(d.deadline().has_value());
  d.expire(12.0);
  EXPECT_FALSE(d.hasKey());
  EXPECT_FALSE(d.deadline().has_value());
}

TEST(KeyDecoder, TheTerminalsOwnSequencesComeFirst) {
  // A description that spells Home "ESC [ 1 ~" as End, and a key of its own.
  const KeySequence own[] = {{"\033[1~", kEnd}, {"\033[99x", kF4}, {"q", kF1}, {"\033", kF2}};
  KeyDecoder d(own);
  // The terminal's own list is taught first and the first key for a byte string is kept, so ESC [
  // 1 ~ is End here. ESC [ 7 ~ is not in that list and keeps its common meaning, Home.
  EXPECT_EQ(decode("\033[1~\033[99x\033[7~", d), (std::vector<Key>{kEnd, kF4, kHome}));
  // Single bytes and a bare ESC cannot be taught.
  EXPECT_EQ(decode("q\033", d), (std::vector<Key>{ch('q'), kEsc}));
  d.addSequence("\033[99x", kF2);  // the first teaching stands
  EXPECT_EQ(decode("\033[99x", d), std::vector<Key>{kF4});
}

TEST(KeyDecoder, CapabilitiesNameThePcKeys) {
  // Function keys run in blocks of twelve: kf13 is Shift+F1 (84), kf25 Ctrl+F1 (94) and kf49
  // Alt+F1 (104). The scan codes of F11 and F12 do not follow on from F10: kf22 gives 93, but kf23
  // gives 135.
  const std::pair<const char*, Key> expected[] = {
      {"kf1", kF1},       {"kf10", sc(68)},   {"kf11", sc(133)},  {"kf12", sc(134)},
      {"kf13", sc(84)},   {"kf15", sc(86)},   {"kf22", sc(93)},   {"kf23", sc(135)},
      {"kf24", sc(136)},  {"kf25", sc(94)},   {"kf34", sc(103)},  {"kf35", sc(137)},
      {"kf36", sc(138)},  {"kf49", sc(104)},  {"kf58", sc(113)},  {"kf59", sc(139)},
      {"kf60", sc(140)},  {"khome", kHome},   {"kcuu1", kUp},     {"kpp", kPgUp},
      {"kcub1", kLeft},   {"kcuf1", kRight},  {"kend", kEnd},     {"kcud1", kDown},
      {"knp", kPgDn},     {"kich1", kIns},    {"kdch1", kDel},    {"ka1", kHome},
      {"ka3", kPgUp},     {"kc1", kEnd},      {"kc3", kPgDn},     {"kLFT", kLeft},
      {"kri", kUp},       {"kDC", kDel},      {"kcbt", sc(15)},   {"kent", kEnter},
      {"kLFT5", sc(115)}, {"kRIT5", sc(116)}, {"kEND5", sc(117)}, {"kHOM5", sc(119)},
      {"kUP5", sc(141)},  {"kLFT3", sc(155)}, {"kDC3", sc(163)},
  };
  const auto caps = keyCapabilities();
  auto find = [&](const char* name) -> std::optional<Key> {
    for (const KeyCapability& c : caps) {
      // Compares the text; == on two const char* would compare addresses.
      if (std::strcmp(c.name, name) == 0) return c.key;
    }
    return std::nullopt;
  };
  // A name that is not listed gives an empty optional, which equals no key, so it shows up as a
  // failed case.
  for (const auto& [name, key] : expected) EXPECT_EQ(find(name), key) << name;
  // Keys without a PC scan code are not looked up: the keypad's middle,
  // Ctrl+Shift with the function keys.
  for (const char* name : {"kb2", "kf37", "kf48", "kf61"}) EXPECT_FALSE(find(name)) << name;
}

TEST(KeyDecoder, ARunOfEscBytesNeverDeepensTheStack) {
  // Each ESC that follows another one emits Esc and is put back to start anew. The first 99999
  // therefore become Esc, and the last joins the x as Alt+x, which makes 100000 keys from 100001
  // bytes.
  std::string bytes(100000, '\033');
  bytes += "x";
  KeyDecoder d;
  d.feed(bytes, 1.0);
  d.flush();
  std::vector<Key> keys = takeAll(d);
  // An ASSERT, because the indexing below needs this many keys.
  ASSERT_EQ(keys.size(), 100000u);
  EXPECT_EQ(keys.front(), kEsc);
  EXPECT_EQ(keys[99998], kEsc);
  EXPECT_EQ(keys.back(), sc(45));
}

// Every key the decoder gives is one the program can name.
bool isValidKey(const Key& key) {
  // kUnknownCharacter has the code -1, outside the byte range, so it is let in by name.
  if (!key.extended) return (key.code >= 0 && key.code <= 255) || key == kUnknownCharacter;
  // The lowest and highest scan codes in the first table: 3 for Ctrl+@ and 163 for Alt with Del.
  return key.code >= 3 && key.code <= 163;
}

TEST(KeyDecoder, RandomBytesGiveValidKeysHoweverTheyAreSplit) {
  // The fixed seed gives the same bytes on every run, so a round number in a failure can be
  // reproduced. Plain % keeps it so across libraries, whose random distributions may differ.
  std::mt19937 rng(20261221);
  // Bytes drawn mostly from what sequences are made of, so that they often
  // start, continue and break sequences.
  const std::string alphabet = "\033\033\033[[O;~12356789ABCDFHPQRSZ\r\n\x7f\xc3\xe2\x95\x90";
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    // 0 to 199 bytes, so an empty input can come up too.
    const int length = static_cast<int>(rng() % 200);
    for (int i = 0; i < length; ++i) {
      // One byte in four may have any value. The rest come from the alphabet, where ESC stands
      // three times and [ twice so that they are drawn more often.
      bytes.push_back(rng() % 4 == 0 ? static_cast<char>(rng() % 256)
                                     : alphabet[rng() % alphabet.size()]);
    }
    // Arriving at once, the bytes mean the same whether read in one piece or
    // one byte at a time.
    KeyDecoder whole, pieces;
    whole.feed(bytes, 1.0);
    // The time stays at 1.0, so nothing becomes overdue between the pieces. The view of c is good
    // only during the call, which is enough because feed copies the bytes.
    for (char c : bytes) pieces.feed(std::string_view(&c, 1), 1.0);
    whole.flush();
    pieces.flush();
    const std::vector<Key> keys = takeAll(whole);
    EXPECT_EQ(takeAll(pieces), keys) << "round " << round;
    for (const Key& key : keys) EXPECT_TRUE(isValidKey(key)) << "round " << round;
    EXPECT_FALSE(whole.deadline().has_value());
    // Spread out in time, they still give only valid keys, and the decoder
    // is left with nothing waiting once the delay has passed.
    KeyDecoder timed;
    double t = 0;
    for (char c : bytes) {
      // Steps of 0, 20 or 40 ms: the first two stay within the 25 ms delay and the last exceeds
      // it, so sequences are both continued and cut.
      t += (rng() % 3) * 0.02;
      timed.feed(std::string_view(&c, 1), t);
    }
    // One call is enough, although settling can put bytes back that start a new sequence: expire
    // loops until nothing overdue is left.
    timed.expire(t + 1);
    EXPECT_FALSE(timed.deadline().has_value()) << "round " << round;
    for (const Key& key : takeAll(timed)) EXPECT_TRUE(isValidKey(key)) << "round " << round;
  }
}

}  // namespace
}  // namespace maildeck
