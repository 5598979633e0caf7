#include "app/tutorial_window.h"

#include "app/app.h"
#include "app/config.h"
#include "app/forms/forms.h"
#include "app/settings_store.h"

ui::Window* TutorialWindow = nullptr;

void LoadTutorialWindow() {
  ui::WindowEvents events;
  events.attached = [](ui::Window& window) { TutorialWindow = &window; };
  events.clicked = [](const Text& control) {
    if (control == "按钮1") {
      OnTutorialVideoClicked();
    } else if (control == "按钮2") {
      OnTutorialCloseClicked();
    } else if (control == "按钮3") {
      OnContactAuthorClicked();
    }
  };
  events.destroying = OnTutorialWindowDestroying;
  ProgramToolkit().LoadDialog(TutorialWindowForm(), std::move(events));
}

void OnTutorialVideoClicked() {
  if (MainWindow != nullptr) {
    if (ui::Control* player = MainWindow->FindControl(kPlayerBrowser)) player->SetAddress(TutorialVideoUrl());
    if (ui::Control* bar = MainWindow->FindControl(kSearchBar)) bar->SetVisible(false);
  }
  if (TutorialWindow != nullptr) TutorialWindow->RequestDestroy();
}

void OnTutorialCloseClicked() {
  if (TutorialWindow != nullptr) TutorialWindow->RequestDestroy();
}

void OnContactAuthorClicked() { ProgramToolkit().OpenWithShell(AuthorContactUri()); }

void OnTutorialWindowDestroying() {
  WriteSetting(TutorialFlag, "关");
  if (MainWindow != nullptr) MainWindow->SetVisible(true);
}
