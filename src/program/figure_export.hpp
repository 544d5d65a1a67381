#pragma once
// --export FIGURE --view NAME: the explorer's whole chart coloured by a view,
// with its axes, magic numbers and legend, drawn into a PNG, SVG or PDF file
// without a window.
#include "devices/console.hpp"
#include "devices/files.hpp"
#include "devices/picture_file.hpp"
#include "program/command_line.hpp"

namespace ornavel {

// Reads `request.table` as the chart does and writes the figure of
// `request.view` at `request.figure_width` x `request.figure_height` to
// `request.picture`, its kind by the name's suffix, replaced whole: the whole
// chart, or with `request.around` the region around the first record a search
// for it finds, at the closest zoom, that record selected. A reading
// that stopped at an error gives the records read and a note saying why the
// rest is missing. Returns 0, or 1 after one line on the console's
// diagnostics: nothing could be read (the chart's own diagnostic), no record
// matches `request.around`, or the
// figure could not be drawn or written (no file is written).
int run_figure_export(const RunRequest& request, FileSystem& files, Console& console, PictureFiles& pictures);

}  // namespace ornavel
