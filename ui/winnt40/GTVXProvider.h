// GTVXProvider: the device-status provider through which the user interface
// reaches the device-configuration agent, a separate program of the printer's
// maker that knows which options, trays, bins, disks and memory a networked
// printer has.
//
// zrui's start-up registers one provider with the port registry under
// kRegisteredName (capability kCapabilities) and removes it at shut-down.
// When the driver context updates its device configuration from the device
// status, the registry asks the provider, which opens a
// GTVXConfigurationReader for the printer; the reader writes request values
// into the printer's data and asks the agent, by the registered window message
// kRequestMessageName sent to the agent's window (class kAgentWindowClass), to
// fill them in.
//
// The agent's window and message number are looked up once and kept (the
// handle is used from then on without another look-up). The two composites
// are kept, persisted and copied and nothing else: no part of the system fills
// or reads them.
//
// Persisted form after the port-handler level: version word 1, the request
// composite, the reply composite (each as the composite's own fields). A
// restore forgets the window and the message number; a stored version other
// than 1 restores nothing more.
#pragma once

#include <cstdint>
#include <mutex>

#include "device/GAttributeComposite.h"
#include "foundation/GPortHandler.h"
#include "win32/WinWindowDirectory.h"

class GTVXProvider : public GPortHandler {
  G_DECLARE_COLLECTABLE(GTVXProvider)

 public:
  static constexpr RWClassID kClassId = ClassId::GTVXProvider;
  static constexpr uint32_t kCapabilities = 0x10000;
  static constexpr char kRegisteredName[] = "KQTVX 1.0";
  static constexpr char16_t kAgentWindowClass[] = u"kqtvx";
  static constexpr char16_t kRequestMessageName[] = u"KQTVX_CLIENT_REQUEST";
  // wParam of every message to the agent; lParam says what is asked.
  static constexpr WPARAM kAgentWParam = 3;
  static constexpr LPARAM kUpdateLParam = 6;   // refresh the printer's objects
  static constexpr LPARAM kRequestLParam = 1;  // answer the requested objects

  GTVXProvider();
  // Copies the two composites (sharing their children) and the window and
  // message number.
  GTVXProvider(const GTVXProvider& other);
  GTVXProvider& operator=(const GTVXProvider& other);
  ~GTVXProvider() override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GPortHandler::restoreGuts;
  using GPortHandler::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GPortHandler::IsKindOf(classId);
  }
  // Only for a provider that the port-handler comparison accepts (itself):
  // same window, message number and composites.
  int IsSame(const GObjectBase& other) const override;

  // A new GTVXConfigurationReader (the caller owns it) for `context` (the
  // driver context, a GDriverContextBase) and the port name `extra` points to
  // (an RWWString, may be null); null when memory runs out.
  GPrinterDataBase* OpenProvider(void* context, const RWCString& registeredName, uint32_t mask,
                                 const void* extra) override;
  uint32_t GetCapabilityMask() const override { return kCapabilities; }
  // For kCapabilities: whether the agent is known or can be found now; 0 for
  // any other mask.
  int32_t Supports(uint32_t mask) const override;

  // Registers the message and looks up the agent's window; keeps both; 1 when
  // both were found.
  int FindAgent() const;
  int IsAgentKnown() const;
  // Send the update or the request message to the agent (finding it first
  // when it is not known yet); 1 when the agent answered 0.
  int NotifyAgentUpdate();
  int NotifyAgentRequest();

  HWND GetAgentWindow() const;
  GAttributeComposite& GetRequests() { return requests_; }
  GAttributeComposite& GetReplies() { return replies_; }

 private:
  int NotifyAgent(LPARAM what);

  mutable std::mutex mutex_;
  mutable HWND agentWindow_ = nullptr;
  mutable UINT requestMessage_ = 0;
  GAttributeComposite requests_;
  GAttributeComposite replies_;
};

// zrui's start-up and shut-down: create and register the process's provider,
// and unregister and delete it.
void StartAgentProvider();
void EndAgentProvider();
// The registered provider, or null outside start-up and shut-down.
GTVXProvider* GetAgentProvider();
