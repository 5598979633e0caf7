/*
 * Tests the form-layout functions against worked cases: the centring offset, fitting a window onto
 * monitor work areas, the order controls are made and stacked in, and the painting order of
 * transparent labels. Each test builds its inputs inline and compares the whole result with
 * EXPECT_EQ, so a change in any field of any placement fails the test.
 */
#include "ui/form_layout.h"

#include <gtest/gtest.h>

namespace plimsar {

namespace ui {
namespace {

// Every control gets the same fixed geometry, so only the name, the parent and the kind vary
// between the controls these tests build.
ControlForm Named(const char* name, const char* parent, ControlKind kind = ControlKind::kLabel) {
  return MakeControl(name, kind, parent, 0, 0, 10, 10);
}

TEST(FormLayout, CentringTruncatesTowardZero) {
  struct Case {
    int screen, outer, offset;
  };
  // Worked: (1280 - 685) / 2 = 595 / 2 = 297 after truncation; (100 - 103) / 2 = -3 / 2 = -1,
  // toward zero, where flooring would give -2.
  for (const Case& c : {Case{1280, 685, 297}, Case{800, 485, 157}, Case{1280, 435, 422}, Case{800, 360, 220},
                        Case{100, 101, 0}, Case{100, 103, -1}}) {
    EXPECT_EQ(CentredOffset(c.screen, c.outer), c.offset) << c.screen << " " << c.outer;
  }
}

TEST(FormLayout, ARestoredWindowIsMovedAndShrunkOntoTheNearestWorkArea) {
  // Two monitors side by side, the right one smaller and lower, each with a
  // panel taken off its work area.
  const std::vector<ScreenRect> two = {{0, 0, 1280, 770}, {1280, 200, 800, 570}};
  const std::vector<ScreenRect> small = {{0, 0, 800, 600}};
  struct Case {
    const char* what;
    std::vector<ScreenRect> areas;
    ScreenRect wanted, placed;
  };
  // "Across both, mostly on the first": the first area holds 380 x 485 of the window and the
  // second 305 x 485, so the first wins and the left edge moves from 900 to 1280 - 685 = 595. "Far
  // off every area": the gaps are 3720 to the first and 2920 to the second, so it lands on the
  // second at 2080 - 400 = 1680. "Extreme coordinates" holds because the sums are done in long
  // long.
  const Case cases[] = {
      {"fully on the first", two, {62, 100, 685, 485}, {62, 100, 685, 485}},
      {"fully on the second", two, {1300, 250, 600, 400}, {1300, 250, 600, 400}},
      {"exactly the work area", two, {0, 0, 1280, 770}, {0, 0, 1280, 770}},
      {"off the left edge", two, {-100, 100, 685, 485}, {0, 100, 685, 485}},
      {"below the panel", two, {62, 500, 685, 485}, {62, 285, 685, 485}},
      {"across both, mostly on the first", two, {900, 250, 685, 485}, {595, 250, 685, 485}},
      {"across both, mostly on the second", two, {1200, 250, 685, 300}, {1280, 250, 685, 300}},
      {"above the second's top", two, {1500, 100, 400, 300}, {1500, 200, 400, 300}},
      {"far off every area: the nearest", two, {5000, 300, 400, 300}, {1680, 300, 400, 300}},
      {"far above: the nearest", two, {100, -3000, 400, 300}, {100, 0, 400, 300}},
      {"larger than the area: shrunk", small, {62, 100, 1280, 781}, {0, 0, 800, 600}},
      {"wider only", small, {300, 100, 1000, 200}, {0, 100, 800, 200}},
      {"bottom-right corner", small, {700, 500, 685, 485}, {115, 115, 685, 485}},
      {"no work area", {}, {62, 100, 685, 485}, {62, 100, 685, 485}},
      {"empty work areas only", {{0, 0, 0, 0}}, {-9, 9, 10, 10}, {-9, 9, 10, 10}},
      {"extreme coordinates", small, {2147483000, -2147483000, 685, 485}, {115, 0, 685, 485}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitOnWorkAreas(c.wanted, c.areas), c.placed) << c.what;
  }
}

TEST(FormLayout, ParentsAreMadeFirstAndSiblingsStackInFormOrder) {
  // The main window's shape: a browser in front, the search bar with its
  // children listed after it, a child listed before its parent.
  std::vector<ControlForm> form = {Named("浏览框2", ""), Named("编辑框1", "分组框1"), Named("分组框1", ""),
                                   Named("标签1", "分组框1"), Named("浏览框1", "")};
  std::vector<ControlPlacement> placed = PlaceControls(form);
  // Trace: pass one makes 0, 2, 3 (its parent 2 was made earlier in the same pass) and 4; pass two
  // makes 1. Stacking is worked out after all are made, so 3 lies behind 1 although 1 is made
  // last.
  EXPECT_EQ(placed, (std::vector<ControlPlacement>{{0, -1, -1}, {2, -1, 0}, {3, 2, 1}, {4, -1, 2}, {1, 2, -1}}));
}

TEST(FormLayout, BadParentsMeanTheWindowAndCyclesAreLeftOut) {
  std::vector<ControlForm> form = {Named("甲", "甲"),   Named("乙", "没有"), Named("丙", "丁"),
                                   Named("丁", "丙"),   Named("戊", "乙"),   Named("乙", ""),
                                   Named("己", "")};
  std::vector<ControlPlacement> placed = PlaceControls(form);
  // 甲 (its own parent) and 乙 (a missing one) sit on the window; 戊 goes under
  // the first 乙; 丙 and 丁 wait for each other and are never made.
  EXPECT_EQ(placed, (std::vector<ControlPlacement>{{0, -1, -1}, {1, -1, 0}, {4, 1, -1}, {5, -1, 1}, {6, -1, 5}}));
  // An empty form gives no placements.
  EXPECT_TRUE(PlaceControls({}).empty());
}

TEST(FormLayout, TransparentLabelsPaintBackToFront) {
  std::vector<ControlForm> form = {Named("透明标签2", "图片框2", ControlKind::kTransparentLabel),
                                   Named("标签1", "图片框2"),
                                   Named("透明标签1", "图片框2", ControlKind::kTransparentLabel),
                                   Named("透明标签3", "", ControlKind::kTransparentLabel),
                                   Named("图片框2", "", ControlKind::kPictureBox)};
  // Walking from the back: index 2 and then index 0 are transparent labels of 图片框2; index 1 has
  // the right parent but is a plain label.
  EXPECT_EQ(TransparentLabelsBackToFront(form, "图片框2"), (std::vector<std::size_t>{2, 0}));
  EXPECT_EQ(TransparentLabelsBackToFront(form, ""), (std::vector<std::size_t>{3}));
  EXPECT_TRUE(TransparentLabelsBackToFront(form, "分组框1").empty());
}

}  // namespace
}  // namespace ui

}  // namespace plimsar
