// Prints glyphs of the program's font, for scripts that read the window's
// pixels as text: for each code asked for (all 256 when none is), a line with
// the code in decimal and then its eight rows, top first, '#' a lit pixel and
// '.' a dark one. Codes are decimal or 0x-prefixed hexadecimal, 0..255.
// Usage: glyph_dump [code...]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "screen/font.hpp"

namespace {

bool parse_code(const char* text, int& code) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 0);
  if (end == text || *end != '\0' || value < 0 || value > 255) return false;
  code = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> codes;
  for (int i = 1; i < argc; ++i) {
    int code = 0;
    if (!parse_code(argv[i], code)) {
      std::fprintf(stderr, "glyph_dump: %s is not a code from 0 to 255\n", argv[i]);
      return 2;
    }
    codes.push_back(code);
  }
  if (codes.empty()) {
    for (int code = 0; code < 256; ++code) codes.push_back(code);
  }
  std::string out;
  for (int code : codes) {
    out += std::to_string(code) + '\n';
    for (std::uint8_t row : ornavel::glyph(static_cast<std::uint8_t>(code))) {
      for (int x = 0; x < 8; ++x) out += (row & (0x80u >> x)) ? '#' : '.';
      out += '\n';
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
