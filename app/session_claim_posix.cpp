#include <gio/gio.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/session_claim.h"
#include "text/codepage.h"

namespace plimsar {

namespace {

// The action a later start activates on the first one.
constexpr char kPlayAction[] = "play";

// Whether the session has a bus GIO would use without starting one itself
// (with no address it would try to autolaunch a bus daemon for the display).
bool SessionBusNamed() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  return g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS);
}

// The first program's claim: the registered GApplication and its play action.
class BusSessionClaim : public SessionClaim {
 public:
  explicit BusSessionClaim(GApplication* application)
      : application_(application), play_(g_simple_action_new(kPlayAction, G_VARIANT_TYPE_STRING)) {
    g_signal_connect(play_, "activate", G_CALLBACK(&BusSessionClaim::OnPlay), this);
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(play_));
  }
  ~BusSessionClaim() override {
    g_signal_handlers_disconnect_by_data(play_, this);
    g_object_unref(play_);
    g_object_unref(application_);
  }
  BusSessionClaim(const BusSessionClaim&) = delete;
  BusSessionClaim& operator=(const BusSessionClaim&) = delete;

  void SetReceiver(std::function<void(const Text& address)> receiver) override {
    receiver_ = std::move(receiver);
    auto early = std::move(early_);
    early_.clear();
    for (const Text& address : early) Deliver(address);
  }

 private:
  static void OnPlay(GSimpleAction*, GVariant* parameter, gpointer self) {
    static_cast<BusSessionClaim*>(self)->Deliver(Utf8TextToGbk(g_variant_get_string(parameter, nullptr)));
  }
  void Deliver(const Text& address) {
    if (!receiver_) {
      early_.push_back(address);
      return;
    }
    auto receiver = receiver_;  // the receiver may replace itself
    receiver(address);
  }

  GApplication* application_;
  GSimpleAction* play_;
  std::function<void(const Text& address)> receiver_;
  std::vector<Text> early_;
};

}  // namespace

SessionClaimResult ClaimSession(std::string_view name, std::string_view address) {
  const std::string id(name);
  if (!SessionBusNamed() || !g_application_id_is_valid(id.c_str())) return {};
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return {};
  g_object_unref(bus);  // GIO keeps the session bus for the process
  GApplication* application = g_application_new(id.c_str(), GApplicationFlags(0));
  GError* error = nullptr;
  // A first program registers the play action before the name is taken, so
  // that a later start finds it at once.
  auto claim = std::make_unique<BusSessionClaim>(application);
  if (!g_application_register(application, nullptr, &error)) {
    // The bus is there but the name could not be taken or asked.
    g_error_free(error);
    return {ClaimOutcome::kHandoverFailed, nullptr};
  }
  if (!g_application_get_is_remote(application)) return {ClaimOutcome::kFirst, std::move(claim)};
  const std::string utf8 = FromUtf16(CodePage::kUtf8, ToUtf16(CodePage::kGbk, address));
  g_action_group_activate_action(G_ACTION_GROUP(application), kPlayAction, g_variant_new_string(utf8.c_str()));
  // The activation is sent without waiting for an answer: it must have left
  // before this process ends.
  const bool sent = g_dbus_connection_flush_sync(g_application_get_dbus_connection(application), nullptr, nullptr);
  return {sent ? ClaimOutcome::kHandedOver : ClaimOutcome::kHandoverFailed, nullptr};
}

}  // namespace plimsar
