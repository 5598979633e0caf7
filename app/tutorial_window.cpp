/*
 * Loads TutorialWindow as a dialog and routes its three buttons and its destruction to the
 * handlers below, which reach MainWindow and TutorialWindow through the shared Program. The video
 * and close buttons only request destruction. Writing "关" to TutorialFlag and showing MainWindow
 * again happen in OnTutorialWindowDestroying, so they follow whichever button or the close box
 * ends the dialog.
 */
#include "app/tutorial_window.h"

#include "app/config.h"
#include "app/forms/forms.h"
#include "app/settings_store.h"

namespace plimsar {

void LoadTutorialWindow(Program& program) {
  Program* p = &program;
  ui::WindowEvents events;
  // Setting TutorialWindow here gives the button handlers a window to destroy. It keeps pointing
  // at it afterwards, which the tests check with Exists.
  events.attached = [p](ui::Window& window) { p->TutorialWindow = &window; };
  events.clicked = [p](const Text& control) {
    if (control == kTutorialVideoButton) {
      OnTutorialVideoClicked(*p);
    } else if (control == kTutorialCloseButton) {
      OnTutorialCloseClicked(*p);
    } else if (control == kContactAuthorButton) {
      OnContactAuthorClicked(*p);
    }
  };
  events.destroying = [p] { OnTutorialWindowDestroying(*p); };
  program.toolkit.LoadDialog(TutorialWindowForm(), std::move(events));
}

void OnTutorialVideoClicked(Program& program) {
  if (ui::Window* main = program.MainWindow) {
    if (ui::Control* player = main->FindControl(kPlayerBrowser)) player->SetAddress(program.config.tutorialVideoUrl);
    if (ui::Control* bar = main->FindControl(kSearchBar)) bar->SetVisible(false);
  }
  if (program.TutorialWindow != nullptr) program.TutorialWindow->RequestDestroy();
}

void OnTutorialCloseClicked(Program& program) {
  if (program.TutorialWindow != nullptr) program.TutorialWindow->RequestDestroy();
}

void OnContactAuthorClicked(Program& program) {
  program.toolkit.OpenWithShell(AuthorContactUri(program.config.authorAccount));
}

void OnTutorialWindowDestroying(Program& program) {
  WriteSetting(TutorialFlag, "关");
  if (program.MainWindow != nullptr) program.MainWindow->SetVisible(true);
}

}  // namespace plimsar
