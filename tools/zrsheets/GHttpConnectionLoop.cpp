/*
 * Serves HTTP connections with one loop thread that does the socket work and a set of worker
 * threads that run the handler. The loop reads a request, queues it in jobs_ and leaves that
 * connection alone until a worker puts the answer in done_ and wakes the poll through a socket
 * pair. mutex_ guards the two queues and stopping_; the connections belong to the loop thread and
 * need no lock. Bind() comes before Start(), and Stop() joins the threads before the sockets they
 * use are closed.
 */
#include "zrsheets/GHttpConnectionLoop.h"

#include <algorithm>
#include <cassert>
#include <nlohmann/json.hpp>

#include "win32/WinSocket.h"

namespace {

using Clock = std::chrono::steady_clock;

// What one receive takes from a connection.
constexpr size_t kReceiveSize = 4096;
// What one send hands to a connection.
constexpr size_t kSendSize = 65536;
// After a refusal, how long and how much of what its client still sends is
// read and dropped before the connection closes.
constexpr auto kDrainTime = std::chrono::seconds(1);
constexpr size_t kDrainBytes = 65536;
// Connections taken at once before the others are served again.
constexpr int kAcceptsAtOnce = 64;
// How long to wait before accepting again when the process has no socket to spare.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

// An answer the loop gives by itself, closing the connection.
std::string RefusalAnswer(int status, const std::string& reason) {
  // Built as JSON so that quotes in the reason are escaped, and built first because Content-Length
  // needs its size in bytes.
  const std::string body = nlohmann::json{{"error", reason}}.dump();
  return "HTTP/1.1 " + std::to_string(status) + " " + HttpReasonPhrase(status) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

// One client, moving from reading to a worker to writing and back to reading; a refusal goes from
// writing to draining instead. Each is held by its own pointer, so references to it survive growth
// of the list.
struct GHttpConnectionLoop::Connection {
  enum class Phase {
    // Waiting for a request or reading one.
    kReading,
    // A whole request is with a worker.
    kAtWorker,
    kWriting,
    // Refused and answered: what the client still sends is dropped.
    kDraining,
  };

  Connection(uint64_t id, int socket, const GHttpRequestReader::Limits& limits,
             Clock::time_point now)
      : id(id), socket(socket), reader(limits), since(now) {}

  // Ties a worker's answer to its connection, so that no pointer to loop-owned data is handed to a
  // worker.
  uint64_t id;
  int socket;
  GHttpRequestReader reader;
  Phase phase = Phase::kReading;
  // When the current phase began (reading: when the connection last became
  // free for a request; writing: the answer's last progress).
  Clock::time_point since;
  // When the first byte of the request being read came; max when none has.
  Clock::time_point requestStart = Clock::time_point::max();
  std::string out;
  // Bytes of out already sent; a partial send resumes here.
  size_t outAt = 0;
  bool closeAfter = false;
  bool drainAfter = false;
  size_t served = 0;
  size_t drained = 0;
  // Only a mark: Run() closes the socket and removes the object in its next sweep, so code still
  // holding a reference can finish.
  bool closed = false;
};

GHttpConnectionLoop::GHttpConnectionLoop(const Limits& limits, Handler handler)
    : limits_(limits), handler_(std::move(handler)) {}

GHttpConnectionLoop::~GHttpConnectionLoop() {
  Stop();
  for (const int socket : {listener_, wakeRead_, wakeWrite_})
    if (socket >= 0) WinSocketClose(socket);
}

// Listens on the loopback address only and returns the bound port, or -1. A listener opened before
// the socket pair failed stays open until the destructor closes it.
int GHttpConnectionLoop::Bind(int port) {
  int bound = -1;
  listener_ = WinSocketListen("127.0.0.1", port, &bound);
  if (listener_ < 0 || !WinSocketPair(&wakeRead_, &wakeWrite_)) return -1;
  return bound;
}

void GHttpConnectionLoop::Start() {
  assert(listener_ >= 0 && "Bind comes before Start");
  loop_ = std::thread([this] { Run(); });
  for (size_t i = 0; i < limits_.workers; ++i) workers_.emplace_back([this] { Work(); });
}

// Waits for handlers already running; jobs still queued are dropped and finished answers are no
// longer sent. A second call finds nothing to join. A handler must not call it, since a thread
// cannot join itself.
void GHttpConnectionLoop::Stop() {
  {
    // Set under the lock so that a worker between testing the condition and going to sleep cannot
    // miss the notification.
    std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
  }
  jobReady_.notify_all();
  Wake();
  if (loop_.joinable()) loop_.join();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void GHttpConnectionLoop::Wake() {
  if (wakeWrite_ < 0) return;
  const char byte = 0;
  // A full pair already holds a wake-up.
  WinSocketSend(wakeWrite_, &byte, 1);
}

void GHttpConnectionLoop::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      jobReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    Done done;
    done.connection = job.connection;
    // Runs without the lock, so several workers may be in handler_ at once. job.last only informs
    // it: the connection closes when the handler sets done.close or answers nothing.
    done.answer = handler_(job.request, job.last, &done.close);
    {
      std::lock_guard<std::mutex> guard(mutex_);
      done_.push_back(std::move(done));
    }
    Wake();
  }
}

void GHttpConnectionLoop::Run() {
  Clock::time_point acceptPausedUntil = Clock::time_point::min();
  std::vector<WinSocketPollEntry> entries;
  std::vector<Connection*> polled;
  for (;;) {
    std::deque<Done> done;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (stopping_) break;
      // The whole list is taken in one swap, so workers are not held up while answers are sent.
      done.swap(done_);
    }
    for (Done& answer : done) {
      const auto found =
          std::find_if(connections_.begin(), connections_.end(),
                       [&](const auto& each) { return each->id == answer.connection; });
      if (found == connections_.end()) continue;
      Connection& connection = **found;
      connection.phase = Connection::Phase::kWriting;
      connection.out = std::move(answer.answer);
      connection.outAt = 0;
      connection.closeAfter = answer.close || connection.out.empty();
      connection.since = Clock::now();
      // Tried at once; what the socket does not take yet goes out when the poll reports it
      // writable.
      Write(connection);
    }

    // Deadlines: a silent connection closes, a slow request is answered
    // 408, a stuck answer or a drain ends.
    const Clock::time_point now = Clock::now();
    Clock::time_point next = now + std::chrono::seconds(1);
    for (const auto& each : connections_) {
      Connection& connection = *each;
      Clock::time_point due = Clock::time_point::max();
      switch (connection.phase) {
        case Connection::Phase::kReading:
          // Counted from the first byte and not moved by later ones, so a request trickling in
          // cannot put off its deadline.
          due = connection.requestStart != Clock::time_point::max()
                    ? connection.requestStart + limits_.requestTime
                    : connection.since + limits_.idleTime;
          break;
        case Connection::Phase::kAtWorker:
          break;
        case Connection::Phase::kWriting:
          due = connection.since + limits_.writeTime;
          break;
        case Connection::Phase::kDraining:
          due = connection.since + kDrainTime;
          break;
      }
      if (connection.closed) continue;
      if (due > now) {
        next = std::min(next, due);
        continue;
      }
      if (connection.phase == Connection::Phase::kReading &&
          connection.requestStart != Clock::time_point::max()) {
        Refuse(connection, 408,
               "the request did not arrive within " +
                   std::to_string(limits_.requestTime.count() / 1000) + " s");
        // The refusal changed the phase after its deadline was worked out, so the poll must not
        // sleep on the old one.
        next = now;
      } else {
        connection.closed = true;
      }
    }

    // Closed connections go.
    for (auto& each : connections_)
      if (each->closed) WinSocketClose(each->socket);
    // Done before polled is filled, so no pointer in it refers to a removed connection.
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                      [](const auto& each) { return each->closed; }),
                       connections_.end());

    entries.clear();
    polled.clear();
    entries.push_back({wakeRead_, true});
    const bool accepting = now >= acceptPausedUntil;
    if (!accepting) next = std::min(next, acceptPausedUntil);
    // The listener's slot stays even while accepting is paused, so connections begin at entry 2
    // and polled[i] matches entries[i + 2].
    entries.push_back({accepting ? listener_ : -1, true});
    for (const auto& each : connections_) {
      const Connection::Phase phase = each->phase;
      if (phase == Connection::Phase::kAtWorker) continue;
      WinSocketPollEntry entry;
      entry.socket = each->socket;
      entry.wantRead =
          phase == Connection::Phase::kReading || phase == Connection::Phase::kDraining;
      entry.wantWrite = phase == Connection::Phase::kWriting;
      entries.push_back(entry);
      polled.push_back(each.get());
    }
    if (!WinSocketPoll(&entries, next)) break;

    if (entries[0].readable) {
      char bytes[64];
      // One pass may swallow several wake-ups: answers are queued before their byte is sent, and
      // the next pass takes them all.
      while (WinSocketReceive(wakeRead_, bytes, sizeof(bytes)) > 0) {
      }
    }
    for (size_t i = 0; i < polled.size(); ++i) {
      const WinSocketPollEntry& entry = entries[i + 2];
      Connection& connection = *polled[i];
      if (entry.writable) Write(connection);
      if (connection.closed || (!entry.readable && !entry.broken)) continue;
      // Only a connection that waits for bytes reads them; one whose peer
      // went while its answer was being written closes.
      const bool reading = connection.phase == Connection::Phase::kReading ||
                           connection.phase == Connection::Phase::kDraining;
      if (reading) {
        Read(connection);
      } else if (entry.broken) {
        connection.closed = true;
      }
    }
    // Accepting comes last because Evict() destroys connections, which would leave pointers in
    // polled dangling.
    if (entries[1].readable) {
      bool outOfSockets = false;
      for (int i = 0; i < kAcceptsAtOnce; ++i) {
        const int socket = WinSocketAccept(listener_, &outOfSockets);
        if (socket < 0) {
          // Out of sockets: the connection that has waited longest for a
          // request makes room, or accepting waits a moment.
          if (outOfSockets && Evict()) continue;
          if (outOfSockets) acceptPausedUntil = Clock::now() + kAcceptPause;
          break;
        }
        // At the limit a newcomer replaces a waiting connection; when all are busy with a worker
        // or an answer, it is closed unanswered.
        if (connections_.size() >= limits_.connections && !Evict()) {
          WinSocketClose(socket);
          continue;
        }
        connections_.push_back(
            std::make_unique<Connection>(nextId_++, socket, limits_.request, Clock::now()));
      }
    }
  }
  for (const auto& each : connections_) WinSocketClose(each->socket);
  connections_.clear();
}

// Removes the connection at once instead of marking it, since the caller needs the room now. One
// partway through sending a request counts as waiting too, by the time it became free.
bool GHttpConnectionLoop::Evict() {
  Connection* oldest = nullptr;
  for (const auto& each : connections_) {
    const bool waiting =
        each->phase == Connection::Phase::kReading || each->phase == Connection::Phase::kDraining;
    if (!each->closed && waiting && (oldest == nullptr || each->since < oldest->since))
      oldest = each.get();
  }
  if (oldest == nullptr) return false;
  WinSocketClose(oldest->socket);
  connections_.erase(std::find_if(connections_.begin(), connections_.end(),
                                  [&](const auto& each) { return each.get() == oldest; }));
  return true;
}

// Takes one block per pass, so a client that sends a lot cannot keep the others waiting.
void GHttpConnectionLoop::Read(Connection& connection) {
  char bytes[kReceiveSize];
  const int64_t got = WinSocketReceive(connection.socket, bytes, sizeof(bytes));
  if (got == kWinSocketWouldBlock) return;
  if (got <= 0) {
    connection.closed = true;
    return;
  }
  if (connection.phase == Connection::Phase::kDraining) {
    connection.drained += static_cast<size_t>(got);
    // Sixteen full receives of 4096 make exactly 65536 and are still allowed; the next byte
    // closes.
    if (connection.drained > kDrainBytes) connection.closed = true;
    return;
  }
  Frame(connection, bytes, static_cast<size_t>(got));
}

// Also called with no bytes, to look at what the reader already holds.
void GHttpConnectionLoop::Frame(Connection& connection, const char* bytes, size_t size) {
  const GHttpRequestReader::Progress progress = connection.reader.Take(bytes, size);
  if (connection.reader.Started() && connection.requestStart == Clock::time_point::max())
    connection.requestStart = Clock::now();
  switch (progress) {
    case GHttpRequestReader::Progress::kNeedMore:
      if (connection.reader.TakeContinue()) {
        // A few bytes, which an idle connection's buffer always takes.
        const std::string goOn = "HTTP/1.1 100 Continue\r\n\r\n";
        WinSocketSend(connection.socket, goOn.data(), goOn.size());
      }
      return;
    case GHttpRequestReader::Progress::kRefused:
      Refuse(connection, connection.reader.Status(), connection.reader.Reason());
      return;
    case GHttpRequestReader::Progress::kComplete:
      break;
  }
  Job job;
  job.connection = connection.id;
  job.request = connection.reader.TakeRequest();
  job.last = ++connection.served >= limits_.requestsPerConnection;
  // The connection is not read again until its answer is out, so answers keep the order of the
  // requests.
  connection.phase = Connection::Phase::kAtWorker;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    jobs_.push_back(std::move(job));
  }
  jobReady_.notify_one();
}

void GHttpConnectionLoop::Write(Connection& connection) {
  if (connection.phase != Connection::Phase::kWriting) return;
  while (connection.outAt < connection.out.size()) {
    // At most 65536 bytes go per call: an answer of 150000 is offered as 65536, 65536 and 18928 if
    // each is taken whole.
    const int64_t sent =
        WinSocketSend(connection.socket, connection.out.data() + connection.outAt,
                      std::min(kSendSize, connection.out.size() - connection.outAt));
    if (sent == kWinSocketWouldBlock) return;
    if (sent <= 0) {
      connection.closed = true;
      return;
    }
    connection.outAt += static_cast<size_t>(sent);
    // Each bit of progress restarts writeTime, which limits a stall and not the length of the
    // whole answer.
    connection.since = Clock::now();
  }
  // The swap gives the memory back; clear() would keep a large answer's buffer for as long as the
  // connection idles.
  std::string().swap(connection.out);
  connection.outAt = 0;
  connection.since = Clock::now();
  if (connection.drainAfter) {
    // Closing a TCP socket with unread input can reset the connection and lose the answer, so only
    // the sending side ends here.
    WinSocketEndSending(connection.socket);
    connection.phase = Connection::Phase::kDraining;
    return;
  }
  if (connection.closeAfter) {
    connection.closed = true;
    return;
  }
  // Ready for the next request, which may have come with the last one.
  connection.phase = Connection::Phase::kReading;
  connection.requestStart = Clock::time_point::max();
  // A request already buffered would otherwise wait for bytes that may never come. A complete one
  // goes to a worker, which ends the nesting of calls.
  Frame(connection, nullptr, 0);
}

// The connection may be draining or closed on return. drainAfter is not cleared again, because a
// refused connection never goes back to reading.
void GHttpConnectionLoop::Refuse(Connection& connection, int status, const std::string& reason) {
  connection.phase = Connection::Phase::kWriting;
  connection.out = RefusalAnswer(status, reason);
  connection.outAt = 0;
  connection.drainAfter = true;
  connection.since = Clock::now();
  Write(connection);
}
