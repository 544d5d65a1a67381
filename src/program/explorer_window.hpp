#pragma once
// The explorer as the window's second view: its table made from the chart's
// own run the first time it is shown, its session (what input does) and its
// frames drawn by the figure's painter at the window's own resolution.
#include <memory>
#include <optional>

#include "devices/window_view.hpp"
#include "explorer/explorer_table.hpp"
#include "explorer/session.hpp"
#include "figure/layout.hpp"
#include "figure/painter.hpp"
#include "figure/scene.hpp"
#include "program/chart_records.hpp"
#include "screen/chart_screen.hpp"

namespace ornavel {

class ExplorerWindow final : public WindowView {
 public:
  // Both must outlive this; `screen`'s palette gives the records' old colours.
  ExplorerWindow(const ChartRecords& records, const ChartScreen& screen) : records_(records), screen_(screen) {}

  bool ready() const override { return records_.read() || records_.stopped(); }
  void enter(int width, int height) override;
  void resize(int width, int height) override;
  ViewReply feed(const ViewInput& input) override;
  bool draw(std::uint32_t* pixels, int stride) override;
  std::string title() const override;
  std::string clipboard_text() const override;
  std::vector<std::uint8_t> png(std::string& failure) override;

  // For tests: the session, once entered.
  const explorer::Session* session() const { return session_.get(); }

 private:
  figure::Scene scene() const;

  const ChartRecords& records_;
  const ChartScreen& screen_;
  std::unique_ptr<explorer::Table> table_;
  std::unique_ptr<explorer::Session> session_;
  std::unique_ptr<figure::Painter> painter_;
  int width_ = 1, height_ = 1;
  figure::Layout layout_;
};

}  // namespace ornavel
