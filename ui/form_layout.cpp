#include "ui/form_layout.h"

#include <algorithm>

namespace plimsar {

namespace ui {

int CentredOffset(int screen, int outer) { return (screen - outer) / 2; }

namespace {

// The length of [a, a + aLength) that lies in [b, b + bLength); the gap
// between them as a negative number when they are apart.
long long Overlap(long long a, long long aLength, long long b, long long bLength) {
  return std::min(a + aLength, b + bLength) - std::max(a, b);
}

// `start` moved the least so that [start, start + length) lies in [low, low +
// room) (length <= room).
int Inside(int start, int length, int low, int room) {
  if (start < low) return low;
  if (static_cast<long long>(start) + length > static_cast<long long>(low) + room) return low + room - length;
  return start;
}

}  // namespace

ScreenRect FitOnWorkAreas(const ScreenRect& wanted, const std::vector<ScreenRect>& workAreas) {
  const ScreenRect* best = nullptr;
  long long bestArea = 0, bestGap = 0;
  for (const ScreenRect& area : workAreas) {
    if (area.width <= 0 || area.height <= 0) continue;
    long long x = Overlap(wanted.left, wanted.width, area.left, area.width);
    long long y = Overlap(wanted.top, wanted.height, area.top, area.height);
    if (x >= wanted.width && y >= wanted.height) return wanted;  // fully on this one
    // Overlapping areas rank by the part they hold; the others after them by
    // the gap to cross (the sum of both axes' gaps).
    long long held = x > 0 && y > 0 ? x * y : 0;
    long long gap = (x < 0 ? -x : 0) + (y < 0 ? -y : 0);
    bool better = best == nullptr || held > bestArea || (held == 0 && bestArea == 0 && gap < bestGap);
    if (!better) continue;
    best = &area;
    bestArea = held;
    bestGap = gap;
  }
  if (best == nullptr) return wanted;
  ScreenRect fitted = wanted;
  fitted.width = std::clamp(wanted.width, 1, best->width);
  fitted.height = std::clamp(wanted.height, 1, best->height);
  fitted.left = Inside(wanted.left, fitted.width, best->left, best->width);
  fitted.top = Inside(wanted.top, fitted.height, best->top, best->height);
  return fitted;
}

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
