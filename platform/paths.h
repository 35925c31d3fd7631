#pragma once

#include <string>

namespace maildeck {

// The folder a path's last part is in: "." for a bare name, "/" for a name
// at the root.
inline std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A path's last part, after its last '/'.
inline std::string fileNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace maildeck
