#pragma once
// The explorer in a window, as logic: what each key, click, drag and wheel
// step does to the camera, the selection, the colour view, the decay chain
// and the search line. The front end hands it plain input; the drawing reads
// its state.
#include <cstddef>
#include <optional>
#include <string>

#include "devices/window_view.hpp"
#include "explorer/camera.hpp"
#include "explorer/colour_views.hpp"
#include "explorer/decay_chain.hpp"
#include "explorer/explorer_table.hpp"
#include "explorer/search.hpp"

namespace ornavel::explorer {

// Where the cells are drawn in the frame, in its pixels.
struct PlotBox {
  double x = 0, y = 0, width = 1, height = 1;
};

class Session {
 public:
  // How much a wheel step or +/- zooms, and an arrow key pans (of the plot).
  static constexpr double kZoomStep = 1.25;
  static constexpr double kPanShare = 0.125;
  // A button press that moves less than this far is a click, not a drag.
  static constexpr double kClickSlop = 4;
  // How many matches the panel lists while the search line is open.
  static constexpr std::size_t kListedMatches = 12;

  // `table` must outlive the session.
  Session(const Table& table, PlotBox plot);

  // A new frame size: the camera keeps its view (or the whole chart).
  void set_plot(PlotBox plot);
  ViewReply feed(const ViewInput& input);

  const Table& table() const { return table_; }
  const Camera& camera() const { return camera_; }
  const Colouring& colouring() const { return colouring_; }
  std::optional<std::size_t> selected() const { return selected_; }
  // The chain shown, parent first (empty: none).
  const std::optional<DecayChain>& chain() const { return chain_; }
  bool searching() const { return searching_; }
  const std::string& query() const { return query_; }
  // The records the search highlights.
  const std::vector<std::size_t>& highlighted() const { return highlighted_; }

  // The panel's text: the search line and its matches while it is open, else
  // the selection's details and its chain, else what the keys do.
  std::string panel() const;
  // The title for the selection (empty: none).
  std::string title() const;

 private:
  ViewReply key(const ViewInput& input);
  ViewReply text(const std::string& typed);
  ViewReply search_key(const ViewInput& input);
  ViewReply command(char c);
  void select(std::size_t id, bool centre);
  void show_chain();
  void run_search();
  void zoom(double factor);
  Point in_plot(double x, double y) const { return {x - plot_.x, y - plot_.y}; }
  Point pointer_or_centre() const;

  const Table& table_;
  Search search_;
  PlotBox plot_;
  Camera camera_;
  Colouring colouring_;
  std::optional<std::size_t> selected_;
  std::optional<DecayChain> chain_;
  bool searching_ = false;
  std::string query_;
  SearchResult found_;
  std::vector<std::size_t> highlighted_;
  std::optional<Point> pointer_;  // in frame pixels, once it was seen
  bool pressed_ = false, dragged_ = false;
  Point pressed_at_, dragged_to_;
};

}  // namespace ornavel::explorer
