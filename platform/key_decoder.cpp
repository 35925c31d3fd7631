#include "platform/key_decoder.h"

#include <iterator>

#include "platform/cp437.h"

namespace maildeck {

namespace {

constexpr uint8_t kEscByte = 0x1b;
// Longer control sequences are garbage: they are skipped without being kept.
constexpr size_t kMaxSequence = 32;

bool isAsciiAlnum(int c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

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
  // The C1 control characters are no text anybody types.
  if (point_ < 0xa0) return;
  // A character that no field could show as typed is still a key pressed:
  // dropping it would let it vanish without a sound.
  std::optional<uint8_t> byte = cp437FromUnicode(point_);
  if (byte && *byte >= 32 && *byte != 127) {
    emit(Key::character(*byte));
  } else {
    emit(kUnknownCharacter);
  }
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
