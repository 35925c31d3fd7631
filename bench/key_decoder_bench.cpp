// How fast the key decoder turns what a terminal sends into keys: typed text
// with cursor and function keys among it, and a run of lone Esc bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/key_decoder.h"

namespace maildeck {
namespace {

std::string typing(size_t bytes) {
  const std::string piece =
      "JOHN Q PUBLIC\r\033[A\033OB\xc3\xa9t\xc3\xa9\r\033[1;5D\033[15~\033x123 MAIN ST\r";
  std::string out;
  while (out.size() < bytes) out += piece;
  return out;
}

void decodeAll(benchmark::State& state, const std::string& input) {
  for (auto _ : state) {
    KeyDecoder decoder;
    decoder.feed(input, 1.0);
    decoder.flush();
    size_t keys = 0;
    while (decoder.takeKey()) ++keys;
    benchmark::DoNotOptimize(keys);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

void BM_DecodeTyping(benchmark::State& state) { decodeAll(state, typing(64 * 1024)); }
BENCHMARK(BM_DecodeTyping);

void BM_DecodeEscRun(benchmark::State& state) { decodeAll(state, std::string(100000, '\033')); }
BENCHMARK(BM_DecodeEscRun);

}  // namespace
}  // namespace maildeck
