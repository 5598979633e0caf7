#include "web/connectivity.h"

#include <optional>

#include "web/internet_session.h"

bool InternetConnected() { return InternetConnectedState(); }

bool CanOpenAddress(std::string_view address) {
  std::unique_ptr<InternetSession> session =
      OpenInternetSession("test", InternetAccess::kPreconfig, std::nullopt, std::nullopt);
  if (!session) return false;
  return session->OpenUrl(address, kInternetFlagReload) != nullptr;
}
