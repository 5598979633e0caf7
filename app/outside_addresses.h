// Addresses that come from outside MainWindow's address box: the command line,
// a later start of the program that hands its address over, and a link dropped
// on the window. Each plays as if typed into 编辑框1 and Entered.
#ifndef PLIMSAR_APP_OUTSIDE_ADDRESSES_H_
#define PLIMSAR_APP_OUTSIDE_ADDRESSES_H_

#include <string_view>

#include "app/program.h"
#include "text/text.h"

namespace plimsar {

// Takes an address from outside. It plays at once (its text put into 编辑框1,
// then the mini-play handler) when start-up's steps are done and MainWindow
// exists, is shown and is enabled; otherwise (start-up still running, the
// tutorial or a message box open, a mini play showing its box) it waits, the
// latest address replacing an earlier one, and plays when that is over. An
// empty address plays nothing. With `toFront` MainWindow (or the tutorial, while
// it is open) is brought to the front first (a later start hands over).
void TakeOutsideAddress(Program& program, std::string_view address, bool toFront);

// Start-up's steps are done (MainWindow's first activation has been handled):
// the address that waited for it plays.
void OnStartupDone(Program& program);

// Runs the mini-play handler, then the address that came from outside while it
// ran (it may have shown a box or the tutorial).
void RunMiniPlay(Program& program);

// Plays the address that waited while a mini play's outcome held MainWindow
// (its warning box, the tutorial), now that it is free again.
void PlayWaitingAddress(Program& program);

// The link a drop carries: for a text/uri-list (`uriList`), its first line
// that is not a comment ("#..."); for plain text, its first line that is not
// blank. Blanks and line ends around it are taken off. Empty when none.
Text LinkOfDrop(std::string_view dropped, bool uriList);

}  // namespace plimsar

#endif  // PLIMSAR_APP_OUTSIDE_ADDRESSES_H_
