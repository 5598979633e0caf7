/*
 * Answers the start-up connectivity check two ways: by the system's own connection report, or by
 * whether one fresh probe session gets any response from an address.
 */
#include "web/connectivity.h"

#include <optional>

#include "web/internet_session.h"
#include "web/request_settings.h"

namespace plimsar {

bool InternetConnected() { return InternetConnectedState(); }

bool CanOpenAddress(std::string_view address) {
  std::unique_ptr<InternetSession> session =
      OpenInternetSession(kConnectivityProbe.agent, kConnectivityProbe.access, std::nullopt, std::nullopt);
  if (!session) return false;
  // A response of any status counts as success.
  return session->OpenUrl(address, kConnectivityProbe.flags) != nullptr;
}

}  // namespace plimsar
