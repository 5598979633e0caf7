// TutorialWindow's handlers.
#ifndef PLIMSAR_APP_TUTORIAL_WINDOW_H_
#define PLIMSAR_APP_TUTORIAL_WINDOW_H_

#include "app/program.h"

namespace plimsar {

// Loads TutorialWindow in dialog mode without a parent and returns once it has
// been destroyed. The caller hides MainWindow first.
void LoadTutorialWindow(Program& program);

// "观看视频教程": the player shows the tutorial video, the search bar is hidden
// and the tutorial closes.
void OnTutorialVideoClicked(Program& program);

// "我 知 道 了": the tutorial closes.
void OnTutorialCloseClicked(Program& program);

// "联 系 作 者": the shell opens AuthorContactUri of the configured account; the
// tutorial stays open.
void OnContactAuthorClicked(Program& program);

// Will be destroyed: writes "关" to TutorialFlag and shows MainWindow again.
void OnTutorialWindowDestroying(Program& program);

}  // namespace plimsar

#endif  // PLIMSAR_APP_TUTORIAL_WINDOW_H_
