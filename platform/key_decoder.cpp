#include "platform/key_decoder.h"

#include <array>
#include <iterator>

#include "platform/cp437.h"

namespace maildeck {

namespace {

constexpr uint8_t kEscByte = 0x1b;
// Longer control sequences are garbage: they are skipped without being kept.
constexpr size_t kMaxSequence = 32;

constexpr Key sc(int s) { return Key::scan(s); }

bool isAsciiAlnum(int c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The ten function keys of each shift state get a run of scan codes, F11 and
// F12 a pair of their own.
struct FunctionKeys {
  int f1Scan, f11Scan;
};
constexpr FunctionKeys kPlainF{59, 133}, kShiftF{84, 135}, kCtrlF{94, 137}, kAltF{104, 139};

int functionScan(const FunctionKeys& keys, int n) {
  return n <= 10 ? keys.f1Scan + n - 1 : keys.f11Scan + n - 11;
}

// Terminfo counts the shifted function keys on: Shift+F1 is F13, Ctrl+F1 F25,
// Alt+F1 F49.
constexpr std::array<const char*, 60> kFunctionNames = {
    "kf1",  "kf2",  "kf3",  "kf4",  "kf5",  "kf6",  "kf7",  "kf8",  "kf9",  "kf10", "kf11", "kf12",
    "kf13", "kf14", "kf15", "kf16", "kf17", "kf18", "kf19", "kf20", "kf21", "kf22", "kf23", "kf24",
    "kf25", "kf26", "kf27", "kf28", "kf29", "kf30", "kf31", "kf32", "kf33", "kf34", "kf35", "kf36",
    "kf37", "kf38", "kf39", "kf40", "kf41", "kf42", "kf43", "kf44", "kf45", "kf46", "kf47", "kf48",
    "kf49", "kf50", "kf51", "kf52", "kf53", "kf54", "kf55", "kf56", "kf57", "kf58", "kf59", "kf60"};

std::vector<KeyCapability> makeCapabilities() {
  std::vector<KeyCapability> caps;
  const FunctionKeys* states[] = {&kPlainF, &kShiftF, &kCtrlF, nullptr, &kAltF};
  for (int i = 0; i < 60; ++i) {
    // F37-F48 (Ctrl+Shift) have no PC scan codes.
    if (const FunctionKeys* keys = states[i / 12]) {
      caps.push_back({kFunctionNames[i], sc(functionScan(*keys, i % 12 + 1))});
    }
  }
  const KeyCapability keys[] = {
      {"khome", kHome},
      {"kcuu1", kUp},
      {"kpp", kPgUp},
      {"kcub1", kLeft},
      {"kcuf1", kRight},
      {"kend", kEnd},
      {"kcud1", kDown},
      {"knp", kPgDn},
      {"kich1", kIns},
      {"kdch1", kDel},
      // The keypad's corners, where a terminal names them apart. Its middle
      // key has no scan code of its own and is left out.
      {"ka1", kHome},
      {"ka3", kPgUp},
      {"kc1", kEnd},
      {"kc3", kPgDn},
      // Shift leaves the PC's grey keys as they are.
      {"kLFT", kLeft},
      {"kRIT", kRight},
      {"kri", kUp},
      {"kind", kDown},
      {"kHOM", kHome},
      {"kEND", kEnd},
      {"kPRV", kPgUp},
      {"kNXT", kPgDn},
      {"kIC", kIns},
      {"kDC", kDel},
      {"kcbt", sc(15)},  // Shift+Tab
      {"kent", kEnter},  // the keypad's Enter
      // Ctrl and Alt with the grey keys.
      {"kLFT5", sc(scan::kCtrlLeft)},
      {"kRIT5", sc(scan::kCtrlRight)},
      {"kEND5", sc(scan::kCtrlEnd)},
      {"kHOM5", sc(scan::kCtrlHome)},
      {"kNXT5", sc(118)},
      {"kPRV5", sc(132)},
      {"kUP5", sc(141)},
      {"kDN5", sc(145)},
      {"kIC5", sc(146)},
      {"kDC5", sc(147)},
      {"kHOM3", sc(151)},
      {"kUP3", sc(152)},
      {"kPRV3", sc(153)},
      {"kLFT3", sc(155)},
      {"kRIT3", sc(157)},
      {"kEND3", sc(159)},
      {"kDN3", sc(160)},
      {"kNXT3", sc(161)},
      {"kIC3", sc(162)},
      {"kDC3", sc(163)},
  };
  caps.insert(caps.end(), std::begin(keys), std::end(keys));
  return caps;
}

// xterm's modifier parameters: 2 Shift, 3 Alt, 5 Ctrl.
struct Modified {
  char modifier;
  Key up, down, right, left, home, end, ins, del, pgUp, pgDn;
};
const Modified kModifiedGreyKeys[] = {
    {'2', kUp, kDown, kRight, kLeft, kHome, kEnd, kIns, kDel, kPgUp, kPgDn},
    {'5', sc(141), sc(145), sc(scan::kCtrlRight), sc(scan::kCtrlLeft), sc(scan::kCtrlHome),
     sc(scan::kCtrlEnd), sc(146), sc(147), sc(132), sc(118)},
    {'3', sc(152), sc(160), sc(157), sc(155), sc(151), sc(159), sc(162), sc(163), sc(153), sc(161)},
};

std::vector<KeySequence> makeCommonSequences() {
  std::vector<KeySequence> seqs;
  auto add = [&](std::string bytes, Key key) { seqs.push_back({std::move(bytes), key}); };
  const std::string csi = "\033[", ss3 = "\033O";
  // The grey keys, in normal and application mode, and their other spellings.
  const std::pair<char, Key> cursor[] = {{'A', kUp},   {'B', kDown}, {'C', kRight},
                                         {'D', kLeft}, {'H', kHome}, {'F', kEnd}};
  for (const auto& [final, key] : cursor) {
    add(csi + final, key);
    add(ss3 + final, key);
  }
  const std::pair<const char*, Key> tilde[] = {{"1", kHome}, {"7", kHome}, {"4", kEnd},
                                               {"8", kEnd},  {"2", kIns},  {"3", kDel},
                                               {"5", kPgUp}, {"6", kPgDn}};
  for (const auto& [number, key] : tilde) add(csi + number + "~", key);
  for (const Modified& m : kModifiedGreyKeys) {
    const std::string mod = std::string(";") + m.modifier;
    const std::pair<char, Key> finals[] = {{'A', m.up},   {'B', m.down}, {'C', m.right},
                                           {'D', m.left}, {'H', m.home}, {'F', m.end}};
    for (const auto& [final, key] : finals) add(csi + "1" + mod + final, key);
    const std::pair<const char*, Key> numbered[] = {
        {"2", m.ins}, {"3", m.del}, {"5", m.pgUp}, {"6", m.pgDn}};
    for (const auto& [number, key] : numbered) add(csi + number + mod + "~", key);
  }
  // Function keys: F1-F4 as SS3 P-S (or CSI 11-14 ~), F5-F12 as CSI n ~.
  const char* const fNumbers[] = {"11", "12", "13", "14", "15", "17",
                                  "18", "19", "20", "21", "23", "24"};
  const std::pair<char, const FunctionKeys*> states[] = {
      {0, &kPlainF}, {'2', &kShiftF}, {'5', &kCtrlF}, {'3', &kAltF}};
  for (const auto& [modifier, keys] : states) {
    for (int n = 1; n <= 12; ++n) {
      const Key key = sc(functionScan(*keys, n));
      if (modifier == 0) {
        add(csi + fNumbers[n - 1] + "~", key);
        if (n <= 4) add(ss3 + static_cast<char>('P' + n - 1), key);
      } else {
        add(csi + fNumbers[n - 1] + ";" + modifier + "~", key);
        if (n <= 4) add(csi + "1;" + modifier + static_cast<char>('P' + n - 1), key);
      }
    }
  }
  // The Linux console's F1-F5.
  for (int n = 1; n <= 5; ++n) add(csi + "[" + static_cast<char>('A' + n - 1), sc(58 + n));
  add(csi + "Z", sc(15));  // Shift+Tab
  add(ss3 + "M", kEnter);  // the keypad's Enter in application mode
  return seqs;
}

}  // namespace

std::span<const KeyCapability> keyCapabilities() {
  static const std::vector<KeyCapability> caps = makeCapabilities();
  return caps;
}

const std::vector<KeySequence>& commonKeySequences() {
  static const std::vector<KeySequence> seqs = makeCommonSequences();
  return seqs;
}

KeyDecoder::KeyDecoder(std::span<const KeySequence> own) {
  for (const KeySequence& s : own) addSequence(s.bytes, s.key);
  for (const KeySequence& s : commonKeySequences()) addSequence(s.bytes, s.key);
}

void KeyDecoder::addSequence(std::string_view bytes, Key key) {
  if (bytes.size() < 2 || static_cast<uint8_t>(bytes[0]) != kEscByte) return;
  sequences_.emplace(std::string(bytes), key);
}

std::optional<Key> KeyDecoder::takeKey() {
  if (keys_.empty()) return std::nullopt;
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<double> KeyDecoder::deadline() const {
  if (state_ == State::Ground) return std::nullopt;
  return last_ + kEscDelay;
}

void KeyDecoder::feed(std::string_view bytes, double time) {
  expire(time);
  now_ = time;
  input_.insert(input_.end(), bytes.begin(), bytes.end());
  run();
}

void KeyDecoder::expire(double now) {
  while (state_ != State::Ground && now - last_ >= kEscDelay) {
    now_ = last_;
    settle();
    run();
  }
}

void KeyDecoder::flush() {
  while (state_ != State::Ground) {
    now_ = last_;
    settle();
    run();
  }
}

void KeyDecoder::run() {
  while (!input_.empty()) {
    uint8_t b = input_.front();
    input_.pop_front();
    step(b);
  }
}

void KeyDecoder::redo(std::string_view bytes) {
  input_.insert(input_.begin(), bytes.begin(), bytes.end());
}

void KeyDecoder::reset() {
  state_ = State::Ground;
  seq_.clear();
  known_ = 0;
  needed_ = 0;
}

void KeyDecoder::step(uint8_t b) {
  switch (state_) {
    case State::Ground:
      ground(b);
      return;
    case State::Sequence:
      sequence(b);
      return;
    case State::Utf8:
      utf8(b);
      return;
    case State::Discard:
      if (b >= 0x20 && b <= 0x3f) {
        last_ = now_;
      } else {
        reset();
        // The final byte ends the garbage; anything else is a key of its own.
        if (b < 0x40 || b > 0x7e) redo(std::string_view(reinterpret_cast<char*>(&b), 1));
      }
      return;
  }
}

void KeyDecoder::ground(uint8_t b) {
  const bool afterCr = afterCr_ && now_ - crTime_ < kEscDelay;
  afterCr_ = false;
  switch (b) {
    case kEscByte:
      state_ = State::Sequence;
      seq_.assign(1, static_cast<char>(b));
      known_ = 0;
      last_ = now_;
      return;
    case 13:
      emit(kEnter);
      afterCr_ = true;
      crTime_ = now_;
      return;
    case 10:
      if (!afterCr) emit(Key::character(10));
      return;
    case 8:
    case 127:
      emit(kBackspace);
      return;
    case 0:
      emit(Key::scan(3));  // Ctrl+@, as the PC gives it
      return;
    default:
      break;
  }
  if (b < 0x80) {
    emit(Key::character(b));
    return;
  }
  if (b >= 0xc2 && b <= 0xdf) {
    needed_ = 1;
    point_ = b & 0x1f;
  } else if (b >= 0xe0 && b <= 0xef) {
    needed_ = 2;
    point_ = b & 0x0f;
  } else if (b >= 0xf0 && b <= 0xf4) {
    needed_ = 3;
    point_ = b & 0x07;
  } else {
    return;  // not the start of a UTF-8 character
  }
  lead_ = b;
  state_ = State::Utf8;
  last_ = now_;
}

void KeyDecoder::utf8(uint8_t b) {
  // The second byte is narrowed where the lead byte would allow an overlong
  // form, a surrogate or a code point past U+10FFFF.
  uint8_t lo = 0x80, hi = 0xbf;
  if (lead_ == 0xe0) lo = 0xa0;
  if (lead_ == 0xed) hi = 0x9f;
  if (lead_ == 0xf0) lo = 0x90;
  if (lead_ == 0xf4) hi = 0x8f;
  if (b < lo || b > hi) {
    // The character is cut short: it is dropped, the byte is a start anew.
    reset();
    redo(std::string_view(reinterpret_cast<char*>(&b), 1));
    return;
  }
  lead_ = 0;
  point_ = (point_ << 6) | (b & 0x3f);
  last_ = now_;
  if (--needed_ > 0) return;
  reset();
  // Characters code page 437 cannot hold are dropped.
  if (auto byte = cp437FromUnicode(point_)) emit(Key::character(*byte));
}

void KeyDecoder::sequence(uint8_t b) {
  std::string candidate = seq_;
  candidate.push_back(static_cast<char>(b));
  auto it = sequences_.lower_bound(candidate);
  const bool exact = it != sequences_.end() && it->first == candidate;
  auto after = exact ? std::next(it) : it;
  const bool longer = after != sequences_.end() && after->first.starts_with(candidate);
  if (exact || longer) {
    seq_ = std::move(candidate);
    last_ = now_;
    if (exact) known_ = seq_.size();
    if (!longer) emitKnown(seq_.size());
    return;
  }
  if (known_ > 0) {
    // A known sequence, then something else.
    std::string rest = seq_.substr(known_);
    rest.push_back(static_cast<char>(b));
    emitKnown(known_);
    redo(rest);
    return;
  }
  unknownAfter(b);
}

void KeyDecoder::emitKnown(size_t length) {
  emit(sequences_.find(std::string_view(seq_).substr(0, length))->second);
  reset();
}

// seq_ followed by b is no start of a known sequence.
void KeyDecoder::unknownAfter(uint8_t b) {
  const std::string_view self(reinterpret_cast<char*>(&b), 1);
  if (seq_.size() == 1) {
    if (isAsciiAlnum(b)) {
      emit(Key::scan(altScanCode(b)));
      reset();
    } else if (b == '[' || b == 'O') {
      seq_.push_back(static_cast<char>(b));
      last_ = now_;
    } else {
      // Esc, then a key of its own (another Esc, punctuation, Enter ...).
      emit(kEsc);
      reset();
      redo(self);
    }
    return;
  }
  const bool csi = seq_[1] == '[';
  const bool ss3 = seq_[1] == 'O';
  if (!csi && !ss3) {
    // The start of a taught sequence that went another way: what came so
    // far stands as it would if nothing had followed.
    redo(self);
    settle();
    return;
  }
  // A control sequence nobody taught (Ctrl+Shift with a cursor key, say):
  // parameter bytes, then one final byte. It is dropped whole.
  const bool parameter = csi ? (b >= 0x20 && b <= 0x3f) : (b >= 0x30 && b <= 0x3f);
  if (parameter) {
    last_ = now_;
    if (seq_.size() < kMaxSequence) {
      seq_.push_back(static_cast<char>(b));
    } else {
      reset();
      state_ = State::Discard;
    }
    return;
  }
  const bool final = b >= 0x40 && b <= 0x7e;
  if (ss3 && seq_.size() == 2 && !final) {
    emit(Key::scan(altScanCode('O')));
  }
  reset();
  // A sequence cut short gives way to the key that cut it.
  if (!final) redo(self);
}

// Decodes what is waiting as it stands, when no more of it will come.
void KeyDecoder::settle() {
  switch (state_) {
    case State::Ground:
      return;
    case State::Utf8:
    case State::Discard:
      reset();
      return;
    case State::Sequence:
      break;
  }
  if (known_ == seq_.size()) {
    emitKnown(known_);
    return;
  }
  if (known_ > 0) {
    std::string rest = seq_.substr(known_);
    emitKnown(known_);
    redo(rest);
    return;
  }
  if (seq_.size() == 1) {
    emit(kEsc);
    reset();
    return;
  }
  if (seq_.size() == 2) {
    const auto second = static_cast<uint8_t>(seq_[1]);
    reset();
    if (isAsciiAlnum(second)) {
      emit(Key::scan(altScanCode(second)));
    } else {
      emit(kEsc);
      const char c = static_cast<char>(second);
      redo(std::string_view(&c, 1));
    }
    return;
  }
  reset();  // a sequence cut short is dropped
}

}  // namespace maildeck
