/*
 * Draws a scene on a cairo surface chosen by format and collects the encoded file in memory. One
 * callback receives the output of all three formats, but at different times: a PNG is encoded from
 * the image after a successful drawing, while SVG and PDF surfaces are bound to the callback from
 * the start and complete their output when finished.
 */
#include "figure/figure_file.hpp"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <new>

namespace ornavel::figure {

namespace {

// cairo hands the file over in pieces; a full memory ends the drawing.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  // The exception is turned into a status here because it must not unwind through cairo's C code.
  try {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
}

bool has_suffix(std::string_view name, std::string_view suffix) {
  // Something must stand before the suffix in the last path component: "a.PNG" passes, ".png" and
  // "out/.png" do not. Only the name is lowered, so `suffix` must be given in lower case.
  if (name.size() <= suffix.size() || name[name.size() - suffix.size() - 1] == '/') return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = name[name.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<Format> format_of(std::string_view name) {
  if (has_suffix(name, ".png")) return Format::kPng;
  if (has_suffix(name, ".svg")) return Format::kSvg;
  if (has_suffix(name, ".pdf")) return Format::kPdf;
  return std::nullopt;
}

std::vector<std::uint8_t> encode(Format format, const Scene& scene, Painter& painter, std::string& failure) {
  std::vector<std::uint8_t> bytes;
  if (scene.width <= 0 || scene.height <= 0) {
    failure = "the figure has no size";
    return bytes;
  }
  cairo_surface_t* surface = nullptr;
  switch (format) {
    case Format::kPng:
      surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, scene.width, scene.height);
      break;
    case Format::kSvg:
      // The surface keeps the address of `bytes`, which must stay in place until the surface is
      // finished.
      surface = cairo_svg_surface_create_for_stream(append, &bytes, scene.width, scene.height);
      cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
      break;
    case Format::kPdf:
      surface = cairo_pdf_surface_create_for_stream(append, &bytes, scene.width, scene.height);
      cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Ornavel");
      break;
  }
  cairo_t* cr = cairo_create(surface);
  painter.draw(cr, scene);
  // Read before the context is destroyed; a surface that could not be created shows up here too,
  // as cairo hands its error on to the context.
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS && format == Format::kPng) {
    status = cairo_surface_write_to_png_stream(surface, append, &bytes);
  }
  cairo_surface_finish(surface);  // the vector files are written out here
  // An earlier error is kept, as it is nearer the cause.
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS || bytes.empty()) {
    failure = std::string("cannot draw the figure: ") + cairo_status_to_string(status);
    // Pieces already received are dropped, so a caller never gets half a file.
    bytes.clear();
  }
  return bytes;
}

}  // namespace ornavel::figure
