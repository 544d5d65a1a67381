// The camera (fit, zoom around a point, pan, resize, labels), the axes and
// the magic-number lines.
#include "explorer/camera.hpp"

#include <gtest/gtest.h>

#include "support/explorer_tables.hpp"

namespace ornavel::explorer {
namespace {

constexpr double kEps = 1e-9;

void expect_near(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, kEps);
  EXPECT_NEAR(a.y, b.y, kEps);
}

TEST(Camera, TheWholeChartFitsTheWindow) {
  // 100 columns x 50 rows in 1048 x 348: height decides, (348 - 48) / 50 = 6 px a cell.
  Camera camera(0, 0, 99, 49, 1048, 348);
  EXPECT_DOUBLE_EQ(camera.cell(), 6);
  EXPECT_TRUE(camera.at_reset());
  expect_near(camera.to_window(50, 25), {524, 174});  // the chart's middle at the window's
  // At 6 px a cell the chart is 600 x 300 px, so centring it leaves (1048 - 600) / 2 = 224 px on
  // the left and the 24 px margin on top.
  expect_near(camera.to_window(0, 0), {224, 24});
  // The window's left edge lies 224 / 6, about 37, columns before the chart, so this also shows
  // that the range is clipped to columns that exist.
  const Camera::CellRange all = camera.visible();
  EXPECT_EQ(all.min_column, 0);
  EXPECT_EQ(all.max_column, 99);
  EXPECT_EQ(all.min_row, 0);
  EXPECT_EQ(all.max_row, 49);
  EXPECT_FALSE(camera.shows_names());
}

TEST(Camera, ZoomKeepsThePointUnderThePointer) {
  Camera camera(0, 0, 99, 49, 1048, 348);
  const Point at{300, 100};
  // Taken before the zoom as the reference: (300 - 224) / 6 = (100 - 24) / 6, about 12.67 cells
  // both ways.
  const Point under = camera.to_chart(at);
  camera.zoom_at(3, at);
  EXPECT_DOUBLE_EQ(camera.cell(), 18);
  expect_near(camera.to_chart(at), under);
  EXPECT_FALSE(camera.at_reset());
  // Never past 48 px a cell nor below the fit.
  camera.zoom_at(100, at);
  // 18 * 100 would be 1800 px. The anchor must be worked out from the clamped size, or the point
  // would slide away from the pointer.
  EXPECT_DOUBLE_EQ(camera.cell(), kMaxCell);
  expect_near(camera.to_chart(at), under);
  EXPECT_TRUE(camera.shows_names());
  EXPECT_TRUE(camera.shows_half_lives());
  // zoom_to takes a cell size where zoom_at takes a factor. At 30 px the two label kinds part:
  // names are shown, half-lives need larger cells.
  camera.zoom_to(30, at);
  EXPECT_TRUE(camera.shows_names());
  EXPECT_FALSE(camera.shows_half_lives());
  camera.zoom_at(0.001, at);
  EXPECT_DOUBLE_EQ(camera.cell(), camera.fit_cell());
  camera.reset();
  EXPECT_TRUE(camera.at_reset());
  expect_near(camera.to_window(50, 25), {524, 174});
}

TEST(Camera, PanMovesTheChartAndKeepsSomeOfItInView) {
  Camera camera(0, 0, 99, 49, 1048, 348);
  camera.zoom_to(20, {524, 174});
  const Point before = camera.to_window(10, 10);
  camera.pan(40, -20);
  const Point after = camera.to_window(10, 10);
  expect_near({after.x - before.x, after.y - before.y}, {40, -20});
  // The limit applies to the window's centre. Pushing the chart right and down ends with the
  // chart's corner (0, 0) at that centre, not with an empty window.
  camera.pan(1e7, 1e7);  // far off: the window's centre stays over the chart
  const Point centre = camera.to_chart({524, 174});
  EXPECT_NEAR(centre.x, 0, kEps);
  EXPECT_NEAR(centre.y, 0, kEps);
  const Camera::CellRange seen = camera.visible();
  EXPECT_EQ(seen.min_column, 0);
  EXPECT_EQ(seen.min_row, 0);
  EXPECT_LE(seen.max_column, 99);
}

TEST(Camera, ResizeRefitsTheResetViewAndKeepsAZoomedOne) {
  Camera camera(0, 0, 99, 49, 1048, 348);
  camera.resize(2048, 1048);  // (2048 - 48) / 100 = 20, (1048 - 48) / 50 = 20
  EXPECT_DOUBLE_EQ(camera.cell(), 20);
  // Anchored at the window's corner, this leaves about (24.4, 11.9) at the centre. That differs
  // from the chart's middle (50, 25), so a resize that recentred the chart would be noticed.
  camera.zoom_to(40, {0, 0});
  const Point centre = camera.to_chart({1024, 524});
  camera.resize(1000, 600);
  EXPECT_DOUBLE_EQ(camera.cell(), 40);
  expect_near(camera.to_chart({500, 300}), centre);
  // The fit formula alone would give (1 - 48) / 100 here, which is negative; the cell size must
  // stay positive.
  camera.resize(0, -5);  // no window at all still has a size
  EXPECT_EQ(camera.width(), 1);
  EXPECT_GT(camera.cell(), 0);
}

TEST(Camera, AxesAndMagicNumbersOfTheShippedChart) {
  const Table& table = testing::shipped_explorer_table();
  const AxisLabels axes = axis_labels(table.axes());
  EXPECT_EQ(axes.vertical, "Z");
  EXPECT_EQ(axes.horizontal, "N");
  // In this chart row = 190 - Z and column = 70 + N, so 98 gives Z = 92 and 216 gives N = 146.
  EXPECT_EQ(axes.vertical_value(98), 92);
  EXPECT_EQ(axes.horizontal_value(216), 146);
  const std::vector<MagicLine> lines = magic_lines(table);
  ASSERT_EQ(lines.size(), 6u + 7u);  // no record has Z = 126
  // Proton lines come first, in rising order, then the neutron lines: index 5 is the sixth proton
  // line, index 12 the seventh neutron line.
  const MagicLine& z82 = lines[5];
  EXPECT_TRUE(z82.protons);
  EXPECT_EQ(z82.number, 82);
  EXPECT_EQ(z82.at, 190 - 82);
  const MagicLine& n126 = lines[12];
  EXPECT_FALSE(n126.protons);
  EXPECT_EQ(n126.at, 70 + 126);
  for (const MagicLine& line : lines) EXPECT_LE(line.from, line.to);

  const Table plain = testing::explorer_table_of(std::string(testing::kExplorerHeader) + "a,5,6,1,1,1,s,,,\r\n" +
                                                 "b,5,8,1,2,1,s,,,\r\n");  // column 8 is not 5 + 2
  // One record off the common offset is enough to make the whole table plain: the axes then carry
  // bare row and column numbers, and there are no magic lines.
  EXPECT_FALSE(plain.axes().nuclides);
  EXPECT_EQ(axis_labels(plain.axes()).vertical, "row");
  EXPECT_EQ(axis_labels(plain.axes()).horizontal_value(8), 8);
  EXPECT_TRUE(magic_lines(plain).empty());
}

TEST(Camera, AxisTicks) {
  EXPECT_EQ(axis_ticks(0, 10, 2), (std::vector<int>{0, 2, 4, 6, 8, 10}));
  // Ticks fall on multiples of the step, not on the range's first value: a third argument of 6
  // gives steps of 10, and 21 below gives steps of 50.
  EXPECT_EQ(axis_ticks(-7, 23, 6), (std::vector<int>{0, 10, 20}));
  EXPECT_EQ(axis_ticks(1851, 2020, 21), (std::vector<int>{1900, 1950, 2000}));
  EXPECT_EQ(axis_ticks(3, 3, 0.5), (std::vector<int>{3}));
  EXPECT_TRUE(axis_ticks(5, 4, 1).empty());
}

}  // namespace
}  // namespace ornavel::explorer
