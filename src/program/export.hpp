#pragma once
// --export: the chart as the window shows it at the exit prompt (title block,
// every record's pixel, the input cursor), written into a PNG file without a
// window.
#include "devices/console.hpp"
#include "devices/files.hpp"
#include "devices/picture_file.hpp"
#include "program/command_line.hpp"

namespace ornavel {

// Runs the whole program in memory on `request.table` and writes the picture
// at the prompt to `request.picture`, scaled by `request.scale`. Returns 0, or
// 1 after one line on the console's diagnostics: the table could not be read
// (its usual diagnostic; no file is written) or the file could not be written.
int run_export(const RunRequest& request, FileSystem& files, Console& console, PictureFiles& pictures);

}  // namespace ornavel
