#include "app/outside_addresses.h"

#include "app/forms/forms.h"

namespace plimsar {

namespace {

// Whether MainWindow can take an address now: start-up's steps are done (the
// first activation's update check and usage count, whose regex object lives
// until they have run), and no nested loop of the program holds it (the
// tutorial hides it, a message box disables it).
bool MainWindowFree(Program& program) {
  ui::Window* main = program.MainWindow;
  return program.outside.startupDone && program.UpdateRegex == nullptr && main != nullptr && main->Exists() &&
         main->Visible() && main->Enabled();
}

// Runs the mini-play handler with `playing` set, so that an address arriving
// in its nested loops (its box, the tutorial) waits for it to end.
void MiniPlayOnce(Program& program) {
  const bool wasPlaying = program.outside.playing;
  program.outside.playing = true;
  if (program.handlers.miniPlay) program.handlers.miniPlay();
  program.outside.playing = wasPlaying;
}

// Plays the waiting address while MainWindow can take one; a box or the
// tutorial that a play shows can let another address wait meanwhile.
void PlayWaiting(Program& program) {
  while (program.outside.waiting && !program.outside.playing && MainWindowFree(program)) {
    program.outside.waiting = false;
    const Text address = std::move(program.outside.address);
    program.outside.address.clear();
    if (ui::Control* box = program.MainWindow->FindControl(kAddressBox)) box->SetText(address);
    MiniPlayOnce(program);
  }
}

}  // namespace

void TakeOutsideAddress(Program& program, std::string_view address, bool toFront) {
  if (toFront) {
    // The tutorial stands in for MainWindow while it is open.
    for (ui::Window* window : {program.MainWindow, program.TutorialWindow}) {
      if (window != nullptr && window->Exists() && window->Visible()) {
        window->BringToFront();
        break;
      }
    }
  }
  if (address.empty()) return;
  program.outside.address = Text(address);
  program.outside.waiting = true;
  PlayWaiting(program);
}

void OnStartupDone(Program& program) {
  program.outside.startupDone = true;
  PlayWaiting(program);
}

void RunMiniPlay(Program& program) {
  MiniPlayOnce(program);
  PlayWaiting(program);
}

void PlayWaitingAddress(Program& program) { PlayWaiting(program); }

Text LinkOfDrop(std::string_view dropped, bool uriList) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  while (!dropped.empty()) {
    const std::size_t end = dropped.find('\n');
    std::string_view line = dropped.substr(0, end);
    dropped = end == std::string_view::npos ? std::string_view() : dropped.substr(end + 1);
    const std::size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) continue;
    line = line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
    if (uriList && line.front() == '#') continue;
    return Text(line);
  }
  return Text();
}

}  // namespace plimsar
