// A second thread for the rows that hold the single-thread shortcuts (the
// kernel allocator's, the engine's table locks', the reference counts' and
// the object serials') against the general ways they skip: started on the
// first call and kept waiting until the program ends. The C library's flag
// that the shortcuts read turns false when it starts and stays so, so a row
// that measures the shortcuts must run before the first row that calls this
// (the rows run in the order they are registered).
#pragma once

#include <future>
#include <thread>

inline void StartSecondThread() {
  class GWaitingThread {
   public:
    GWaitingThread() : thread_([ended = ended_.get_future()] { ended.wait(); }) {}
    ~GWaitingThread() {
      ended_.set_value();
      thread_.join();
    }

   private:
    std::promise<void> ended_;
    std::thread thread_;
  };
  static GWaitingThread waiting;
}
