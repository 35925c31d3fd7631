#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key.h"
#include "platform/key_sequences.h"

namespace maildeck {

// Turns the bytes a terminal sends into the program's keys, telling keys
// apart by when their bytes arrived. A lone Esc and the start of a key
// sequence look alike: an ESC with nothing after it for kEscDelay is Esc, ESC
// with a letter or digit arriving together is Alt with that key, and ESC with
// the rest of a known sequence is that key. Control sequences nobody taught
// it are dropped whole. Text comes as UTF-8 and becomes code page 437: a
// character it cannot hold is kUnknownCharacter, a control character is
// dropped. CR is Enter; LF is Ctrl+J, except right behind a CR
// (a terminal in newline mode sends CR LF for Enter).
//
// A state machine: bytes in, keys out, and a time step that settles what has
// waited long enough. It never recurses, so no input can deepen the stack,
// and it holds at most one sequence's bytes.
class KeyDecoder {
 public:
  static constexpr double kEscDelay = 0.025;

  // Knows the terminal's own sequences and then the common ones.
  explicit KeyDecoder(std::span<const KeySequence> own = {});

  // Teaches a sequence. The first key given for a byte string is kept, so a
  // terminal's own description can be taught before the common sequences.
  // Only sequences that start with ESC and have more bytes are taken: single
  // bytes mean what they always mean.
  void addSequence(std::string_view bytes, Key key);

  // Bytes that arrived at `time` (seconds; times never go back). Whatever
  // was waiting for more and has waited kEscDelay is settled first.
  void feed(std::string_view bytes, double time);
  // The time is now `now`: input that has waited kEscDelay without its rest
  // arriving is decoded as it stands.
  void expire(double now);
  // The input has ended: decodes whatever is waiting at once.
  void flush();
  // When expire must be called to settle what is waiting; nothing when no
  // input is waiting.
  std::optional<double> deadline() const;

  bool hasKey() const { return !keys_.empty(); }
  // The oldest decoded key, or nothing.
  std::optional<Key> takeKey();

 private:
  enum class State { Ground, Sequence, Utf8, Discard };

  void run();
  void step(uint8_t b);
  void ground(uint8_t b);
  void sequence(uint8_t b);
  void utf8(uint8_t b);
  void settle();
  void unknownAfter(uint8_t b);
  void emitKnown(size_t length);
  void reset();
  void redo(std::string_view bytes);
  void emit(Key key) { keys_.push_back(key); }

  std::map<std::string, Key, std::less<>> sequences_;
  std::deque<Key> keys_;
  std::deque<uint8_t> input_;  // bytes still to be stepped through

  State state_ = State::Ground;
  std::string seq_;     // the sequence so far, from its ESC
  size_t known_ = 0;    // the longest start of seq_ that is a known sequence
  double last_ = 0;     // when the pending input last grew
  double now_ = 0;      // the arrival time of the byte being stepped
  char32_t point_ = 0;  // a UTF-8 character being put together
  int needed_ = 0;      // its continuation bytes still to come
  uint8_t lead_ = 0;    // its first byte, which limits the second
  bool afterCr_ = false;
  double crTime_ = 0;
};

}  // namespace maildeck
