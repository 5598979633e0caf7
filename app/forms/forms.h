// The two window forms of the program, as data, and the names of the controls
// the handlers reach.
#ifndef PLIMSAR_APP_FORMS_FORMS_H_
#define PLIMSAR_APP_FORMS_FORMS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/toolkit.h"

namespace plimsar {

// Names of MainWindow's controls.
inline constexpr std::string_view kCounterBrowser = "超文本浏览框2";  // hidden, first-run visit
inline constexpr std::string_view kSearchBar = "分组框1";
inline constexpr std::string_view kAddressBox = "编辑框1";
inline constexpr std::string_view kHotkeyLabel = "标签1";            // receives hotkey feedback
inline constexpr std::string_view kMiniPlayButton = "超级按钮1";
inline constexpr std::string_view kSearchBarStrip = "标签2";
inline constexpr std::string_view kPlayerBrowser = "超文本浏览框1";

// Names of TutorialWindow's buttons.
inline constexpr std::string_view kTutorialVideoButton = "按钮1";  // "观看视频教程"
inline constexpr std::string_view kTutorialCloseButton = "按钮2";  // "我 知 道 了"
inline constexpr std::string_view kContactAuthorButton = "按钮3";  // "联 系 作 者"

// MainWindow: the player browser with the search bar across its top. The player
// starts on `tutorialVideoUrl`.
ui::WindowForm MainWindowForm(std::string_view tutorialVideoUrl);

// TutorialWindow ("图文教程"): two pictures, two hints and three buttons.
ui::WindowForm TutorialWindowForm();

// The tutorial pictures (JPEG), embedded in the program.
extern const std::uint8_t kStepOnePicture[];
extern const std::size_t kStepOnePictureSize;
extern const std::uint8_t kStepTwoPicture[];
extern const std::size_t kStepTwoPictureSize;

// The program's icon (SVG, data/plimsar.svg), for a window shown where no
// installed icon theme has it.
extern const std::uint8_t kProgramIconSvg[];
extern const std::size_t kProgramIconSvgSize;

}  // namespace plimsar

#endif  // PLIMSAR_APP_FORMS_FORMS_H_
