/*
 * Keeps the explorer's table, session and painter for a window, and passes input, drawing, copying
 * and saving on to them. The first enter builds all three together, so the session pointer alone
 * tells whether there is anything to show; until then the other calls give empty or failing
 * answers. Later calls fit the same session to a new size. Window frames and saved pictures are
 * made from the same scene.
 */
#include "program/explorer_window.hpp"

#include <algorithm>

#include "explorer/panel.hpp"
#include "figure/explorer_scene.hpp"
#include "figure/figure_file.hpp"
#include "program/explorer_data.hpp"

namespace ornavel {
namespace {

explorer::PlotBox plot_of(const figure::Layout& layout) {
  return {layout.plot.x, layout.plot.y, layout.plot.width, layout.plot.height};
}

}  // namespace

void ExplorerWindow::enter(int width, int height) {
  // Raised to at least 1, so a window of no size still gets a layout.
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  layout_ = figure::window_layout(width_, height_);
  if (!table_) {
    // Made once: the chart's records do not change after its reading.
    table_ = std::make_unique<explorer::Table>(explorer_table(records_, screen_.palette()));
    session_ = std::make_unique<explorer::Session>(*table_, plot_of(layout_));
    painter_ = std::make_unique<figure::Painter>();
    return;
  }
  session_->set_plot(plot_of(layout_));
}

void ExplorerWindow::resize(int width, int height) {
  if (!session_) return enter(width, height);
  // Compares sizes as enter stores them: going from 1 to 0 is no change and computes nothing.
  if (std::max(1, width) == width_ && std::max(1, height) == height_) return;
  enter(width, height);
}

ViewReply ExplorerWindow::feed(const ViewInput& input) {
  if (!session_) return {};
  return session_->feed(input);
}

// Needs a session; draw and png both check for one before they call this.
figure::Scene ExplorerWindow::scene() const {
  figure::Marks marks;
  marks.selected = session_->selected();
  if (const auto& chain = session_->chain()) {
    marks.chain.push_back(chain->start);
    for (const explorer::ChainStep& step : chain->steps) {
      // A step without a daughter adds no mark.
      if (step.daughter) marks.chain.push_back(*step.daughter);
    }
  }
  marks.highlighted = session_->highlighted();
  marks.panel = session_->panel();
  return figure::explorer_scene(*table_, session_->colouring(), session_->camera(), layout_, width_, height_, marks);
}

bool ExplorerWindow::draw(std::uint32_t* pixels, int stride) {
  if (!session_) return false;
  return painter_->paint(scene(), pixels, stride);
}

std::string ExplorerWindow::title() const { return session_ ? session_->title() : std::string(); }

std::string ExplorerWindow::clipboard_text() const { return session_ ? session_->panel() : std::string(); }

std::vector<std::uint8_t> ExplorerWindow::png(std::string& failure) {
  if (!session_) {
    failure = "nothing is shown";
    return {};
  }
  return figure::encode(figure::Format::kPng, scene(), *painter_, failure);
}

}  // namespace ornavel
