#pragma once

// What the file code of platform/ shares: turning an errno into an IoError,
// writing a whole buffer, flushing a folder, making folders. Internal to
// platform/.

#include <string>
#include <string_view>

namespace maildeck {

// Throws the IoError for errno value `err`: the system's error number, the
// path, and "OP PATH: reason" as its text.
[[noreturn]] void fail(int err, const std::string& path, const char* op);

// Writes all of `bytes` to the descriptor, again after a short write or an
// interruption. Throws IoError naming `path`.
void writeAll(int fd, std::string_view bytes, const std::string& path);

// Makes the entries of the folder `path` lies in (files created, renamed or
// removed) durable. A file system that cannot flush a folder is no error.
void flushFolder(const std::string& path);

// Makes the folder and those above it that are missing. Throws IoError.
void makeFolders(const std::string& folder);

}  // namespace maildeck
