#include "ui/form_layout.h"

#include <gtest/gtest.h>

namespace plimsar {

namespace ui {
namespace {

ControlForm Named(const char* name, const char* parent, ControlKind kind = ControlKind::kLabel) {
  return MakeControl(name, kind, parent, 0, 0, 10, 10);
}

TEST(FormLayout, CentringTruncatesTowardZero) {
  struct Case {
    int screen, outer, offset;
  };
  for (const Case& c : {Case{1280, 685, 297}, Case{800, 485, 157}, Case{1280, 435, 422}, Case{800, 360, 220},
                        Case{100, 101, 0}, Case{100, 103, -1}}) {
    EXPECT_EQ(CentredOffset(c.screen, c.outer), c.offset) << c.screen << " " << c.outer;
  }
}

TEST(FormLayout, ParentsAreMadeFirstAndSiblingsStackInFormOrder) {
  // The main window's shape: a browser in front, the search bar with its
  // children listed after it, a child listed before its parent.
  std::vector<ControlForm> form = {Named("浏览框2", ""), Named("编辑框1", "分组框1"), Named("分组框1", ""),
                                   Named("标签1", "分组框1"), Named("浏览框1", "")};
  std::vector<ControlPlacement> placed = PlaceControls(form);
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
  EXPECT_TRUE(PlaceControls({}).empty());
}

TEST(FormLayout, TransparentLabelsPaintBackToFront) {
  std::vector<ControlForm> form = {Named("透明标签2", "图片框2", ControlKind::kTransparentLabel),
                                   Named("标签1", "图片框2"),
                                   Named("透明标签1", "图片框2", ControlKind::kTransparentLabel),
                                   Named("透明标签3", "", ControlKind::kTransparentLabel),
                                   Named("图片框2", "", ControlKind::kPictureBox)};
  EXPECT_EQ(TransparentLabelsBackToFront(form, "图片框2"), (std::vector<std::size_t>{2, 0}));
  EXPECT_EQ(TransparentLabelsBackToFront(form, ""), (std::vector<std::size_t>{3}));
  EXPECT_TRUE(TransparentLabelsBackToFront(form, "分组框1").empty());
}

}  // namespace
}  // namespace ui

}  // namespace plimsar
