#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace maildeck {

// A file read from start to end, in pieces. Errors are IoError.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills the start of `into`; 0 at the end.
  virtual size_t read(std::span<char> into) = 0;
};

// A file written from start to end. Errors are IoError. Writing never waits
// for whoever reads the output (what goes to a pipe, a terminal or a device
// is held in a temporary file until commit), so a caller may write while it
// holds something others wait for, and commit once it has let go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
  // Makes what was written the file's content; may wait for a reader. A sink
  // dropped without commit leaves any file of that name as it was.
  virtual void commit() = 0;
};

// "-" is standard input.
std::unique_ptr<ByteSource> openByteSource(const std::string& path);
// "-" is standard output. A named file is written under a temporary name
// beside it (NAME.partial-...), which takes its name on commit, and the folder
// is flushed; a new file gets the permissions the umask gives, an existing one
// keeps its own; partial files that an export cut short left beside it are
// removed. Through a symbolic link, the file it names is the one replaced. A
// device or a named pipe is written into as it is (a named pipe is opened on
// commit). A folder is refused.
std::unique_ptr<ByteSink> openByteSink(const std::string& path);
// Whether both paths lead to one file (through links, hard or symbolic);
// false when either leads nowhere.
bool sameFile(const std::string& a, const std::string& b);
// Whether standard error is a terminal, where progress can be counted in place.
bool standardErrorIsTerminal();

}  // namespace maildeck
