/*
 * Draws the explorer's scene for a table without a window and writes it to a file. Format and view
 * are settled before the chart is run; then the table is read, the camera is moved onto one record
 * if asked, and the scene is encoded in memory. The file is written last, and a failure at any of
 * these points returns 1.
 */
#include "program/figure_export.hpp"

#include <cmath>

#include "explorer/camera.hpp"
#include "explorer/colour_views.hpp"
#include "explorer/search.hpp"
#include "figure/explorer_scene.hpp"
#include "figure/figure_file.hpp"
#include "program/explorer_data.hpp"
#include "program/printable.hpp"

namespace ornavel {

namespace {
constexpr int kExitExportFailed = 1;
}  // namespace

int run_figure_export(const RunRequest& request, FileSystem& files, Console& console, PictureFiles& pictures) {
  const std::string name = "ornavel: " + printable(request.picture) + ": ";
  const std::optional<figure::Format> format = figure::format_of(request.picture);
  const std::optional<explorer::View> view = explorer::view_named(request.view);
  if (!format || !view) {  // the command line lets neither through
    console.diagnostic(name + "not a figure this program writes");
    return kExitExportFailed;
  }
  const explorer::Table table = read_explorer_table(request.table, files, console);
  // Ends only when the reading failed and left no records; a partial table is still drawn.
  if (table.empty() && !table.reading().complete) return kExitExportFailed;  // the reading said why

  const int width = request.figure_width, height = request.figure_height;
  const figure::Layout layout = figure::figure_layout(width, height);
  explorer::Camera camera(table, static_cast<int>(layout.plot.width), static_cast<int>(layout.plot.height));
  figure::Marks marks;
  if (!request.around.empty()) {
    // The closest zoom, the record found at the plot's centre, and it selected.
    const explorer::SearchResult found = explorer::Search(table).find(request.around);
    if (found.matches.empty()) {
      console.diagnostic("ornavel: no record matches '" + printable(request.around) + "'" +
                         (table.reading().complete ? "" : " in what was read"));
      return kExitExportFailed;
    }
    const explorer::Record& record = table[found.matches.front()];
    const explorer::Point centre{layout.plot.width / 2, layout.plot.height / 2};
    // The zoom comes first, because the pan distance is measured in window units at the final cell
    // size. The half added to column and row aims at the middle of the cell: column 10 gives 10.5.
    // If that point lies at x 900 and the centre at 800, the pan is -100.
    camera.zoom_to(explorer::kMaxCell, centre);
    const explorer::Point at = camera.to_window(record.column + 0.5, record.row + 0.5);
    camera.pan(centre.x - at.x, centre.y - at.y);
    marks.selected = found.matches.front();
  }
  const figure::Scene scene =
      figure::explorer_scene(table, explorer::colour_records(table, *view), camera, layout, width, height, marks);
  figure::Painter painter;
  std::string failure;
  const std::vector<std::uint8_t> bytes = figure::encode(*format, scene, painter, failure);
  // No bytes means the encoding failed, and the write is then not tried. Both calls share one
  // failure text, so a single message serves either.
  if (bytes.empty() || !pictures.write_file(request.picture, bytes, PictureFiles::Existing::kReplace, failure)) {
    console.diagnostic(name + failure);
    return kExitExportFailed;
  }
  return 0;
}

}  // namespace ornavel
