// The explorer's input as logic: what keys, clicks, drags and the wheel do to
// the camera, the selection, the colour view, the chain and the search line.
#include "explorer/session.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support/explorer_tables.hpp"

namespace ornavel::explorer {
namespace {

using Key = ViewInput::Key;
using Kind = ViewInput::Kind;

// The plot sits 10 px in from the frame's corner: pointer places are the frame's.
constexpr PlotBox kPlot{10, 20, 600, 400};

ViewInput key(Key k, bool ctrl = false, char letter = 0) {
  ViewInput in;
  in.kind = Kind::kKey;
  in.key = k;
  in.ctrl = ctrl;
  in.letter = letter;
  return in;
}
ViewInput ctrl(char letter) { return key(Key::kLetter, true, letter); }
ViewInput text(const char* typed) {
  ViewInput in;
  in.kind = Kind::kText;
  std::strncpy(in.text, typed, sizeof in.text - 1);
  return in;
}
ViewInput pointer(Kind kind, double x, double y, double wheel = 0) {
  ViewInput in;
  in.kind = kind;
  in.x = x;
  in.y = y;
  in.wheel = wheel;
  in.left_button = true;
  return in;
}

// The chart point under a frame pixel.
Point chart_at(const Session& s, double x, double y) { return s.camera().to_chart({x - kPlot.x, y - kPlot.y}); }

std::string selected_name(const Session& s) { return s.selected() ? s.table()[*s.selected()].name : "none"; }

// The frame pixel of a cell's centre.
Point frame_of(const Session& s, int column, int row) {
  const Point p = s.camera().to_window(column + 0.5, row + 0.5);
  return {p.x + kPlot.x, p.y + kPlot.y};
}

TEST(Session, ZoomKeepsThePointUnderThePointerAndZeroShowsTheWholeChart) {
  Session s(testing::shipped_explorer_table(), kPlot);
  const double fit = s.camera().cell();
  s.feed(pointer(Kind::kMotion, 200, 150));
  const Point under = chart_at(s, 200, 150);
  for (const ViewInput& in : {text("+"), pointer(Kind::kWheel, 200, 150, 2), text("=")}) {
    const double before = s.camera().cell();
    EXPECT_TRUE(s.feed(in).redraw);
    EXPECT_GT(s.camera().cell(), before);
    const Point now = chart_at(s, 200, 150);
    EXPECT_NEAR(now.x, under.x, 1e-6);
    EXPECT_NEAR(now.y, under.y, 1e-6);
  }
  EXPECT_NEAR(s.camera().cell(), fit * std::pow(Session::kZoomStep, 4), 1e-9);
  s.feed(text("-"));
  EXPECT_NEAR(s.camera().cell(), fit * std::pow(Session::kZoomStep, 3), 1e-9);
  s.feed(text("0"));
  EXPECT_TRUE(s.camera().at_reset());
  EXPECT_DOUBLE_EQ(s.camera().cell(), fit);
}

// A pointer outside the plot zooms around the plot's middle.
TEST(Session, ZoomWithThePointerOutsideThePlotKeepsItsMiddle) {
  Session s(testing::shipped_explorer_table(), kPlot);
  s.feed(pointer(Kind::kMotion, 5, 5));
  const Point middle = chart_at(s, kPlot.x + kPlot.width / 2, kPlot.y + kPlot.height / 2);
  s.feed(text("+"));
  const Point now = chart_at(s, kPlot.x + kPlot.width / 2, kPlot.y + kPlot.height / 2);
  EXPECT_NEAR(now.x, middle.x, 1e-6);
  EXPECT_NEAR(now.y, middle.y, 1e-6);
}

TEST(Session, ArrowsAndDragsPanAndAClickSelects) {
  Session s(testing::shipped_explorer_table(), kPlot);
  s.feed(pointer(Kind::kMotion, 300, 200));
  s.feed(text("++++++"));
  const struct {
    Key key;
    double dx, dy;  // how the chart moves on the screen
  } arrows[] = {{Key::kLeft, 1, 0}, {Key::kRight, -1, 0}, {Key::kUp, 0, 1}, {Key::kDown, 0, -1}};
  for (const auto& a : arrows) {
    const Point before = s.camera().to_window(100, 50);
    EXPECT_TRUE(s.feed(key(a.key)).redraw);
    const Point after = s.camera().to_window(100, 50);
    EXPECT_NEAR(after.x - before.x, a.dx * kPlot.width * Session::kPanShare, 1e-6);
    EXPECT_NEAR(after.y - before.y, a.dy * kPlot.height * Session::kPanShare, 1e-6);
  }
  // A drag moves the chart with the pointer and selects nothing.
  const Point start = s.camera().to_window(100, 50);
  s.feed(pointer(Kind::kButtonDown, 300, 200));
  s.feed(pointer(Kind::kMotion, 302, 201));  // within the slop: not yet a drag
  EXPECT_EQ(s.camera().to_window(100, 50), start);
  s.feed(pointer(Kind::kMotion, 340, 230));
  s.feed(pointer(Kind::kButtonUp, 340, 230));
  const Point moved = s.camera().to_window(100, 50);
  EXPECT_NEAR(moved.x - start.x, 40, 1e-6);
  EXPECT_NEAR(moved.y - start.y, 30, 1e-6);
  EXPECT_FALSE(s.selected());
  // A click on 238U's cell selects it.
  s.feed(text("0"));
  const Point u = frame_of(s, 216, 98);
  s.feed(pointer(Kind::kButtonDown, u.x, u.y));
  EXPECT_TRUE(s.feed(pointer(Kind::kButtonUp, u.x + 1, u.y)).redraw);
  EXPECT_EQ(selected_name(s), "238U");
  EXPECT_EQ(s.title(), "Ornavel \xe2\x80\x94 238U: 4.463e9 y, grey 40 \xe2\x80\x94 row 98, column 216");
  // A click outside the plot changes nothing.
  s.feed(pointer(Kind::kButtonDown, 2, 2));
  EXPECT_FALSE(s.feed(pointer(Kind::kButtonUp, 2, 2)).redraw);
  EXPECT_EQ(selected_name(s), "238U");
}

TEST(Session, WasdMovesTheSelectionAndKeepsItInView) {
  Session s(testing::shipped_explorer_table(), kPlot);
  s.feed(text("0"));
  s.feed(text("d"));  // the first move picks the record nearest the middle
  ASSERT_TRUE(s.selected());
  const Table& table = s.table();
  const std::size_t first = *s.selected();
  s.feed(text("D"));
  ASSERT_TRUE(s.selected());
  EXPECT_GT(table[*s.selected()].column, table[first].column);
  // Far to the left at the closest zoom: the selection is panned back into view.
  for (int i = 0; i < 8; ++i) s.feed(text("+"));
  for (int i = 0; i < 60; ++i) s.feed(text("a"));
  const Record& r = table[*s.selected()];
  const Point at = s.camera().to_window(r.column + 0.5, r.row + 0.5);
  EXPECT_GE(at.x, 0);
  EXPECT_LE(at.x, kPlot.width);
  EXPECT_GE(at.y, 0);
  EXPECT_LE(at.y, kPlot.height);
}

TEST(Session, TheSearchLineFindsAsYouTypeAndEnterSelectsTheFirst) {
  Session s(testing::shipped_explorer_table(), kPlot);
  EXPECT_TRUE(s.feed(text("/")).redraw);
  ASSERT_TRUE(s.searching());
  // Keys of the chart are text of the query now.
  s.feed(text("uranium-23w"));
  EXPECT_FALSE(s.selected());
  EXPECT_NE(s.panel().find("Search: uranium-23w_\nno record matches"), std::string::npos) << s.panel();
  s.feed(key(Key::kBackspace));
  s.feed(text("8"));
  EXPECT_EQ(s.query(), "uranium-238");
  EXPECT_NE(s.panel().find("1 match\n  238U  row 98, column 216\n"), std::string::npos) << s.panel();
  EXPECT_FALSE(s.feed(key(Key::kEnter)).leave);
  EXPECT_FALSE(s.searching());
  EXPECT_EQ(selected_name(s), "238U");
  EXPECT_TRUE(s.highlighted().empty());
  // The jump shows the record's name, in the plot's middle.
  EXPECT_GE(s.camera().cell(), kNameFromCell);
  const Point at = s.camera().to_window(216.5, 98.5);
  EXPECT_NEAR(at.x, kPlot.width / 2, 1e-6);
  EXPECT_NEAR(at.y, kPlot.height / 2, 1e-6);
  // Ctrl+F opens it too; a whole isotope row stays lit after Enter.
  s.feed(ctrl('f'));
  s.feed(text("Z=92"));
  s.feed(key(Key::kEnter));
  EXPECT_FALSE(s.highlighted().empty());
  EXPECT_EQ(s.table()[*s.selected()].z, 92);
  // Esc closes the search line and stays in the explorer; typed away text leaves no light.
  s.feed(text("/"));
  s.feed(text("Co"));
  EXPECT_FALSE(s.feed(key(Key::kEscape)).leave);
  EXPECT_FALSE(s.searching());
  EXPECT_TRUE(s.highlighted().empty());
  EXPECT_TRUE(s.feed(key(Key::kEscape)).leave);
}

TEST(Session, ColourViewsCycleBothWays) {
  Session s(testing::shipped_explorer_table(), kPlot);
  EXPECT_EQ(s.colouring().view, View::kOldGrey);
  const std::vector<Rgb> grey = s.colouring().colours;
  s.feed(text("]"));
  EXPECT_EQ(s.colouring().view, View::kHalfLife);
  EXPECT_NE(s.colouring().colours, grey);
  s.feed(text("[["));
  EXPECT_EQ(s.colouring().view, View::kDiscovery);
  EXPECT_NE(s.panel().find("discovery year"), std::string::npos);
}

TEST(Session, TheChainFromTheSelectionAndWhatLeavesOrAsksTheWindow) {
  Session s(testing::shipped_explorer_table(), kPlot);
  EXPECT_FALSE(s.feed(text("C")).redraw);  // no selection: no chain
  EXPECT_FALSE(s.feed(key(Key::kEnter)).redraw);
  ViewInput held_copy = ctrl('c');
  held_copy.repeat = true;
  EXPECT_FALSE(s.feed(held_copy).copy);  // once a press
  s.feed(text("/U238"));
  s.feed(key(Key::kEnter));
  EXPECT_FALSE(s.chain());
  s.feed(key(Key::kEnter));  // Enter on a selection: its chain
  ASSERT_TRUE(s.chain());
  EXPECT_EQ(s.chain()->end, ChainEnd::kStable);
  EXPECT_EQ(s.table()[s.chain()->last].name, "206Pb");
  EXPECT_NE(s.panel().find("Decay chain:\n238U\t"), std::string::npos) << s.panel();
  s.feed(text("w"));  // another selection drops the chain
  EXPECT_FALSE(s.chain());
  s.feed(text("c"));
  EXPECT_TRUE(s.chain());

  EXPECT_TRUE(s.feed(ctrl('c')).copy);
  EXPECT_TRUE(s.feed(ctrl('s')).save);
  EXPECT_TRUE(s.feed(key(Key::kF11)).fullscreen);
  ViewInput held = key(Key::kF2);
  held.repeat = true;
  EXPECT_FALSE(s.feed(held).leave);  // a held F2 does not flicker in and out
  EXPECT_TRUE(s.feed(key(Key::kF2)).leave);
}

// A new frame size keeps a camera at the whole chart at it, and the plot's
// place moves the pointer's mapping with it.
TEST(Session, ANewPlotKeepsTheWholeChartInView) {
  Session s(testing::shipped_explorer_table(), kPlot);
  s.set_plot({0, 0, 1200, 900});
  EXPECT_TRUE(s.camera().at_reset());
  EXPECT_EQ(s.camera().width(), 1200);
  EXPECT_GT(s.camera().cell(), Camera(s.table(), 600, 400).cell());
}

}  // namespace
}  // namespace ornavel::explorer

namespace ornavel::explorer {
namespace {

// A table without records: every input is harmless and the panel still says
// what the keys do.
TEST(Session, ATableWithoutRecordsTakesEveryInput) {
  const Table table = testing::explorer_table_of(std::string(testing::kExplorerHeader));
  ASSERT_TRUE(table.empty());
  Session s(table, kPlot);
  for (const char* typed : {"wasd", "+-0", "[]", "c", "C"}) s.feed(text(typed));
  for (Key k : {Key::kLeft, Key::kUp, Key::kEnter, Key::kBackspace}) s.feed(key(k));
  s.feed(pointer(Kind::kButtonDown, 100, 100));
  s.feed(pointer(Kind::kMotion, 200, 150));
  s.feed(pointer(Kind::kButtonUp, 200, 150));
  s.feed(pointer(Kind::kWheel, 100, 100, 3));
  s.feed(text("/"));
  s.feed(text("238U"));
  s.feed(key(Key::kEnter));
  EXPECT_FALSE(s.selected());
  EXPECT_EQ(s.title(), "");
  EXPECT_NE(s.panel().find("W A S D"), std::string::npos) << s.panel();
}

}  // namespace
}  // namespace ornavel::explorer
