/*
 * Carries actions from the server's threads to the main thread and their answers back through a
 * promise and future. Each action is checked before it is queued. The mutex guards the queue and
 * the closed flag, while an atomic claim, shared by the asker and the queued request, settles
 * whether the request runs: the first to change it from kQueued wins. An asker that times out can
 * thus withdraw a request without searching the queue for it.
 */
#include "zrsheets/GSheetRequests.h"

namespace {

GSheetAnswer Refuse(int status, const std::string& message) {
  return {status, nlohmann::json{{"error", message}}};
}

// Parsed from text, 3 passes but -1 and 3.0 do not. A value built in code from a plain int is
// stored as signed and fails even when positive.
bool IsUnsigned(const nlohmann::json& action, const char* field) {
  const auto found = action.find(field);
  return found != action.end() && found->is_number_unsigned();
}

bool IsInteger(const nlohmann::json& action, const char* field) {
  const auto found = action.find(field);
  return found != action.end() && found->is_number_integer();
}

}  // namespace

bool IsWellFormedAction(const nlohmann::json& action, std::string* error) {
  // The order matters: looking up a missing key in a const object with [] is undefined.
  if (!action.is_object() || !action.contains("action") || !action["action"].is_string()) {
    *error = "the body is not an action";
    return false;
  }
  const std::string name = action["action"].get<std::string>();
  // Returns false, so `check || fail(...)` sets the error only when the check failed.
  const auto fail = [&](const std::string& needs) {
    *error = "'" + name + "' needs " + needs;
    return false;
  };
  if (name == "state" || name == "changed" || name == "ok" || name == "cancel" || name == "apply" ||
      name == "help")
    return true;
  if (name == "open") {
    const auto sheet = action.find("sheet");
    if (sheet == action.end() || !sheet->is_string() ||
        (*sheet != "document" && *sheet != "device"))
      return fail("\"sheet\": \"document\" or \"device\"");
    return true;
  }
  if (name == "page") return IsUnsigned(action, "page") || fail("a page number");
  if (name == "answer") return IsInteger(action, "button") || fail("a button");
  const bool onWindow = name == "clickat" || name == "move";
  if (!onWindow && name != "click" && name != "type" && name != "select" && name != "spin" &&
      name != "scroll" && name != "key" && name != "leave") {
    *error = "unknown action";
    return false;
  }
  // A control of the sheet's page or of the dialog open over it.
  const bool onPage = IsUnsigned(action, "page") && !action.contains("dialog");
  // Naming both a page and a dialog makes both flags false, so such an action is refused as
  // ambiguous.
  const bool onDialog = IsUnsigned(action, "dialog") && !action.contains("page");
  if (onWindow) {
    if ((!onPage && !onDialog) || !IsInteger(action, "x") || !IsInteger(action, "y"))
      return fail("a page or dialog number and a point");
    return true;
  }
  if ((!onPage && !onDialog) || !IsUnsigned(action, "control"))
    return fail("a page number and a control id");
  // A click may carry the point of the window it presses the control at.
  if (name == "click" && (action.contains("x") || action.contains("y")) &&
      (!IsInteger(action, "x") || !IsInteger(action, "y")))
    return fail("a point of two integers");
  if (name == "type") {
    const auto text = action.find("text");
    if (text == action.end() || !text->is_string()) return fail("a text");
  }
  if (name == "select" && !IsInteger(action, "index")) return fail("an item index");
  if (name == "spin" && !IsInteger(action, "delta")) return fail("a delta");
  // A scroll code; the thumb's position is optional (the thumb codes use it).
  if (name == "scroll" && (!IsUnsigned(action, "code") ||
                           (action.contains("position") && !IsInteger(action, "position"))))
    return fail("a scroll code");
  if (name == "key" && !IsUnsigned(action, "key")) return fail("a virtual key code");
  return true;
}

void AnswerOnce(GSheetRequest& request, GSheetAnswer answer) {
  // Setting a promise twice throws, hence the flag.
  if (request.answered) return;
  request.answered = true;
  request.answer.set_value(std::move(answer));
}

std::future<GSheetAnswer> GSheetRequests::Queue(nlohmann::json action,
                                                std::shared_ptr<std::atomic<int>> claim) {
  GSheetRequest request;
  // Taken first, since the promise moves into the queue with the request.
  std::future<GSheetAnswer> answer = request.answer.get_future();
  // The one check of an action's fields: the session relies on it.
  std::string error;
  if (!IsWellFormedAction(action, &error)) {
    request.answer.set_value(Refuse(400, error));
    return answer;
  }
  request.action = std::move(action);
  request.claim = std::move(claim);
  std::lock_guard<std::mutex> guard(mutex_);
  // Checked under the lock that guards the push, so no request can slip in behind Close and wait
  // unanswered.
  if (closed_) {
    request.answer.set_value(Refuse(503, "the sheets are closing"));
    return answer;
  }
  queue_.push_back(std::move(request));
  ready_.notify_one();
  return answer;
}

std::future<GSheetAnswer> GSheetRequests::Submit(nlohmann::json action) {
  return Queue(std::move(action), std::make_shared<std::atomic<int>>(kQueued));
}

GSheetAnswer GSheetRequests::Ask(nlohmann::json action, std::chrono::milliseconds wait) {
  auto claim = std::make_shared<std::atomic<int>>(kQueued);
  std::future<GSheetAnswer> answer = Queue(std::move(action), claim);
  // A request destroyed unanswered also makes the future ready; get() then throws the broken
  // promise caught below.
  if (answer.wait_for(wait) == std::future_status::ready) {
    try {
      return answer.get();
    } catch (const std::future_error&) {
      return Refuse(503, "the sheets dropped the request");
    }
  }
  int queued = kQueued;
  const std::string seconds = std::to_string(wait.count() / 1000);
  // Success means Next will skip the request. Failure means it was already claimed, so its action
  // may still run.
  if (claim->compare_exchange_strong(queued, kWithdrawn))
    return Refuse(503, "the sheets did not take the request within " + seconds +
                           " s (a dialog is busy); nothing was done");
  return Refuse(503, "the sheets did not finish the request within " + seconds +
                         " s (a dialog is busy); it may still take effect");
}

bool GSheetRequests::Next(GSheetRequest* request, int milliseconds) {
  // One deadline for the whole call: skipping withdrawn requests does not extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!ready_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) return false;
    GSheetRequest next = std::move(queue_.front());
    queue_.pop_front();
    // Reset each round, because a failed exchange overwrites it with the value found.
    int queued = kQueued;
    if (next.claim->compare_exchange_strong(queued, kTaken)) {
      *request = std::move(next);
      return true;
    }
  }
}

void GSheetRequests::Close() {
  std::lock_guard<std::mutex> guard(mutex_);
  closed_ = true;
  for (GSheetRequest& request : queue_) {
    int queued = kQueued;
    // A withdrawn request is passed over, as its asker has stopped waiting. One that Next took is
    // no longer queued and is left to its taker to answer.
    if (request.claim->compare_exchange_strong(queued, kTaken))
      request.answer.set_value(Refuse(503, "the sheets are closing"));
  }
  queue_.clear();
}
