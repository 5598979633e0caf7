// The two window forms of the program, as data.
#ifndef PLIMSAR_APP_FORMS_FORMS_H_
#define PLIMSAR_APP_FORMS_FORMS_H_

#include <cstddef>
#include <cstdint>

#include "ui/toolkit.h"

// MainWindow: the player browser with the search bar across its top. The player
// starts on TutorialVideoUrl() in force at the call.
ui::WindowForm MainWindowForm();

// TutorialWindow ("图文教程"): two pictures, two hints and three buttons.
ui::WindowForm TutorialWindowForm();

// The tutorial pictures (JPEG), embedded in the program.
extern const std::uint8_t kStepOnePicture[];
extern const std::size_t kStepOnePictureSize;
extern const std::uint8_t kStepTwoPicture[];
extern const std::size_t kStepTwoPictureSize;

#endif  // PLIMSAR_APP_FORMS_FORMS_H_
