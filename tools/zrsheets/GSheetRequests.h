// The queue between the web view's HTTP side and the sheets: requests the
// server's threads put in, the main thread takes out and answers. Shared by
// the server (GSheetServer) and the session (GSheetSession), and free of
// either, so that the server's threads can be tested on their own.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

// An answer to one request: an HTTP status and a JSON body.
struct GSheetAnswer {
  int status = 200;
  nlohmann::json body;
};

// One request from the page: {"action": ..., ...} and where its answer goes.
struct GSheetRequest {
  nlohmann::json action;
  std::promise<GSheetAnswer> answer;
  // Set once `answer` holds a value (see AnswerOnce).
  bool answered = false;
  // kQueued until the main thread takes the request or its asker gives up
  // on it, whichever comes first.
  std::shared_ptr<std::atomic<int>> claim;
};

// The queue between the server's threads and the main thread.
class GSheetRequests {
 public:
  // An action without the fields its kind needs (IsWellFormedAction) is
  // answered 400 at once and never queued, so that the session only ever
  // takes well-formed ones.
  //
  // Queues the action; the future holds its answer once the session has
  // served it (for a caller that runs the session itself afterwards).
  std::future<GSheetAnswer> Submit(nlohmann::json action);
  // Queues the action and waits up to `wait` for its answer. When the main
  // thread has not taken the request by then (a dialog is busy), the request
  // is withdrawn and never runs; either way the answer is then 503. After
  // Close every request is answered at once with 503.
  GSheetAnswer Ask(nlohmann::json action, std::chrono::milliseconds wait);
  // The next request, waiting up to `milliseconds`; false when none came.
  // Requests their askers gave up on are skipped.
  bool Next(GSheetRequest* request, int milliseconds);
  // Answers what is queued with 503 and refuses what comes later.
  void Close();

  static constexpr int kQueued = 0;
  static constexpr int kTaken = 1;
  static constexpr int kWithdrawn = 2;

 private:
  std::future<GSheetAnswer> Queue(nlohmann::json action, std::shared_ptr<std::atomic<int>> claim);

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<GSheetRequest> queue_;
  bool closed_ = false;
};

// Answers the request unless it was answered already (a request the person
// answered a dialog with may be due at more than one place).
void AnswerOnce(GSheetRequest& request, GSheetAnswer answer);

// Whether `action` has the fields its kind needs, of the types it needs
// ("open": "sheet" "document" or "device"; "page": an unsigned "page";
// "answer": an integer "button"; "click", "type", "select", "spin",
// "leave": an unsigned "control" on an unsigned "page" or "dialog", and a
// string "text", an integer "index" or "delta" ("click" may have integer
// "x" and "y", both, the point of the window); "clickat", "move": integer
// "x" and "y" on an unsigned "page" or "dialog"); false and the reason when
// it has not. Whether the page, dialog or control exists is not checked
// here.
bool IsWellFormedAction(const nlohmann::json& action, std::string* error);
