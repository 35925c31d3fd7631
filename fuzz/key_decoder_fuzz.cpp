// Feeds the key decoder arbitrary bytes, cut into reads and spread out in time
// as the input itself says, and checks that it only ever gives keys the
// program can name and always settles.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/key_decoder.h"

namespace {

void takeKeys(maildeck::KeyDecoder& decoder) {
  while (std::optional<maildeck::Key> key = decoder.takeKey()) {
    const bool valid = key->extended ? key->code >= 3 && key->code <= 163
                                     : (key->code >= 0 && key->code <= 255) ||
                                           *key == maildeck::kUnknownCharacter;
    if (!valid) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  maildeck::KeyDecoder decoder;
  double time = 0;
  size_t at = 0;
  while (at < size) {
    // Each read: a control byte (low half: how many bytes, high half: how
    // long after the last read they arrive), then the bytes.
    const uint8_t control = data[at++];
    const size_t length = std::min<size_t>(control & 0x0f, size - at);
    time += (control >> 4) * 0.005;
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + at), length), time);
    at += length;
    if (std::optional<double> deadline = decoder.deadline()) {
      if (*deadline < time) __builtin_trap();  // a wait already over is settled
      if (control & 0x80) decoder.expire(*deadline);
    }
    takeKeys(decoder);
  }
  decoder.flush();
  if (decoder.deadline().has_value()) __builtin_trap();
  takeKeys(decoder);
  return 0;
}
