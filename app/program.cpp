/*
 * Builds a Program and the MainWindow handlers it runs by default, each forwarding to its module
 * with the Program captured by reference.
 */
#include "app/program.h"

#include <utility>

#include "app/mini_play_handler.h"
#include "app/notices_handlers.h"

namespace plimsar {

// OwnHandlers only captures *this and reads nothing, so it can run mid-construction.
Program::Program(ui::Toolkit& toolkit, ProgramConfig config)
    : toolkit(toolkit), config(std::move(config)), handlers(OwnHandlers(*this)) {}

MainWindowHandlers OwnHandlers(Program& program) {
  MainWindowHandlers handlers;
  handlers.miniPlay = [&program] { MiniPlay(program); };
  handlers.firstActivation = [&program] { OnMainWindowFirstActivated(program); };
  handlers.counterPageReady = [&program] { OnCounterPageReady(program); };
  return handlers;
}

}  // namespace plimsar
