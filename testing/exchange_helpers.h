#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/commands.h"
#include "exchange/reader.h"
#include "platform/files.h"
#include "platform/streams.h"

namespace maildeck::testing {

// Keeps what a reader finds.
struct CollectingSink : ContactSink {
  struct Problem {
    int line;
    std::string reason;
    std::string detail;
  };
  std::vector<Contact> contacts;
  std::vector<Problem> problems;
  void contact(const Contact& c) override { contacts.push_back(c); }
  void problem(int line, const std::string& reason, const std::string& detail) override {
    problems.push_back({line, reason, detail});
  }
};

// Hands the text to the reader in pieces of `piece` bytes, then ends it.
inline void readAll(ContactReader& reader, std::string_view text, size_t piece = 1 << 16) {
  for (size_t pos = 0; pos < text.size(); pos += piece) reader.feed(text.substr(pos, piece));
  reader.finish();
}

class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string text) : text_(std::move(text)) {}
  size_t read(std::span<char> into) override {
    size_t n = std::min(into.size(), text_.size() - pos_);
    std::copy_n(text_.data() + pos_, n, into.data());
    pos_ += n;
    return n;
  }

 private:
  std::string text_;
  size_t pos_ = 0;
};

class StringSink : public ByteSink {
 public:
  explicit StringSink(std::string& into) : into_(into) {}
  void write(std::string_view bytes) override { pending_ += bytes; }
  void commit() override { into_ = pending_; }

 private:
  std::string& into_;
  std::string pending_;
};

// What the batch commands work with when they have no file to read and none
// to write but the set's own: opening one fails, as a missing file does.
inline BatchEnv setOnlyEnv(FileSystem& fs, std::ostream& out, std::ostream& err) {
  return BatchEnv{fs,
                  [](const std::string& path) -> std::unique_ptr<ByteSource> {
                    throw IoError(ioerr::kPathNotFound, path, "no " + path);
                  },
                  [](const std::string& path) -> std::unique_ptr<ByteSink> {
                    throw IoError(ioerr::kPathNotFound, path, "no " + path);
                  },
                  out, err};
}

// A file written whole whose folder then cannot be flushed.
class UnflushedSink : public StringSink {
 public:
  using StringSink::StringSink;
  void commit() override {
    StringSink::commit();
    throw FolderNotFlushed(ioerr::kDeviceIo, "unflushed",
                           "the file is written whole, but its folder could not be flushed");
  }
};

}  // namespace maildeck::testing
