/*
 * Finds the shared module that draws and submits pages, loads it on first use and hands out its
 * table of functions. pageBackEnd picks the path and keeps the result; loadPageBackEnd opens that
 * path and checks the table. Failures in either leave as PageError through unavailable.
 */
#include "platform/page_back_end.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#ifndef MAILDECK_PAGES_FROM_PROGRAM
#define MAILDECK_PAGES_FROM_PROGRAM "../lib/maildeck"
#endif

namespace maildeck {

namespace {

constexpr const char* kModuleName = "maildeck-pages.so";

[[noreturn]] void unavailable(const std::string& why) {
  throw PageError("page printing is not available: " + why);
}

// The folder of the running program's file, "" when the system will not say.
std::string programFolder() {
  char path[PATH_MAX];
  // readlink writes no terminating NUL, so the string below is built from the count n.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string file(path, static_cast<size_t>(n));
  size_t slash = file.rfind('/');
  return slash == std::string::npos ? "" : file.substr(0, slash);
}

}  // namespace

const PageBackEnd& loadPageBackEnd(const std::string& path) {
  // The module is never unloaded: GLib and fontconfig keep state that must
  // outlive every document.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) unavailable(dlerror());
  auto entry = reinterpret_cast<PageBackEndEntry>(dlsym(module, kPageBackEndEntry));
  const PageBackEnd* backEnd = entry ? entry() : nullptr;
  // The version is tested first: under another version the fields after it may differ.
  if (!backEnd || backEnd->version != kPageBackEndVersion || !backEnd->newPdfCanvas ||
      !backEnd->submitPdf) {
    dlclose(module);
    unavailable(path + " is not a page module of this version of the program");
  }
  return *backEnd;
}

const PageBackEnd& pageBackEnd() {
  // Set only after a successful load, so a call after a PageError searches again.
  static const PageBackEnd* loaded = nullptr;
  if (loaded) return *loaded;
  const std::string folder = programFolder();
  if (folder.empty()) unavailable("the program's own folder cannot be found");
  const std::string beside = folder + "/" + kModuleName;
  // From /opt/bin the default gives /opt/bin/../lib/maildeck/maildeck-pages.so.
  const std::string installed = folder + "/" MAILDECK_PAGES_FROM_PROGRAM "/" + kModuleName;
  for (const std::string& path : {beside, installed}) {
    // The first file that exists decides: if it will not load, the PageError ends the search.
    if (access(path.c_str(), F_OK) == 0) {
      loaded = &loadPageBackEnd(path);
      return *loaded;
    }
  }
  unavailable(std::string(kModuleName) + " is neither in " + folder + " nor in " + folder +
              "/" MAILDECK_PAGES_FROM_PROGRAM);
}

std::unique_ptr<PdfCanvas> newPdfCanvas(double widthPt, double heightPt,
                                        const std::string& fontFamily, const std::string& creator) {
  return pageBackEnd().newPdfCanvas(widthPt, heightPt, fontFamily, creator);
}

}  // namespace maildeck
