// The test build's watch on the GUI thread: how long it goes without handling
// its messages. A thread of its own posts a beat to the GUI thread, waits until
// the beat has run, notes how long that took, and posts the next one a moment
// later; a wait is as long as the GUI thread was busy elsewhere (blocked in a
// read, running rules, ...).
#ifndef PLIMSAR_APP_GUI_HEARTBEAT_H_
#define PLIMSAR_APP_GUI_HEARTBEAT_H_

#include <chrono>
#include <string>

#include "ui/toolkit.h"

namespace plimsar {

// The pause between one beat's run and the next beat's post.
inline constexpr std::chrono::milliseconds kBeatInterval{10};
// Waits at least this long are written to the report.
inline constexpr std::chrono::milliseconds kReportedWait{5};

// Starts the watch for the rest of the process: every beat that waited
// kReportedWait or more appends the line "<when it ran> <wait>" to the file
// `reportPath` (emptied first), both in milliseconds, the first since the Unix
// epoch, so a script can pick the waits of a span it timed itself. The toolkit
// must live until the process ends.
void StartGuiHeartbeat(ui::Toolkit& toolkit, const std::string& reportPath);

}  // namespace plimsar

#endif  // PLIMSAR_APP_GUI_HEARTBEAT_H_
