// The primitives of the start-up connectivity check.
#ifndef PLIMSAR_WEB_CONNECTIVITY_H_
#define PLIMSAR_WEB_CONNECTIVITY_H_

#include <string_view>

namespace plimsar {

// Whether the system says the machine has an Internet connection
// (InternetGetConnectedState; elsewhere: a network interface other than
// loopback is up).
bool InternetConnected();

// Opens `address` with the agent "test", the preconfigured access settings and
// a cache-bypassing reload; true exactly when a response came back (whatever its
// status) within the request deadline. Nothing is read.
bool CanOpenAddress(std::string_view address);

}  // namespace plimsar

#endif  // PLIMSAR_WEB_CONNECTIVITY_H_
