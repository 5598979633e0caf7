#include "ui/form_layout.h"

namespace plimsar {

namespace ui {

int CentredOffset(int screen, int outer) { return (screen - outer) / 2; }

std::vector<ControlPlacement> PlaceControls(const std::vector<ControlForm>& controls) {
  const std::size_t n = controls.size();
  // The parent of each control, as an index; -1 for the window.
  std::vector<int> parent(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    if (controls[i].parent.empty()) continue;
    for (std::size_t p = 0; p < n; ++p) {
      if (controls[p].name == controls[i].parent) {
        if (p != i) parent[i] = static_cast<int>(p);
        break;
      }
    }
  }
  std::vector<ControlPlacement> placed;
  std::vector<bool> made(n, false);
  for (bool progress = true; progress;) {
    progress = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (made[i] || (parent[i] >= 0 && !made[static_cast<std::size_t>(parent[i])])) continue;
      made[i] = true;
      progress = true;
      placed.push_back({i, parent[i], -1});
    }
  }
  // Stacking: behind the sibling made before it in form order.
  for (ControlPlacement& c : placed) {
    for (std::size_t j = c.index; j-- > 0;) {
      if (made[j] && parent[j] == c.parent) {
        c.behind = static_cast<int>(j);
        break;
      }
    }
  }
  return placed;
}

std::vector<std::size_t> TransparentLabelsBackToFront(const std::vector<ControlForm>& controls,
                                                      std::string_view parent) {
  std::vector<std::size_t> labels;
  for (std::size_t i = controls.size(); i-- > 0;) {
    if (controls[i].kind == ControlKind::kTransparentLabel && controls[i].parent == parent) labels.push_back(i);
  }
  return labels;
}

}  // namespace ui

}  // namespace plimsar
