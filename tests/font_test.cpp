// The built-in 8 x 8 font: every printable character visible, one pixel of
// spacing right of and below text glyphs, letters on a common baseline, and
// line characters that join their neighbours.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "screen/font.hpp"

namespace ornavel {
namespace {

using Glyph = std::array<std::uint8_t, 8>;

// Bit 7 of a row byte is the leftmost pixel, so x = 0 shifts by 7 and x = 7 by 0; a row of 0x80
// lights x = 0 alone. Both x and y must lie in 0 to 7, as nothing here checks them.
bool lit(const Glyph& g, int x, int y) { return (g[y] >> (7 - x)) & 1; }

bool blank(const Glyph& g) {
  for (std::uint8_t row : g) {
    if (row != 0) return false;
  }
  return true;
}

// The glyph as a picture, for failure messages.
std::string picture_of(int code) {
  std::string text = "code " + std::to_string(code) + ":\n";
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) text += lit(glyph(code), x, y) ? 'X' : '.';
    text += '\n';
  }
  return text;
}

// Gives -1 for a blank glyph. No band expects that row, so a missing letter fails the baseline
// test instead of passing as row 0.
int top_row(const Glyph& g) {
  for (int y = 0; y < 8; ++y) {
    if (g[y] != 0) return y;
  }
  return -1;
}

int bottom_row(const Glyph& g) {
  for (int y = 7; y >= 0; --y) {
    if (g[y] != 0) return y;
  }
  return -1;
}

// Takes in the three shades (176 to 178), the line characters (179 to 218) and the solid blocks
// (219 to 223), the same codes that the last two tests check.
bool is_line_or_block(int code) { return code >= 176 && code <= 223; }

TEST(Font, PrintableCharactersShowPixelsAndTheSpaceIsBlank) {
  EXPECT_TRUE(blank(glyph(' ')));
  for (int code = 33; code <= 126; ++code) {
    EXPECT_FALSE(blank(glyph(code))) << picture_of(code);
  }
}

TEST(Font, TextGlyphsLeaveTheRightColumnAndTheBottomRowFree) {
  // Descenders may reach into the bottom row; the line and block characters
  // fill the cell to join their neighbours.
  const std::set<int> descenders = {'g', 'j', 'p', 'q', 'y', 128 /* C cedilla */, 135 /* c cedilla */,
                                    152 /* y diaeresis */, 159 /* f hook */, 230 /* micro */,
                                    237 /* phi */, 244, 245 /* integral halves */};
  for (int code = 0; code <= 255; ++code) {
    if (is_line_or_block(code)) continue;
    const Glyph& g = glyph(code);
    for (int y = 0; y < 8; ++y) {
      EXPECT_FALSE(lit(g, 7, y)) << "right column used by " << picture_of(code);
    }
    // The exemption is for the bottom row alone; the right column has already been checked for
    // descenders too.
    if (!descenders.contains(code)) {
      EXPECT_EQ(g[7], 0) << "bottom row used by " << picture_of(code);
    }
  }
}

TEST(Font, LettersAndDigitsStandOnACommonBaseline) {
  struct Band {
    std::string_view characters;
    int top, bottom;
  };
  // The letters f, i, j and t are in no band, so their heights are left open here.
  const Band bands[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 0, 6},  // full height
      {"bdhkl", 0, 6},                                 // ascenders
      {"acemnorsuvwxz", 2, 6},                         // x-height
      {"gpqy", 2, 7},                                  // descenders
  };
  for (const Band& band : bands) {
    for (char c : band.characters) {
      // Going through an unsigned byte keeps the code from turning negative where char is signed.
      const Glyph& g = glyph(static_cast<std::uint8_t>(c));
      EXPECT_EQ(top_row(g), band.top) << picture_of(c);
      EXPECT_EQ(bottom_row(g), band.bottom) << picture_of(c);
    }
  }
}

TEST(Font, NoTwoCharactersShareAGlyph) {
  std::map<Glyph, int> first_code;
  for (int code = 1; code <= 255; ++code) {
    const Glyph& g = glyph(code);
    // Several codes may be blank, the space among them, so blank glyphs are not compared.
    if (blank(g)) continue;
    // When the glyph is already a key, emplace leaves the map alone and returns the earlier entry,
    // so the message can name both codes.
    auto [it, fresh] = first_code.emplace(g, code);
    EXPECT_TRUE(fresh) << "codes " << it->second << " and " << code << " look alike\n"
                       << picture_of(code);
  }
}

// A single line runs along column 3 (or row 3), a double line along
// columns 2 and 4 (or rows 2 and 4). 'n' no line, 's' single, 'd' double.
std::set<int> crossings(char weight) {
  switch (weight) {
    case 's': return {3};
    case 'd': return {2, 4};
    default: return {};
  }
}

TEST(Font, LineCharactersMeetTheirNeighboursAtTheCellEdges) {
  struct Arms {
    int code;
    char up, down, left, right;
  };
  const Arms table[] = {
      {179, 's', 's', 'n', 'n'}, {180, 's', 's', 's', 'n'}, {181, 's', 's', 'd', 'n'},
      {182, 'd', 'd', 's', 'n'}, {183, 'n', 'd', 's', 'n'}, {184, 'n', 's', 'd', 'n'},
      {185, 'd', 'd', 'd', 'n'}, {186, 'd', 'd', 'n', 'n'}, {187, 'n', 'd', 'd', 'n'},
      {188, 'd', 'n', 'd', 'n'}, {189, 'd', 'n', 's', 'n'}, {190, 's', 'n', 'd', 'n'},
      {191, 'n', 's', 's', 'n'}, {192, 's', 'n', 'n', 's'}, {193, 's', 'n', 's', 's'},
      {194, 'n', 's', 's', 's'}, {195, 's', 's', 'n', 's'}, {196, 'n', 'n', 's', 's'},
      {197, 's', 's', 's', 's'}, {198, 's', 's', 'n', 'd'}, {199, 'd', 'd', 'n', 's'},
      {200, 'd', 'n', 'n', 'd'}, {201, 'n', 'd', 'n', 'd'}, {202, 'd', 'n', 'd', 'd'},
      {203, 'n', 'd', 'd', 'd'}, {204, 'd', 'd', 'n', 'd'}, {205, 'n', 'n', 'd', 'd'},
      {206, 'd', 'd', 'd', 'd'}, {207, 's', 'n', 'd', 'd'}, {208, 'd', 'n', 's', 's'},
      {209, 'n', 's', 'd', 'd'}, {210, 'n', 'd', 's', 's'}, {211, 'd', 'n', 'n', 's'},
      {212, 's', 'n', 'n', 'd'}, {213, 'n', 's', 'n', 'd'}, {214, 'n', 'd', 'n', 's'},
      {215, 'd', 'd', 's', 's'}, {216, 's', 's', 'd', 'd'}, {217, 's', 'n', 's', 'n'},
      {218, 'n', 's', 'n', 's'},
  };
  for (const Arms& arms : table) {
    const Glyph& g = glyph(arms.code);
    std::set<int> top, bottom, left, right;
    // The index serves as a column for the top and bottom edges and as a row for the left and
    // right ones. Code 181, for example, must give top {3}, bottom {3}, left {2, 4} and right {}.
    for (int i = 0; i < 8; ++i) {
      if (lit(g, i, 0)) top.insert(i);
      if (lit(g, i, 7)) bottom.insert(i);
      if (lit(g, 0, i)) left.insert(i);
      if (lit(g, 7, i)) right.insert(i);
    }
    // Whole sets are compared, so a stray edge pixel fails just as a missing one does.
    EXPECT_EQ(top, crossings(arms.up)) << picture_of(arms.code);
    EXPECT_EQ(bottom, crossings(arms.down)) << picture_of(arms.code);
    EXPECT_EQ(left, crossings(arms.left)) << picture_of(arms.code);
    EXPECT_EQ(right, crossings(arms.right)) << picture_of(arms.code);
    // Between the edges the lines keep to the middle band of the cell.
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The two bands form a plus sign. Outside it lie the pixels whose x and y are both among
        // 0, 1, 5, 6 and 7, 25 in all, and those must stay dark.
        bool in_band = (x >= 2 && x <= 4) || (y >= 2 && y <= 4);
        EXPECT_TRUE(in_band || !lit(g, x, y)) << "stray pixel (" << x << ", " << y << ") in "
                                               << picture_of(arms.code);
      }
    }
  }
}

TEST(Font, BlocksFillTheirPartOfTheCellAndShadesDarkenInOrder) {
  struct Block {
    int code;
    // The lambdas below capture nothing, which is what lets them convert to a plain function
    // pointer.
    bool (*covers)(int x, int y);
  };
  const Block blocks[] = {
      {219, [](int, int) { return true; }},
      {220, [](int, int y) { return y >= 4; }},
      {221, [](int x, int) { return x < 4; }},
      {222, [](int x, int) { return x >= 4; }},
      {223, [](int, int y) { return y < 4; }},
  };
  for (const Block& block : blocks) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Lit and dark pixels are both compared: for 220, row 3 must be dark and row 4 lit.
        EXPECT_EQ(lit(glyph(block.code), x, y), block.covers(x, y))
            << "(" << x << ", " << y << ") in " << picture_of(block.code);
      }
    }
  }
  // Each lit pixel adds one, so a full cell counts 64.
  auto count = [](int code) {
    int n = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) n += lit(glyph(code), x, y);
    }
    return n;
  };
  // The chain is strict: no shade may be empty, equal to the one before it, or as full as the
  // solid block.
  EXPECT_LT(0, count(176));
  EXPECT_LT(count(176), count(177));
  EXPECT_LT(count(177), count(178));
  EXPECT_LT(count(178), 64);
}

}  // namespace
}  // namespace ornavel
