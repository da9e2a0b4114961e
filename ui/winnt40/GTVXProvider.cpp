/*
 * Reaches the device-configuration agent through its window: the window handle and message number
 * are looked up, kept under a mutex and used to send the agent one message per notification. When
 * either of the two is missing, the lookup runs again before sending. Start-up registers a
 * provider and then publishes it in an atomic pointer; shut-down takes the pointer back,
 * unregisters and deletes. Only the port-handler part and the two composites are persisted, since
 * a window handle means nothing in another session.
 */
#include "ui/winnt40/GTVXProvider.h"

#include <atomic>
#include <new>

#include "device/GDriverContextBase.h"
#include "foundation/GPortRegistry.h"
#include "ui/winnt40/GTVXConfigurationReader.h"

G_DEFINE_COLLECTABLE(GTVXProvider)

namespace {

std::atomic<GTVXProvider*> gProvider{nullptr};

}  // namespace

GTVXProvider::GTVXProvider() = default;

GTVXProvider::GTVXProvider(const GTVXProvider& other)
    : GPortHandler(other), requests_(other.requests_), replies_(other.replies_) {
  std::lock_guard<std::mutex> guard(other.mutex_);
  agentWindow_ = other.agentWindow_;
  requestMessage_ = other.requestMessage_;
}

GTVXProvider& GTVXProvider::operator=(const GTVXProvider& other) {
  if (this == &other) return *this;
  GPortHandler::operator=(other);
  requests_ = other.requests_;
  replies_ = other.replies_;
  HWND window = nullptr;
  UINT message = 0;
  {
    // The two mutexes are held one after the other, not together, so two providers assigned to
    // each other on different threads cannot deadlock.
    std::lock_guard<std::mutex> guard(other.mutex_);
    window = other.agentWindow_;
    message = other.requestMessage_;
  }
  std::lock_guard<std::mutex> guard(mutex_);
  agentWindow_ = window;
  requestMessage_ = message;
  return *this;
}

GTVXProvider::~GTVXProvider() = default;

RWspace GTVXProvider::binaryStoreSize() const {
  // The 4 bytes are the version word; this sum has to follow whatever saveGuts writes.
  return GPortHandler::binaryStoreSize() + 4 + requests_.binaryStoreSize() +
         replies_.binaryStoreSize();
}

void GTVXProvider::saveGuts(RWvostream& stream) const {
  GPortHandler::saveGuts(stream);
  stream << kVersion;
  requests_.saveGuts(stream);
  replies_.saveGuts(stream);
}

void GTVXProvider::restoreGuts(RWvistream& stream) {
  GPortHandler::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Clearing both makes IsAgentKnown answer 0, so the next Supports or NotifyAgent looks the
    // agent up afresh.
    agentWindow_ = nullptr;
    requestMessage_ = 0;
  }
  requests_.restoreGuts(stream);
  replies_.restoreGuts(stream);
}

int GTVXProvider::IsSame(const GObjectBase& other) const {
  if (other.isA() != kClassId || !GPortHandler::IsSame(other)) return 0;
  const auto& provider = static_cast<const GTVXProvider&>(other);
  if (&provider == this) return 1;
  return provider.GetAgentWindow() == GetAgentWindow() &&
                 provider.requestMessage_ == requestMessage_ &&
                 provider.requests_.IsSame(requests_) && provider.replies_.IsSame(replies_)
             ? 1
             : 0;
}

GPrinterDataBase* GTVXProvider::OpenProvider(void* context, const RWCString&, uint32_t,
                                             const void* extra) {
  const auto* portName = static_cast<const RWWString*>(extra);
  return new (std::nothrow) GTVXConfigurationReader(this, static_cast<GDriverContextBase*>(context),
                                                    portName != nullptr ? *portName : RWWString());
}

int32_t GTVXProvider::Supports(uint32_t mask) const {
  // The mask must match exactly: 0x10001 contains the capability bit and still gets 0.
  if (mask != kCapabilities) return 0;
  return IsAgentKnown() || FindAgent();
}

int GTVXProvider::FindAgent() const {
  const UINT message = RegisterWindowMessageW(kRequestMessageName);
  HWND window = FindWindowW(kAgentWindowClass, nullptr);
  std::lock_guard<std::mutex> guard(mutex_);
  // Both results are stored even when one is missing. A null window keeps IsAgentKnown at 0, so an
  // agent started later is found by a later call.
  requestMessage_ = message;
  agentWindow_ = window;
  return message != 0 && window != nullptr ? 1 : 0;
}

int GTVXProvider::IsAgentKnown() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return requestMessage_ != 0 && agentWindow_ != nullptr ? 1 : 0;
}

HWND GTVXProvider::GetAgentWindow() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return agentWindow_;
}

int GTVXProvider::NotifyAgent(LPARAM what) {
  if (!IsAgentKnown() && !FindAgent()) return 0;
  HWND window = nullptr;
  UINT message = 0;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    window = agentWindow_;
    message = requestMessage_;
  }
  // SendMessageW waits until the agent's window procedure returns, so the mutex is released first;
  // otherwise other users of the provider would wait for the agent too.
  return SendMessageW(window, message, kAgentWParam, what) == 0 ? 1 : 0;
}

int GTVXProvider::NotifyAgentUpdate() { return NotifyAgent(kUpdateLParam); }

int GTVXProvider::NotifyAgentRequest() { return NotifyAgent(kRequestLParam); }

void StartAgentProvider() {
  auto* provider = new (std::nothrow) GTVXProvider;
  if (provider == nullptr) return;
  // A nonzero answer means the provider was not registered, so it is still owned here and must be
  // deleted.
  if (GetPortRegistry().Register(provider, GTVXProvider::kRegisteredName) != 0) {
    delete provider;
    return;
  }
  delete gProvider.exchange(provider);
}

void EndAgentProvider() {
  // The exchange lets just one caller get the pointer; a repeated shut-down finds null and
  // returns.
  GTVXProvider* provider = gProvider.exchange(nullptr);
  if (provider == nullptr) return;
  // Unregistering comes before the delete so that the name no longer leads to a destroyed
  // provider.
  GetPortRegistry().Unregister(GTVXProvider::kRegisteredName);
  delete provider;
}

GTVXProvider* GetAgentProvider() { return gProvider; }
