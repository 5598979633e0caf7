// One program per user session: the first start claims the session, a later
// start hands its address (if any) to the program that holds it and ends.
//
// POSIX: GApplication's single-instance service on the D-Bus session bus (a
// "play" action with the address as UTF-8); with no session bus the program
// runs on its own as if no other ran. Windows: a named mutex in the user's
// session and a hidden receiver window that a later start sends WM_COPYDATA
// (the address as UTF-16).
#ifndef PLIMSAR_APP_SESSION_CLAIM_H_
#define PLIMSAR_APP_SESSION_CLAIM_H_

#include <functional>
#include <memory>
#include <string_view>

#include "text/text.h"

namespace plimsar {

// The claim of the first program of the session; it holds the session until
// destroyed.
class SessionClaim {
 public:
  virtual ~SessionClaim() = default;

  // Addresses handed over by later starts reach `receiver` on the thread that
  // claimed the session (the GUI thread), from its message loop: one call per
  // later start, with the empty text for a start without an address. What
  // arrived before this call is delivered by it.
  virtual void SetReceiver(std::function<void(const Text& address)> receiver) = 0;
};

// How a claim went.
enum class ClaimOutcome {
  kFirst,           // this process holds the session (the claim is returned)
  kHandedOver,      // another program holds it and has the address now
  kHandoverFailed,  // another program holds it but did not take the address
  kAlone,           // no session service: this process runs on its own
};

// The outcome and, for kFirst, the claim.
struct SessionClaimResult {
  ClaimOutcome outcome = ClaimOutcome::kAlone;
  std::unique_ptr<SessionClaim> claim;
};

// Claims the session for the program named `name` (a D-Bus style id such as
// "org.plimsar.Plimsar"), or hands `address` (code page 936; empty for none)
// to the program of that name that holds it.
SessionClaimResult ClaimSession(std::string_view name, std::string_view address);

}  // namespace plimsar

#endif  // PLIMSAR_APP_SESSION_CLAIM_H_
