// Feeds the vCard reader arbitrary bytes in pieces of any size.
#include "exchange/vcard_reader.h"
#include "fuzz/exchange_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  maildeck::fuzzing::CheckingSink sink;
  auto reader = maildeck::makeVcardReader(sink);
  maildeck::fuzzing::feedAll(*reader, data, size);
  return 0;
}
