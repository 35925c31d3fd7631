#include "platform/print_queue.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/shown_text.h"

namespace maildeck {

namespace {

// How much of the print service's reason (or a queue name) a message shows.
constexpr size_t kShownReason = 60;

// How often a wait for the service looks at the clock and asks whether to stop.
constexpr double kSliceSeconds = 0.1;

// The document goes in pieces this large, each one a step of progress.
constexpr size_t kChunk = 16 * 1024;

// A cancel after a failure is tried briefly: when the service did not answer
// the job, it will hardly answer its cancel.
constexpr double kCancelSeconds = 5;

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string secondsText(double s) {
  if (s >= 1 && s == std::floor(s)) return std::to_string(static_cast<long>(s)) + " s";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", s);
  return text;
}

// libcups would otherwise ask for a password on the terminal, under the screen
// the program is drawing; a queue that wants one refuses the job instead.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

std::string serviceName() {
  std::string server = cupsServer();
  if (!server.empty() && server[0] == '/') return server;
  return server + ":" + std::to_string(ippPort());
}

// One connection to the print service, every wait on it bounded: each answer
// (or each piece of a document taken) within the answer limit, and the caller
// asked every slice whether to give up. libcups calls keepWaiting whenever a
// slice passes with nothing read or written.
class Session {
 public:
  Session(QueueTimeLimits limits, const std::function<bool()>& stopAsked)
      : limits_(limits), stopAsked_(stopAsked), service_(serviceName()) {}
  ~Session() {
    if (http_ != nullptr) httpClose(http_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Connects; throws PrintQueueError (or PrintQueueCancelled) when it cannot.
  void open() {
    cupsSetPasswordCB2(noPassword, nullptr);
    const std::string server = cupsServer();
    const double deadline = secondsNow() + limits_.connectSeconds;
    // libcups's connect cannot be asked to stop on the caller's word, so the
    // service is first reached here, in slices; on a local socket there is no
    // wait to speak of.
    if (server.empty() || server[0] != '/') waitForService(server, deadline);
    const int ms = std::max(1, static_cast<int>((deadline - secondsNow()) * 1000));
    http_ = httpConnect2(server.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ms,
                         nullptr);
    if (http_ == nullptr) {
      throw PrintQueueError("the print service at " + service_ + " did not answer in " +
                            secondsText(limits_.connectSeconds));
    }
    httpSetTimeout(http_, kSliceSeconds, keepWaiting, this);
  }

  http_t* http() { return http_; }
  const std::string& service() const { return service_; }

  // Starts a step: the answer limit counts from now.
  void step() { deadline_ = secondsNow() + limits_.answerSeconds; }
  bool gaveUp() const { return stopped_ || timedOut_; }
  bool stopped() const { return stopped_; }
  // Why the last step gave up.
  std::string whyGaveUp() const {
    return "the print service at " + service_ + " did not answer in " +
           secondsText(limits_.answerSeconds);
  }

 private:
  static int keepWaiting(http_t*, void* data) {
    Session& s = *static_cast<Session*>(data);
    if (s.stopAsked_ && s.stopAsked_()) {
      s.stopped_ = true;
      return 0;
    }
    if (secondsNow() >= s.deadline_) {
      s.timedOut_ = true;
      return 0;
    }
    return 1;
  }

  void waitForService(const std::string& server, double deadline) {
    const std::string port = std::to_string(ippPort());
    http_addrlist_t* addresses = httpAddrGetList(server.c_str(), AF_UNSPEC, port.c_str());
    if (addresses == nullptr) {
      throw PrintQueueError("there is no print service host " + shownText(server, kShownReason));
    }
    std::string refusal;
    bool reached = false;
    for (http_addrlist_t* a = addresses; a != nullptr && !reached; a = a->next) {
      reached = connectOnce(a->addr, deadline, refusal);
    }
    httpAddrFreeList(addresses);
    if (!reached) {
      throw PrintQueueError("cannot reach the print service at " + service_ + ": " + refusal);
    }
  }

  // True when the address takes a connection before the deadline; false with
  // the system's reason when it refuses. Throws when the deadline passes or the
  // caller asks to stop.
  bool connectOnce(const http_addr_t& address, double deadline, std::string& refusal) {
    const sockaddr* sa = reinterpret_cast<const sockaddr*>(&address);
    int fd = ::socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      refusal = std::strerror(errno);
      return false;
    }
    int error = 0;
    if (::connect(fd, sa, static_cast<socklen_t>(httpAddrLength(&address))) != 0) {
      error = errno;
      while (error == EINPROGRESS) {
        if (stopAsked_ && stopAsked_()) {
          ::close(fd);
          throw PrintQueueCancelled("the print service at " + service_ + " was not waited for");
        }
        if (secondsNow() >= deadline) {
          ::close(fd);
          throw PrintQueueError("the print service at " + service_ + " did not answer in " +
                                secondsText(limits_.connectSeconds));
        }
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(kSliceSeconds * 1000)) > 0) {
          socklen_t len = sizeof error;
          if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        }
      }
    }
    ::close(fd);
    if (error != 0) refusal = std::strerror(error);
    return error == 0;
  }

  QueueTimeLimits limits_;
  const std::function<bool()>& stopAsked_;
  std::string service_;
  http_t* http_ = nullptr;
  double deadline_ = 0;
  bool stopped_ = false;
  bool timedOut_ = false;
};

const std::function<bool()> kNeverStop;

// The service's own words for the last IPP answer, never "successful-ok" for a
// failure.
std::string ippReason(ipp_status_t status) {
  std::string said = cupsLastError() == status ? cupsLastErrorString() : "";
  if (said.empty() || said == ippErrorString(IPP_STATUS_OK) || said == "Success") {
    said = ippErrorString(status);
  }
  return shownText(said, kShownReason);
}

// Why a request on the connection broke off at the HTTP level.
std::string httpReason(Session& s, http_status_t status) {
  if (s.gaveUp()) return s.whyGaveUp();
  if (status != HTTP_STATUS_ERROR && status != HTTP_STATUS_NONE) {
    return shownText(httpStatus(status), kShownReason);
  }
  const int error = httpError(s.http());
  if (error == 0 || error == EPIPE || error == ECONNRESET) {
    return "the print service at " + s.service() + " broke off the connection";
  }
  return shownText(std::strerror(error), kShownReason);
}

// Whether the service knows the queue. libcups's job creation reports a queue
// it cannot find as an error of its own, so the service is asked first.
bool queueKnown(Session& s, const std::string& queue) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[1024];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/printers/%s", queue.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-state");
  s.step();
  ipp_t* answer = cupsDoRequest(s.http(), request, "/");
  ippDelete(answer);
  if (s.stopped()) throw PrintQueueCancelled("printing to queue " + queue + " cancelled");
  if (s.gaveUp()) throw PrintQueueError(s.whyGaveUp());
  if (answer == nullptr && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
    throw PrintQueueError("the print service at " + s.service() + " did not answer: " +
                          httpReason(s, HTTP_STATUS_ERROR));
  }
  return cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND;
}

// A new job on the queue, asked for on the session's own connection (libcups's
// cupsCreateJob looks the queue up again on connections of its own, which no
// limit bounds); 0 when there is none.
int createJob(Session& s, const std::string& queue, const std::string& title) {
  ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
  char uri[1024];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/printers/%s", queue.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
  s.step();
  ipp_t* answer = cupsDoRequest(s.http(), request, "/printers/");
  int job = 0;
  if (cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
    if (ipp_attribute_t* a = ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER)) {
      job = ippGetInteger(a, 0);
    }
  }
  ippDelete(answer);
  return job;
}

// The job's state as the service knows it (0 when it did not say), and how
// many documents it holds (-1 when it did not say).
struct JobState {
  int state = 0;
  int documents = -1;
};

JobState jobState(Session& s, int job) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  char uri[1024];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/jobs/%d", job);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  static const char* const kWanted[] = {"job-state", "number-of-documents"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                kWanted);
  s.step();
  ipp_t* answer = cupsDoRequest(s.http(), request, "/");
  JobState state;
  if (ipp_attribute_t* a = ippFindAttribute(answer, "job-state", IPP_TAG_ENUM)) {
    state.state = ippGetInteger(a, 0);
  }
  if (ipp_attribute_t* a = ippFindAttribute(answer, "number-of-documents", IPP_TAG_INTEGER)) {
    state.documents = ippGetInteger(a, 0);
  }
  ippDelete(answer);
  return state;
}

// Cancels a job the document did not reach whole, on a connection of its own
// (the one the document went on may be in the middle of a request), briefly
// and without asking the caller again. True when the service says it is done.
bool cancelJob(const std::string& queue, int job, QueueTimeLimits limits) {
  limits.connectSeconds = std::min(limits.connectSeconds, kCancelSeconds);
  limits.answerSeconds = std::min(limits.answerSeconds, kCancelSeconds);
  Session s(limits, kNeverStop);
  try {
    s.open();
  } catch (const PrintQueueError&) {
    return false;
  }
  s.step();
  ipp_status_t status = cupsCancelJob2(s.http(), queue.c_str(), job, 0);
  return !s.gaveUp() && status <= IPP_STATUS_OK_CONFLICTING;
}

}  // namespace

bool plausibleQueueName(std::string_view queue) {
  if (queue.empty() || queue.size() > 127) return false;
  for (char c : queue) {
    // Bytes above 127 fail either way: negative where char is signed, above '~' where not.
    if (c <= ' ' || c > '~') return false;
    if (std::string_view("/\\#?'\"").find(c) != std::string_view::npos) return false;
  }
  return true;
}

PrintQueues printQueues(QueueTimeLimits limits) {
  Session s(limits, kNeverStop);
  s.open();
  PrintQueues found;
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-name");
  s.step();
  ipp_t* answer = cupsDoRequest(s.http(), request, "/");
  if (s.gaveUp()) {
    ippDelete(answer);
    throw PrintQueueError(s.whyGaveUp());
  }
  // A service with no queues answers "not found".
  if (answer == nullptr || (cupsLastError() > IPP_STATUS_OK_CONFLICTING &&
                            cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)) {
    const ipp_status_t status = cupsLastError();
    ippDelete(answer);
    throw PrintQueueError("the print service at " + s.service() +
                          " did not list its queues: " + ippReason(status));
  }
  for (ipp_attribute_t* a = ippFindAttribute(answer, "printer-name", IPP_TAG_NAME); a != nullptr;
       a = ippFindNextAttribute(answer, "printer-name", IPP_TAG_NAME)) {
    if (const char* name = ippGetString(a, 0, nullptr)) found.names.emplace_back(name);
  }
  ippDelete(answer);
  std::sort(found.names.begin(), found.names.end());
  s.step();
  ipp_t* defaultAnswer = cupsDoRequest(s.http(), ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
  if (ipp_attribute_t* a = ippFindAttribute(defaultAnswer, "printer-name", IPP_TAG_NAME)) {
    if (const char* name = ippGetString(a, 0, nullptr)) found.defaultName = name;
  }
  ippDelete(defaultAnswer);
  if (s.gaveUp()) throw PrintQueueError(s.whyGaveUp());
  return found;
}

int submitPdf(const std::string& queue, const std::string& title, std::string_view pdf,
              const std::function<bool()>& stopAsked, QueueTimeLimits limits) {
  if (!plausibleQueueName(queue)) {
    throw PrintQueueError("not a print queue name: \"" + shownText(queue, kShownReason) + "\"");
  }
  Session s(limits, stopAsked);
  s.open();
  if (!queueKnown(s, queue)) {
    throw PrintQueueError("there is no print queue " + queue + " at " + s.service());
  }
  const int job = createJob(s, queue, title);
  if (job == 0) {
    // Should the answer have been lost on the way, the service may hold a job
    // with no number known here; it has no document and stays held.
    if (s.stopped()) throw PrintQueueCancelled("printing to queue " + queue + " cancelled");
    if (s.gaveUp()) throw PrintQueueError(s.whyGaveUp());
    throw PrintQueueError("print queue " + queue + " refused the job: " +
                          ippReason(cupsLastError()));
  }
  // From here on a failure leaves a job with no document, or part of one, which
  // the service is asked to cancel.
  auto fail = [&](const std::string& why) {
    const bool cancelled = cancelJob(queue, job, limits);
    const std::string left =
        cancelled ? "" : " (job " + std::to_string(job) + " may be left on the queue)";
    if (s.stopped()) throw PrintQueueCancelled("printing to queue " + queue + " cancelled" + left);
    throw PrintQueueError("print queue " + queue + " did not take the document: " + why + left);
  };
  s.step();
  http_status_t sent =
      cupsStartDocument(s.http(), queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1);
  if (sent != HTTP_STATUS_CONTINUE) fail(httpReason(s, sent));
  for (size_t at = 0; at < pdf.size(); at += kChunk) {
    std::string_view part = pdf.substr(at, kChunk);
    s.step();
    sent = cupsWriteRequestData(s.http(), part.data(), part.size());
    if (sent != HTTP_STATUS_CONTINUE || s.gaveUp()) fail(httpReason(s, sent));
  }
  // The document's end and the service's answer to it, taken here rather than
  // through cupsFinishDocument, which gives the last error libcups knows: a
  // connection that broke before any answer came could pass for success.
  s.step();
  if (httpWrite2(s.http(), "", 0) < 0 || s.gaveUp()) fail(httpReason(s, HTTP_STATUS_ERROR));
  char resource[1024];
  std::snprintf(resource, sizeof resource, "/printers/%s", queue.c_str());
  s.step();
  ipp_t* response = cupsGetResponse(s.http(), resource);
  if (s.gaveUp()) {
    ippDelete(response);
    fail(s.whyGaveUp());
  }
  if (response == nullptr) fail(httpReason(s, HTTP_STATUS_ERROR));
  const ipp_status_t answer = ippGetStatusCode(response);
  std::string said;
  if (ipp_attribute_t* a = ippFindAttribute(response, "status-message", IPP_TAG_TEXT)) {
    if (const char* text = ippGetString(a, 0, nullptr)) said = text;
  }
  ippDelete(response);
  if (answer > IPP_STATUS_OK_CONFLICTING) {
    fail(shownText(said.empty() ? ippErrorString(answer) : said, kShownReason));
  }
  // The answer alone does not show that the job holds the document: a service
  // stopped while it was filed may have ended it. It must be waiting, held,
  // printing or done.
  const JobState state = jobState(s, job);
  if (s.gaveUp()) fail(s.whyGaveUp());
  const int st = state.state;
  if (st != IPP_JSTATE_PENDING && st != IPP_JSTATE_HELD && st != IPP_JSTATE_PROCESSING &&
      st != IPP_JSTATE_COMPLETED) {
    fail(st == IPP_JSTATE_STOPPED    ? "the job was stopped"
         : st == IPP_JSTATE_CANCELED ? "the job was cancelled"
         : st == IPP_JSTATE_ABORTED  ? "the job was aborted"
                                     : "the service does not know the job");
  }
  if (state.documents == 0) fail("the job holds no document");
  return job;
}

}  // namespace maildeck
