// TutorialWindow's handlers.
#ifndef PLIMSAR_APP_TUTORIAL_WINDOW_H_
#define PLIMSAR_APP_TUTORIAL_WINDOW_H_

#include "ui/toolkit.h"

// The tutorial window while it is loaded; nullptr before the first load.
extern ui::Window* TutorialWindow;

// "观看视频教程": the player shows the tutorial video, the search bar is hidden
// and the tutorial closes.
void OnTutorialVideoClicked();

// "我 知 道 了": the tutorial closes.
void OnTutorialCloseClicked();

// "联 系 作 者": the shell opens AuthorContactUri(); the tutorial stays open.
void OnContactAuthorClicked();

// Will be destroyed: writes "关" to TutorialFlag and shows MainWindow again.
void OnTutorialWindowDestroying();

#endif  // PLIMSAR_APP_TUTORIAL_WINDOW_H_
