#include "platform/print_queue.h"

#include <cups/cups.h>

#include <algorithm>
#include <memory>

#include "platform/shown_text.h"

namespace maildeck {

namespace {

// How much of the print service's reason (or a queue name) a message shows.
constexpr size_t kShownReason = 60;

struct CloseConnection {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, CloseConnection>;

// libcups would otherwise ask for a password on the terminal, under the screen
// the program is drawing; a queue that wants one refuses the job instead.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

std::string serviceName() {
  std::string server = cupsServer();
  if (!server.empty() && server[0] == '/') return server;
  return server + ":" + std::to_string(ippPort());
}

// Whether the service knows the queue. libcups's job creation reports a queue
// it cannot find as an error of its own, so the service is asked first.
bool queueKnown(http_t* http, const std::string& queue) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[1024];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/printers/%s", queue.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-state");
  ippDelete(cupsDoRequest(http, request, "/"));
  return cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND;
}

[[noreturn]] void refused(const std::string& queue) {
  throw PrintQueueError("print queue " + queue + " refused the job: " +
                        shownText(cupsLastErrorString(), kShownReason));
}

}  // namespace

bool plausibleQueueName(std::string_view queue) {
  if (queue.empty() || queue.size() > 127) return false;
  for (char c : queue) {
    if (c <= ' ' || c > '~') return false;
    if (std::string_view("/\\#?'\"").find(c) != std::string_view::npos) return false;
  }
  return true;
}

PrintQueues printQueues() {
  cupsSetPasswordCB2(noPassword, nullptr);
  Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                               1, 30000, nullptr));
  if (!http) {
    throw PrintQueueError("no answer from the print service at " + serviceName());
  }
  PrintQueues found;
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-name");
  ipp_t* answer = cupsDoRequest(http.get(), request, "/");
  // A service with no queues answers "not found".
  if (answer == nullptr || (cupsLastError() > IPP_STATUS_OK_CONFLICTING &&
                            cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)) {
    ippDelete(answer);
    throw PrintQueueError("the print service at " + serviceName() + " did not list its queues: " +
                          shownText(cupsLastErrorString(), kShownReason));
  }
  for (ipp_attribute_t* a = ippFindAttribute(answer, "printer-name", IPP_TAG_NAME); a != nullptr;
       a = ippFindNextAttribute(answer, "printer-name", IPP_TAG_NAME)) {
    if (const char* name = ippGetString(a, 0, nullptr)) found.names.emplace_back(name);
  }
  ippDelete(answer);
  std::sort(found.names.begin(), found.names.end());
  ipp_t* defaultAnswer = cupsDoRequest(http.get(), ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
  if (ipp_attribute_t* a = ippFindAttribute(defaultAnswer, "printer-name", IPP_TAG_NAME)) {
    if (const char* name = ippGetString(a, 0, nullptr)) found.defaultName = name;
  }
  ippDelete(defaultAnswer);
  return found;
}

int submitPdf(const std::string& queue, const std::string& title, std::string_view pdf) {
  if (!plausibleQueueName(queue)) {
    throw PrintQueueError("not a print queue name: \"" + shownText(queue, kShownReason) + "\"");
  }
  cupsSetPasswordCB2(noPassword, nullptr);
  Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                               1, 30000, nullptr));
  if (!http) {
    throw PrintQueueError("no answer from the print service at " + serviceName());
  }
  if (!queueKnown(http.get(), queue)) {
    throw PrintQueueError("there is no print queue " + queue + " at " + serviceName());
  }
  const int job = cupsCreateJob(http.get(), queue.c_str(), title.c_str(), 0, nullptr);
  if (job == 0) refused(queue);
  auto giveUp = [&] {
    // Kept before the cancel, which sets the last error of its own.
    std::string why = shownText(cupsLastErrorString(), kShownReason);
    cupsCancelJob2(http.get(), queue.c_str(), job, 0);
    throw PrintQueueError("print queue " + queue + " refused the job: " + why);
  };
  if (cupsStartDocument(http.get(), queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) !=
      HTTP_STATUS_CONTINUE) {
    giveUp();
  }
  constexpr size_t kChunk = 64 * 1024;
  for (size_t at = 0; at < pdf.size(); at += kChunk) {
    std::string_view part = pdf.substr(at, kChunk);
    if (cupsWriteRequestData(http.get(), part.data(), part.size()) != HTTP_STATUS_CONTINUE) {
      giveUp();
    }
  }
  if (cupsFinishDocument(http.get(), queue.c_str()) > IPP_STATUS_OK_CONFLICTING) giveUp();
  return job;
}

}  // namespace maildeck
