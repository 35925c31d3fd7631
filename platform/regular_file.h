#pragma once

#include <cstddef>
#include <string>

namespace maildeck {

// A file read whole, or why it was not.
struct RegularFileRead {
  enum class Outcome {
    Read,
    Missing,       // no such file, or a link that leads nowhere
    NotPlainFile,  // a named pipe, a device, a socket, a folder
    TooLarge,      // more than the bound
    Unreadable,    // any other failure: no permission, a loop of links, ...
  };
  Outcome outcome = Outcome::Read;
  std::string content;  // when read
  std::string reason;   // when not, in words: "a named pipe, not a plain file"
};

// The plain file at `path` (a link to one counts as one), read whole when it
// holds at most `maxBytes` bytes. Anything else is refused without waiting
// and without reading: a named pipe, a device or a socket is never read (nor
// opened, unless it takes the place of a plain file between the check and the
// opening, when the opened file's own type refuses it), and a larger file is
// refused by its size.
RegularFileRead readRegularFile(const std::string& path, size_t maxBytes);

}  // namespace maildeck
