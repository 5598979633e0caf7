// Where a form's windows and controls go, worked out from the form alone: the
// centring of a window on the screen, a restored window kept on the monitors, the order its controls are made in (each
// after its parent), their stacking among siblings and the painting order of
// transparent labels. Every toolkit places its controls with these.
#ifndef PLIMSAR_UI_FORM_LAYOUT_H_
#define PLIMSAR_UI_FORM_LAYOUT_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "ui/toolkit.h"

namespace plimsar {

namespace ui {

// The offset that centres `outer` pixels on `screen` pixels: (screen - outer)
// / 2, truncated toward zero (negative when the window is larger).
int CentredOffset(int screen, int outer);

// Where a window asked to be at `wanted` goes so that a person sees all of it:
// unchanged when it lies fully on one of `workAreas` (the monitors' work
// areas); otherwise on the work area it overlaps most (the nearest one when it
// overlaps none; the first of equals), shrunk to that area's size where larger
// and moved the least distance that puts it inside. `wanted` itself when there
// is no work area of positive size.
ScreenRect FitOnWorkAreas(const ScreenRect& wanted, const std::vector<ScreenRect>& workAreas);

// One control of a form, placed.
struct ControlPlacement {
  std::size_t index = 0;  // the control's index in the form
  int parent = -1;        // the index of its parent control; -1 for the window
  int behind = -1;        // the index of the sibling it lies just behind (the
                          // one before it in the form with the same parent);
                          // -1 for the front one
  bool operator==(const ControlPlacement&) const = default;
};

// The controls in the order to make them: passes over the form, each making
// the controls whose parent is made. A parent name that is empty, names no
// control or names the control itself means the window; with two controls of
// one name, the first is the parent. Controls whose parents form a cycle are
// left out.
std::vector<ControlPlacement> PlaceControls(const std::vector<ControlForm>& controls);

// The indexes of the transparent labels whose parent is `parent` (empty: the
// window) in painting order, back to front (the form lists the front first).
std::vector<std::size_t> TransparentLabelsBackToFront(const std::vector<ControlForm>& controls,
                                                      std::string_view parent);

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_UI_FORM_LAYOUT_H_
