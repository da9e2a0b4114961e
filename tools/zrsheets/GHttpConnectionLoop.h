// The connections of a local HTTP server: one thread accepts them and reads
// and writes all of them without blocking; a few workers answer the requests
// that have arrived whole. A connection that is silent, slow or never sends
// a whole request therefore holds no worker, and cannot delay the requests
// of others.
//
// What a connection may cost is bounded: each request is framed by a
// GHttpRequestReader within the given limits (a refused one is answered
// with the reader's status); its first byte may take `idleTime` to come and
// the whole request `requestTime` from there (then 408); an answer that does
// not move for `writeTime` is dropped; a connection answered `requestsPerConnection`
// times is closed. At most `connections` are kept: one more evicts the one
// that has waited longest for a request, and no reading or writing ever
// holds more than one request and one answer per connection. A refusal closes
// the connection once answered, after reading (and dropping) what its client
// still sends for a moment, so that the client reads the answer rather than
// a reset.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zrsheets/GHttpRequestReader.h"

class GHttpConnectionLoop {
 public:
  struct Limits {
    GHttpRequestReader::Limits request;
    std::chrono::milliseconds idleTime{5000};
    std::chrono::milliseconds requestTime{3000};
    std::chrono::milliseconds writeTime{5000};
    size_t requestsPerConnection = 100;
    size_t connections = 512;
    size_t workers = 16;
  };
  // Answers one whole request (as GHttpRequestReader hands it on) with the
  // bytes of its answer, on a worker; sets `*close` when the connection is
  // to be closed after it. `last`: the connection closes after this answer
  // anyway. Must not throw.
  using Handler = std::function<std::string(const std::string& request, bool last, bool* close)>;

  GHttpConnectionLoop(const Limits& limits, Handler handler);
  ~GHttpConnectionLoop();
  GHttpConnectionLoop(const GHttpConnectionLoop&) = delete;
  GHttpConnectionLoop& operator=(const GHttpConnectionLoop&) = delete;

  // Listens on 127.0.0.1:`port` (0: a free port); the port, or -1.
  int Bind(int port);
  // Serves on threads of its own until Stop, which closes every connection
  // and waits for the workers' requests in hand to be answered.
  void Start();
  void Stop();

 private:
  struct Connection;
  struct Job {
    uint64_t connection = 0;
    std::string request;
    bool last = false;
  };
  struct Done {
    uint64_t connection = 0;
    std::string answer;
    bool close = false;
  };

  void Run();
  void Work();
  void Read(Connection& connection);
  // Frames what `connection` received (`size` bytes more) and hands a whole
  // request to the workers.
  void Frame(Connection& connection, const char* bytes, size_t size);
  void Write(Connection& connection);
  void Refuse(Connection& connection, int status, const std::string& reason);
  // Closes the connection that has waited longest for a request; false when
  // every connection has a request in hand.
  bool Evict();
  void Wake();

  Limits limits_;
  Handler handler_;
  int listener_ = -1;
  // The loop waits on wakeRead_; workers and Stop write a byte to wakeWrite_.
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  // The loop's own: no worker touches them.
  std::vector<std::unique_ptr<Connection>> connections_;
  uint64_t nextId_ = 1;

  std::mutex mutex_;
  std::condition_variable jobReady_;
  std::deque<Job> jobs_;
  std::deque<Done> done_;
  bool stopping_ = false;
  std::thread loop_;
  std::vector<std::thread> workers_;
};
