/*
 * Keeps the state of the explorer window and changes it in answer to input. feed sends keys and
 * typed text to their own handlers and deals with the pointer itself; the searching_ flag decides
 * whether text is a command or part of the query. Selecting a record goes through select, which
 * also drops the old chain and keeps the record in view. Copying, saving, leaving and full screen
 * are only requested through the reply, so the caller has to carry them out and to redraw when
 * told.
 */
#include "explorer/session.hpp"

#include <algorithm>
#include <cmath>

#include "explorer/navigation.hpp"
#include "explorer/panel.hpp"

namespace ornavel::explorer {
namespace {

// The fraction is cut off, and the result is at least 1, so the camera is not given an empty view
// when the plot shrinks to nothing.
int whole(double pixels) { return std::max(1, static_cast<int>(pixels)); }

// The cell size a jump to a record shows it at: big enough for its name.
constexpr double kJumpCell = 32;

constexpr const char* kKeysHelp =
    "Click, W A S D: select\n"
    "Drag, arrows: pan\n"
    "Wheel, + -: zoom; 0: whole chart\n"
    "[ ]: colour view\n"
    "/ or Ctrl+F: search\n"
    "C or Enter: decay chain\n"
    "Ctrl+C: copy panel; Ctrl+S: save PNG\n"
    "F11: full screen; F2 or Esc: back\n";

// The last UTF-8 character of `text` removed.
void drop_last_character(std::string& text) {
  // Bytes of the form 10xxxxxx continue a character, so they are removed until the lead byte has
  // gone too. For "é", C3 A9, the A9 goes first and the loop ends after C3.
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((byte & 0xC0) != 0x80) return;
  }
}

}  // namespace

Session::Session(const Table& table, PlotBox plot)
    : table_(table),
      search_(table),
      plot_(plot),
      camera_(table, whole(plot.width), whole(plot.height)),
      colouring_(colour_records(table, View::kOldGrey)) {}

void Session::set_plot(PlotBox plot) {
  plot_ = plot;
  camera_.resize(whole(plot.width), whole(plot.height));
}

// The anchor for zooming, in plot coordinates. A pointer that was never seen, or that rests
// outside the plot, gives the middle instead.
Point Session::pointer_or_centre() const {
  if (pointer_) {
    const Point at = in_plot(pointer_->x, pointer_->y);
    if (at.x >= 0 && at.y >= 0 && at.x < plot_.width && at.y < plot_.height) return at;
  }
  return {plot_.width / 2, plot_.height / 2};
}

void Session::zoom(double factor) { camera_.zoom_at(factor, pointer_or_centre()); }

// Makes a record the selection and brings it into view. With centre set the record always moves to
// the middle and small cells are enlarged; without it the camera moves only when the record is off
// the plot or close to its edge.
void Session::select(std::size_t id, bool centre) {
  selected_ = id;
  // The chain belongs to the record selected before, so it must not outlive the change.
  chain_.reset();
  const Record& record = table_[id];
  if (centre && camera_.cell() < kJumpCell) camera_.zoom_to(kJumpCell, {plot_.width / 2, plot_.height / 2});
  // Taken after the zoom, which shifts where the record lies in the window.
  const Point at = camera_.to_window(record.column + 0.5, record.row + 0.5);
  const double margin = camera_.cell();
  // The margin is one cell. In a plot 800 wide with cells of 20, a record at x 790 is past 780, so
  // the chart pans by 400 - 790 = -390.
  const bool outside = at.x < margin || at.y < margin || at.x > plot_.width - margin || at.y > plot_.height - margin;
  if (centre || outside) camera_.pan(plot_.width / 2 - at.x, plot_.height / 2 - at.y);
}

void Session::show_chain() {
  if (selected_) chain_ = follow_chain(table_, *selected_);
}

void Session::run_search() {
  // An empty query finds nothing, so deleting the last character also puts out the highlights.
  found_ = search_.find(query_);
  highlighted_ = found_.matches;
}

ViewReply Session::feed(const ViewInput& input) {
  using Kind = ViewInput::Kind;
  switch (input.kind) {
    case Kind::kKey: return key(input);
    case Kind::kText: return text(input.text);
    case Kind::kMotion: {
      pointer_ = Point{input.x, input.y};
      if (!pressed_) return {};
      // Once dragged_ is set the distance is no longer tested, so moving back near the starting
      // point does not turn a drag into a click.
      if (!dragged_ && std::hypot(input.x - pressed_at_.x, input.y - pressed_at_.y) < kClickSlop) return {};
      dragged_ = true;
      // At the first pan dragged_to_ is still the point of the press, so the chart catches up with
      // the few pixels held back and then follows the pointer.
      camera_.pan(input.x - dragged_to_.x, input.y - dragged_to_.y);
      dragged_to_ = Point{input.x, input.y};
      return {.redraw = true};
    }
    case Kind::kButtonDown:
      pointer_ = Point{input.x, input.y};
      if (!input.left_button) return {};
      pressed_ = true;
      dragged_ = false;
      pressed_at_ = dragged_to_ = Point{input.x, input.y};
      return {};
    case Kind::kButtonUp: {
      pointer_ = Point{input.x, input.y};
      if (!input.left_button || !pressed_) return {};
      pressed_ = false;
      // The drag has already moved the camera, so its release selects nothing.
      if (dragged_) return {};
      const Point at = in_plot(input.x, input.y);
      if (at.x < 0 || at.y < 0 || at.x >= plot_.width || at.y >= plot_.height) return {};
      const Point cell = camera_.to_chart(at);
      const std::optional<std::size_t> id = nearest_to(table_, cell.x, cell.y);
      if (!id) return {};
      select(*id, false);
      return {.redraw = true};
    }
    case Kind::kWheel:
      pointer_ = Point{input.x, input.y};
      if (input.wheel == 0) return {};
      // One step gives 1.25, two give 1.5625 and one step back gives 0.8. The pointer was stored
      // first, so the zoom is anchored where the wheel turned.
      zoom(std::pow(kZoomStep, input.wheel));
      return {.redraw = true};
  }
  return {};
}

ViewReply Session::key(const ViewInput& input) {
  using Key = ViewInput::Key;
  // These keys and the Ctrl letters come before the search line, so they work while it is open.
  // Those that ask the caller for something ignore key repeat, so holding one down asks once.
  if (input.key == Key::kF2) return {.leave = !input.repeat};
  if (input.key == Key::kF11) return {.fullscreen = !input.repeat};
  if (input.ctrl && input.key == Key::kLetter) {
    switch (input.letter) {
      case 'c': return {.copy = !input.repeat};  // the panel as it stands
      case 's': return {.save = !input.repeat};
      case 'f':
        searching_ = true;
        return {.redraw = true};
      default: return {};
    }
  }
  if (searching_) return search_key(input);
  switch (input.key) {
    case Key::kEscape: return {.leave = !input.repeat};
    case Key::kEnter:
      if (!selected_) return {};
      show_chain();
      return {.redraw = true};
    // A positive shift moves the chart right and so shows more of its left side. With a plot 800
    // wide one press moves it 100 pixels.
    case Key::kLeft: camera_.pan(plot_.width * kPanShare, 0); return {.redraw = true};
    case Key::kRight: camera_.pan(-plot_.width * kPanShare, 0); return {.redraw = true};
    case Key::kUp: camera_.pan(0, plot_.height * kPanShare); return {.redraw = true};
    case Key::kDown: camera_.pan(0, -plot_.height * kPanShare); return {.redraw = true};
    default: return {};
  }
}

ViewReply Session::search_key(const ViewInput& input) {
  using Key = ViewInput::Key;
  switch (input.key) {
    case Key::kEscape:
      searching_ = false;
      query_.clear();
      highlighted_.clear();
      return {.redraw = true};
    case Key::kBackspace:
      drop_last_character(query_);
      run_search();
      return {.redraw = true};
    case Key::kEnter: {
      searching_ = false;
      if (found_.matches.empty()) return {.redraw = true};
      // Matches are ordered best first, so Enter takes the front one, centred and with cells of at
      // least kJumpCell.
      select(found_.matches.front(), true);
      // A whole row of isotopes or isotones stays lit; one record needs no light.
      if (found_.kind != SearchResult::Kind::kIsotopes && found_.kind != SearchResult::Kind::kIsotones) {
        highlighted_.clear();
      }
      query_.clear();
      return {.redraw = true};
    }
    default: return {};
  }
}

// Each byte is a command until one of them opens the search line. The flag is tested inside the
// loop for that reason: "/u238" in one piece opens the line and searches for "u238".
ViewReply Session::text(const std::string& typed) {
  ViewReply reply;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (searching_) {
      // What follows a '/' in the same text belongs to the query.
      query_ += typed.substr(i);
      run_search();
      return {.redraw = true};
    }
    // The command stands left of the || so that it runs even when an earlier one already asked for
    // a redraw.
    reply.redraw = command(typed[i]).redraw || reply.redraw;
  }
  return reply;
}

ViewReply Session::command(char c) {
  const auto move = [&](Direction direction) -> ViewReply {
    if (table_.empty()) return {};
    if (!selected_) {
      // The first move picks the record nearest the middle of the view.
      const Point middle = camera_.to_chart({plot_.width / 2, plot_.height / 2});
      // The huge reach makes any record near enough, even when the view shows an empty part of the
      // chart.
      const auto id = nearest_to(table_, middle.x, middle.y, 1e9);
      if (!id) return {};
      select(*id, false);
      return {.redraw = true};
    }
    const auto id = nearest_in_direction(table_, *selected_, direction);
    // At the edge, with nothing further that way, the selection stays as it is.
    if (!id) return {};
    select(*id, false);
    return {.redraw = true};
  };
  switch (c) {
    case '+': case '=': zoom(kZoomStep); return {.redraw = true};
    case '-': case '_': zoom(1 / kZoomStep); return {.redraw = true};
    case '0': camera_.reset(); return {.redraw = true};
    case 'w': case 'W': return move(Direction::kUp);
    case 'a': case 'A': return move(Direction::kLeft);
    case 's': case 'S': return move(Direction::kDown);
    case 'd': case 'D': return move(Direction::kRight);
    // The colours are worked out for the whole table at each change of view, and colouring_
    // remembers which view is current.
    case ']': colouring_ = colour_records(table_, next_view(colouring_.view)); return {.redraw = true};
    case '[': colouring_ = colour_records(table_, previous_view(colouring_.view)); return {.redraw = true};
    case '/':
      searching_ = true;
      query_.clear();
      // The old result goes with the old query, so that Enter on an empty line finds no match to
      // jump to.
      found_ = {};
      return {.redraw = true};
    case 'c': case 'C':
      if (!selected_) return {};
      show_chain();
      return {.redraw = true};
    default: return {};
  }
}

std::string Session::panel() const {
  if (searching_) {
    std::string text = "Search: " + query_ + "_\n";
    if (query_.empty()) return text + "238U, U-238, uranium 238, Z=92, N=126\nEnter: select the first; Esc: close\n";
    if (found_.matches.empty()) return text + "no record matches\n";
    text += std::to_string(found_.matches.size()) + (found_.matches.size() == 1 ? " match\n" : " matches\n");
    // Of 40 matches the first 12 are listed, followed by a line of dots; the count above them
    // gives the full number.
    const std::size_t listed = std::min(found_.matches.size(), kListedMatches);
    for (std::size_t i = 0; i < listed; ++i) {
      const Record& record = table_[found_.matches[i]];
      text += "  " + record.name + "  row " + std::to_string(record.row) + ", column " +
              std::to_string(record.column) + "\n";
    }
    if (listed < found_.matches.size()) text += "  ...\n";
    return text;
  }
  // Without a selection the panel shows the name of the colour view and the help on keys.
  if (!selected_) return std::string(view_title(colouring_.view)) + "\n\n" + kKeysHelp;
  std::string text = panel_text(table_, *selected_);
  if (chain_) text += "\nDecay chain:\n" + chain_text(table_, *chain_);
  return text;
}

std::string Session::title() const { return selected_ ? selection_title(table_, *selected_) : std::string(); }

}  // namespace ornavel::explorer
