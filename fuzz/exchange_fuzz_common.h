// What the CSV and vCard fuzz targets share: a sink that files every contact
// as a label would be built (so the text conversion and the category map run
// too) and traps on anything that breaks the readers' promises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/category_map.h"
#include "exchange/label_convert.h"
#include "exchange/reader.h"
#include "exchange/text.h"

namespace maildeck::fuzzing {

class CheckingSink : public ContactSink {
 public:
  void contact(const Contact& c) override {
    for (const std::string* f : {&c.firstName, &c.lastName, &c.company, &c.address1, &c.address2,
                                 &c.city, &c.comment1, &c.comment2, &c.title}) {
      if (invalidUtf8At(*f)) __builtin_trap();  // a reader hands on only UTF-8
    }
    if (c.line < 1) __builtin_trap();
    ConvertStats stats;
    LabelRecord label = toLabel(c, categories_, stats);
    for (uint8_t b : label.bytes) {
      if (b != 0 && b < 32) __builtin_trap();  // no control byte reaches a record
    }
    // Category names are kept in plain ASCII, which the opening of a set keeps.
    const HeaderRecord& header = categories_.header();
    for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
      for (char ch : header.get(HeaderRecord::categoryName(k))) {
        auto b = static_cast<uint8_t>(ch);
        if (b != 0 && (b < 32 || b > 126)) __builtin_trap();
      }
    }
  }
  void problem(int line, const std::string&, const std::string&) override {
    if (line < 1) __builtin_trap();
  }

 private:
  CategoryMap categories_{HeaderRecord{}};
};

// Feeds the reader the input in pieces whose size the first byte sets.
inline void feedAll(ContactReader& reader, const uint8_t* data, size_t size) {
  if (size == 0) return;
  size_t piece = 1 + data[0] * 37u;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    for (size_t at = 0; at < text.size(); at += piece) reader.feed(text.substr(at, piece));
    reader.finish();
  } catch (const ReadError& e) {
    if (e.line() < 1) __builtin_trap();
  }
  // What the reader has to say about the file reaches a terminal: UTF-8 with
  // no control character in it.
  for (const std::string& remark : reader.remarks()) {
    if (invalidUtf8At(remark)) __builtin_trap();
    for (size_t i = 0; i < remark.size(); ++i) {
      auto b = static_cast<uint8_t>(remark[i]);
      if (b < 32 || b == 127) __builtin_trap();
      // U+0080 to U+009F, the C1 controls
      if (b == 0xC2 && i + 1 < remark.size() && static_cast<uint8_t>(remark[i + 1]) <= 0x9F)
        __builtin_trap();
    }
  }
}

}  // namespace maildeck::fuzzing
