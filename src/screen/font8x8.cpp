// The program's own 8 x 8 text font. Every glyph is drawn here as a picture
// of eight rows of eight pixels, 'X' set and '.' clear, and turned into row
// bytes at compile time (bit 7 the leftmost pixel).
//
// Layout: capitals and digits stand on rows 0..6, small letters on rows 2..6
// (ascenders from row 0), vertical strokes are two pixels wide, horizontal
// strokes one. Column 7 and row 7 stay empty so that neighbouring cells keep a
// pixel of space; only the descenders (g j p q y and a few others) reach into
// row 7. The line and block characters fill the whole cell so they join.
// Codes 128..255 are the PC code page 437 characters; codes 0..31 are blank.
#include <cstddef>
#include <string_view>

#include "screen/font.hpp"

namespace ornavel {
namespace {

using Glyph = std::array<std::uint8_t, 8>;

// Row bytes of a picture of 64 characters. A malformed picture stops the build.
consteval Glyph picture(std::string_view rows) {
  // The rows are adjacent string literals, which the language joins with nothing between them, so
  // a picture arrives here as one run of 8 x 8 = 64 characters. A row that is one character short
  // gives 63 and ends here. Only the total is counted: rows of seven and nine characters also add
  // up to 64, and the pixels between them would move over by one. Keep the rows in a picture at
  // exactly eight characters.
  if (rows.size() != 64) throw "a glyph picture has eight rows of eight pixels";
  // The braces set all eight rows to zero. The loop below only adds bits, and it reads a row byte
  // before writing it back. A compile-time evaluation may not read an unset value, so the build
  // would fail without this start value.
  Glyph glyph{};
  // The index walks the picture in reading order, 0 to 63. Dividing by 8 gives the row and the
  // remainder gives the column. Index 19, for example, is row 2, column 3, because 19 = 2 * 8 + 3.
  // The length check above keeps the row at 7 or less, inside the glyph.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The test is for the capital letter alone. A '.' passes both branches without any action,
    // since its bit is already zero from the start value, so clear pixels cost no code.
    if (rows[i] == 'X') {
      // Column 0 takes 0x80 and column 7 takes 0x01, so the picture reads from left to right as it
      // will appear. In the second row of 'A', ".XXXX...", the indexes 9 to 12 add 0x40, 0x20,
      // 0x10 and 0x08, which makes 0x78. The "or" keeps the pixels already found in the same row.
      // The cast is there because the operators work on a wider unsigned type, and the result must
      // go back into one byte.
      glyph[i / 8] = static_cast<std::uint8_t>(glyph[i / 8] | (0x80u >> (i % 8)));
    } else if (rows[i] != '.') {
      // The function is consteval, so it runs only inside the compiler, and a throw that is
      // reached there is a compile error rather than an exception. A small 'x', a space or a tab
      // in a picture all end here. Nothing at run time has to catch or test for it.
      throw "a glyph picture holds only 'X' and '.'";
    }
  }
  // The finished rows go back by value and become part of a compile-time constant. The picture
  // text has done its work at this point: the tables below hold the eight bytes, not the 64
  // characters.
  return glyph;
}

// Puts one glyph on top of another by joining their set pixels, with both inputs left as they
// were. Code 130 lays kAcute over kSmallE: rows 0 and 1 come from the mark (0x18, 0x30), row 2
// stays 0x00 and rows 3 to 6 come from the letter (0x78, 0xFC, 0xC0, 0x78). The order of the
// arguments makes no difference. A pixel can be added this way but not cleared, so a mark cannot
// cut a gap into a letter. The two parts have to be drawn on separate rows to stay readable.
constexpr Glyph overlay(const Glyph& a, const Glyph& b) {
  // Starts as a blank glyph because an array in a compile-time function should hold defined values
  // from the start. The loop then overwrites all eight rows.
  Glyph sum{};
  // The limit comes from the glyph's own size, which is eight, and both inputs have the same type.
  // The same index is therefore in range for all three arrays.
  for (std::size_t row = 0; row < sum.size(); ++row) {
    // Rows are joined eight pixels at a time, without looking at single columns. For code 129, row
    // 1 is 0x00 from kSmallU joined with 0xCC from kDiaeresis, giving 0xCC; row 3 is 0xCC joined
    // with 0x00. The "or" of two bytes has type int in C++, so the cast states that the result is
    // meant to be a byte again. No bits are lost, as the joined value cannot exceed 0xFF.
    sum[row] = static_cast<std::uint8_t>(a[row] | b[row]);
  }
  return sum;
}

// One table entry: a character code with the rows to show for it. Since an entry carries its own
// code, its place in a list has no meaning, and entries can be added or moved freely; build_font()
// sorts them into place. The tables fill this struct by position, code first and glyph second, so
// swapping the two members would break the entries below.
struct Drawn {
  // The slot that build_font() writes. One byte runs from 0 to 255, which are exactly the valid
  // positions in a table of 256, so no range check is needed there. An entry written with 256 does
  // not compile, because a braced initialiser refuses a constant that does not fit. The printable
  // characters use character literals for readability, while codes from 127 up are written as
  // plain numbers.
  std::uint8_t code;
  // Ready row bytes, whichever way they were made: picture() converts a drawing directly, and
  // overlay() joins two converted drawings. The code that reads this member cannot tell the
  // difference and need not care.
  Glyph glyph;
};

// The printable characters 32..126 and 127.
constexpr Drawn kAscii[] = {
    {' ', picture("........"
                  "........"
                  "........"
                  "........"
                  "........"
                  "........"
                  "........"
                  "........")},
    {'!', picture("..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "........"
                  "..XX...."
                  "........")},
    {'"', picture("XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "........"
                  "........"
                  "........"
                  "........"
                  "........")},
    {'#', picture(".XX.XX.."
                  ".XX.XX.."
                  "XXXXXXX."
                  ".XX.XX.."
                  "XXXXXXX."
                  ".XX.XX.."
                  ".XX.XX.."
                  "........")},
    {'$', picture("..XX...."
                  ".XXXXX.."
                  "XX......"
                  ".XXXX..."
                  "....XX.."
                  "XXXXX..."
                  "..XX...."
                  "........")},
    {'%', picture("........"
                  "XX...XX."
                  "XX..XX.."
                  "...XX..."
                  "..XX...."
                  ".XX..XX."
                  "XX...XX."
                  "........")},
    {'&', picture("..XXX..."
                  ".XX.XX.."
                  "..XXX..."
                  ".XXX.XX."
                  "XX.XXX.."
                  "XX..XX.."
                  ".XXX.XX."
                  "........")},
    {'\'', picture("..XX...."
                   "..XX...."
                   ".XX....."
                   "........"
                   "........"
                   "........"
                   "........"
                   "........")},
    {'(', picture("...XX..."
                  "..XX...."
                  ".XX....."
                  ".XX....."
                  ".XX....."
                  "..XX...."
                  "...XX..."
                  "........")},
    {')', picture(".XX....."
                  "..XX...."
                  "...XX..."
                  "...XX..."
                  "...XX..."
                  "..XX...."
                  ".XX....."
                  "........")},
    {'*', picture("........"
                  "..XX...."
                  "X.XX.X.."
                  ".XXXX..."
                  "X.XX.X.."
                  "..XX...."
                  "........"
                  "........")},
    {'+', picture("........"
                  "..XX...."
                  "..XX...."
                  "XXXXXX.."
                  "..XX...."
                  "..XX...."
                  "........"
                  "........")},
    {',', picture("........"
                  "........"
                  "........"
                  "........"
                  "..XX...."
                  "..XX...."
                  ".XX....."
                  "........")},
    {'-', picture("........"
                  "........"
                  "........"
                  "XXXXXX.."
                  "........"
                  "........"
                  "........"
                  "........")},
    {'.', picture("........"
                  "........"
                  "........"
                  "........"
                  "........"
                  "..XX...."
                  "..XX...."
                  "........")},
    {'/', picture("........"
                  ".....XX."
                  "....XX.."
                  "...XX..."
                  "..XX...."
                  ".XX....."
                  "XX......"
                  "........")},
    {'0', picture(".XXXX..."
                  "XX..XX.."
                  "XX.XXX.."
                  "XXXXXX.."
                  "XXX.XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "........")},
    {'1', picture("..XX...."
                  ".XXX...."
                  "XXXX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "XXXXXX.."
                  "........")},
    {'2', picture(".XXXX..."
                  "XX..XX.."
                  "....XX.."
                  "..XXX..."
                  ".XX....."
                  "XX......"
                  "XXXXXX.."
                  "........")},
    {'3', picture(".XXXX..."
                  "XX..XX.."
                  "....XX.."
                  "..XXX..."
                  "....XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "........")},
    {'4', picture("....XX.."
                  "...XXX.."
                  "..XXXX.."
                  ".XX.XX.."
                  "XXXXXXX."
                  "....XX.."
                  "....XX.."
                  "........")},
    {'5', picture("XXXXXX.."
                  "XX......"
                  "XXXXX..."
                  "....XX.."
                  "....XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "........")},
    {'6', picture("..XXX..."
                  ".XX....."
                  "XX......"
                  "XXXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "........")},
    {'7', picture("XXXXXX.."
                  "....XX.."
                  "...XX..."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "........")},
    {'8', picture(".XXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "........")},
    {'9', picture(".XXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXXX.."
                  "....XX.."
                  "...XX..."
                  ".XXX...."
                  "........")},
    {':', picture("........"
                  "..XX...."
                  "..XX...."
                  "........"
                  "........"
                  "..XX...."
                  "..XX...."
                  "........")},
    {';', picture("........"
                  "..XX...."
                  "..XX...."
                  "........"
                  "..XX...."
                  "..XX...."
                  ".XX....."
                  "........")},
    {'<', picture("........"
                  "...XX..."
                  "..XX...."
                  ".XX....."
                  "..XX...."
                  "...XX..."
                  "........"
                  "........")},
    {'=', picture("........"
                  "........"
                  "XXXXXX.."
                  "........"
                  "XXXXXX.."
                  "........"
                  "........"
                  "........")},
    {'>', picture("........"
                  ".XX....."
                  "..XX...."
                  "...XX..."
                  "..XX...."
                  ".XX....."
                  "........"
                  "........")},
    {'?', picture(".XXXX..."
                  "XX..XX.."
                  "....XX.."
                  "...XX..."
                  "..XX...."
                  "........"
                  "..XX...."
                  "........")},
    {'@', picture(".XXXXX.."
                  "XX...XX."
                  "XX.XXXX."
                  "XX.X.XX."
                  "XX.XXXX."
                  "XX......"
                  ".XXXXX.."
                  "........")},
    {'A', picture("..XX...."
                  ".XXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  "XXXXXX.."
                  "XX..XX.."
                  "XX..XX.."
                  "........")},
    {'B', picture("XXXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  "XXXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  "XXXXX..."
                  "........")},
    {'C', picture(".XXXX..."
                  "XX..XX.."
                  "XX......"
                  "XX......"
                  "XX......"
                  "XX..XX.."
                  ".XXXX..."
                  "........")},
    {'D', picture("XXXX...."
                  "XX.XX..."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX.XX..."
                  "XXXX...."
                  "........")},
    {'E', picture("XXXXXX.."
                  "XX......"
                  "XX......"
                  "XXXXX..."
                  "XX......"
                  "XX......"
                  "XXXXXX.."
                  "........")},
    {'F', picture("XXXXXX.."
                  "XX......"
                  "XX......"
                  "XXXXX..."
                  "XX......"
                  "XX......"
                  "XX......"
                  "........")},
    {'G', picture(".XXXX..."
                  "XX..XX.."
                  "XX......"
                  "XX.XXX.."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXXX.."
                  "........")},
    {'H', picture("XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XXXXXX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "........")},
    {'I', picture("XXXXXX.."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "XXXXXX.."
                  "........")},
    {'J', picture("..XXXX.."
                  "....XX.."
                  "....XX.."
                  "....XX.."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "........")},
    {'K', picture("XX..XX.."
                  "XX.XX..."
                  "XXXX...."
                  "XXX....."
                  "XXXX...."
                  "XX.XX..."
                  "XX..XX.."
                  "........")},
    {'L', picture("XX......"
                  "XX......"
                  "XX......"
                  "XX......"
                  "XX......"
                  "XX......"
                  "XXXXXX.."
                  "........")},
    {'M', picture("XX...XX."
                  "XXX.XXX."
                  "XXXXXXX."
                  "XX.X.XX."
                  "XX...XX."
                  "XX...XX."
                  "XX...XX."
                  "........")},
    {'N', picture("XX...XX."
                  "XXX..XX."
                  "XXXX.XX."
                  "XX.XXXX."
                  "XX..XXX."
                  "XX...XX."
                  "XX...XX."
                  "........")},
    {'O', picture(".XXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "........")},
    {'P', picture("XXXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  "XXXXX..."
                  "XX......"
                  "XX......"
                  "XX......"
                  "........")},
    {'Q', picture(".XXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX.XXX.."
                  ".XXXX..."
                  "...XXX.."
                  "........")},
    {'R', picture("XXXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  "XXXXX..."
                  "XX.XX..."
                  "XX..XX.."
                  "XX..XX.."
                  "........")},
    {'S', picture(".XXXX..."
                  "XX..XX.."
                  "XX......"
                  ".XXXX..."
                  "....XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "........")},
    {'T', picture("XXXXXX.."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "........")},
    {'U', picture("XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "........")},
    {'V', picture("XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "..XX...."
                  "........")},
    {'W', picture("XX...XX."
                  "XX...XX."
                  "XX...XX."
                  "XX.X.XX."
                  "XXXXXXX."
                  "XXX.XXX."
                  "XX...XX."
                  "........")},
    {'X', picture("XX..XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "..XX...."
                  ".XXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  "........")},
    {'Y', picture("XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "........")},
    {'Z', picture("XXXXXX.."
                  "....XX.."
                  "...XX..."
                  "..XX...."
                  ".XX....."
                  "XX......"
                  "XXXXXX.."
                  "........")},
    {'[', picture(".XXXX..."
                  ".XX....."
                  ".XX....."
                  ".XX....."
                  ".XX....."
                  ".XX....."
                  ".XXXX..."
                  "........")},
    {'\\', picture("........"
                   "XX......"
                   ".XX....."
                   "..XX...."
                   "...XX..."
                   "....XX.."
                   ".....XX."
                   "........")},
    {']', picture(".XXXX..."
                  "...XX..."
                  "...XX..."
                  "...XX..."
                  "...XX..."
                  "...XX..."
                  ".XXXX..."
                  "........")},
    {'^', picture("..XX...."
                  ".XXXX..."
                  "XX..XX.."
                  "........"
                  "........"
                  "........"
                  "........"
                  "........")},
    {'_', picture("........"
                  "........"
                  "........"
                  "........"
                  "........"
                  "........"
                  "XXXXXXX."
                  "........")},
    {'`', picture("..XX...."
                  "..XX...."
                  "...XX..."
                  "........"
                  "........"
                  "........"
                  "........"
                  "........")},
    {'a', picture("........"
                  "........"
                  ".XXXX..."
                  "....XX.."
                  ".XXXXX.."
                  "XX..XX.."
                  ".XXXXX.."
                  "........")},
    {'b', picture("XX......"
                  "XX......"
                  "XXXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XXXXX..."
                  "........")},
    {'c', picture("........"
                  "........"
                  ".XXXX..."
                  "XX..XX.."
                  "XX......"
                  "XX..XX.."
                  ".XXXX..."
                  "........")},
    {'d', picture("....XX.."
                  "....XX.."
                  ".XXXXX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXXX.."
                  "........")},
    {'e', picture("........"
                  "........"
                  ".XXXX..."
                  "XX..XX.."
                  "XXXXXX.."
                  "XX......"
                  ".XXXX..."
                  "........")},
    {'f', picture("..XXX..."
                  ".XX.XX.."
                  ".XX....."
                  "XXXX...."
                  ".XX....."
                  ".XX....."
                  "XXXX...."
                  "........")},
    {'g', picture("........"
                  "........"
                  ".XXXXX.."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXXX.."
                  "....XX.."
                  "XXXXX...")},
    {'h', picture("XX......"
                  "XX......"
                  "XXXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "........")},
    {'i', picture("..XX...."
                  "........"
                  ".XXX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  ".XXXX..."
                  "........")},
    {'j', picture("....XX.."
                  "........"
                  "...XXX.."
                  "....XX.."
                  "....XX.."
                  "....XX.."
                  "XX..XX.."
                  ".XXXX...")},
    {'k', picture("XX......"
                  "XX......"
                  "XX..XX.."
                  "XX.XX..."
                  "XXXX...."
                  "XX.XX..."
                  "XX..XX.."
                  "........")},
    {'l', picture(".XXX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  ".XXXX..."
                  "........")},
    {'m', picture("........"
                  "........"
                  "XXX.XX.."
                  "XXXXXXX."
                  "XX.X.XX."
                  "XX.X.XX."
                  "XX.X.XX."
                  "........")},
    {'n', picture("........"
                  "........"
                  "XXXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "........")},
    {'o', picture("........"
                  "........"
                  ".XXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "........")},
    {'p', picture("........"
                  "........"
                  "XXXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  "XXXXX..."
                  "XX......"
                  "XX......")},
    {'q', picture("........"
                  "........"
                  ".XXXXX.."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXXX.."
                  "....XX.."
                  "....XXX.")},
    {'r', picture("........"
                  "........"
                  "XX.XXX.."
                  "XXX..XX."
                  "XX......"
                  "XX......"
                  "XX......"
                  "........")},
    {'s', picture("........"
                  "........"
                  ".XXXXX.."
                  "XX......"
                  ".XXXX..."
                  "....XX.."
                  "XXXXX..."
                  "........")},
    {'t', picture("........"
                  ".XX....."
                  "XXXXXX.."
                  ".XX....."
                  ".XX....."
                  ".XX.XX.."
                  "..XXX..."
                  "........")},
    {'u', picture("........"
                  "........"
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXXX.."
                  "........")},
    {'v', picture("........"
                  "........"
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "..XX...."
                  "........")},
    {'w', picture("........"
                  "........"
                  "XX...XX."
                  "XX...XX."
                  "XX.X.XX."
                  "XXXXXXX."
                  ".XX.XX.."
                  "........")},
    {'x', picture("........"
                  "........"
                  "XX..XX.."
                  ".XXXX..."
                  "..XX...."
                  ".XXXX..."
                  "XX..XX.."
                  "........")},
    {'y', picture("........"
                  "........"
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXXX.."
                  "....XX.."
                  "XXXXX...")},
    {'z', picture("........"
                  "........"
                  "XXXXXX.."
                  "...XX..."
                  "..XX...."
                  ".XX....."
                  "XXXXXX.."
                  "........")},
    {'{', picture("...XXX.."
                  "..XX...."
                  "..XX...."
                  "XXX....."
                  "..XX...."
                  "..XX...."
                  "...XXX.."
                  "........")},
    {'|', picture("..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "........")},
    {'}', picture("XXX....."
                  "..XX...."
                  "..XX...."
                  "...XXX.."
                  "..XX...."
                  "..XX...."
                  "XXX....."
                  "........")},
    {'~', picture(".XXX.XX."
                  "XX.XXX.."
                  "........"
                  "........"
                  "........"
                  "........"
                  "........"
                  "........")},
    {127, picture("........"  // house
                  "..XX...."
                  ".XXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XXXXXX.."
                  "........")},
};

// Accented letters are a base letter under a mark. Small letters shrink to
// rows 3..6 and take their mark on rows 0..1, a clear row between; capitals
// shrink to rows 2..6 and take their mark on rows 0..1, so that they stay
// taller than the small letters.
constexpr Glyph kSmallA = picture(
    "........"
    "........"
    "........"
    ".XXXX..."
    ".XXXXX.."
    "XX..XX.."
    ".XXXXX.."
    "........");
// The base for codes 130, 136, 137 and 138. The plain 'e' is five rows high, and this one is four.
// The row that goes is the one with two open sides, "XX..XX..", so the arch now rests straight on
// the crossbar. The crossbar and the open lower right stay, since those are what tell an e from an
// o at this size. Rows 0 to 2 must remain empty, because overlay() would merge anything drawn
// there with the mark.
constexpr Glyph kSmallE = picture(
    "........"
    "........"
    "........"
    ".XXXX..."
    "XXXXXX.."
    "XX......"
    ".XXXX..."
    "........");
// The base for codes 139, 140, 141 and 161. The dot has to go because overlay() cannot remove
// pixels. The plain 'i' has its dot on row 0 as 0x30, and joined with the top of kGrave, 0x60, it
// would give 0x70, a thick blot instead of a stroke. The stem is one row shorter than in the plain
// letter, while the flag at the top and the foot on row 6 keep their shapes.
constexpr Glyph kSmallI = picture(  // without its dot
    "........"
    "........"
    "........"
    ".XXX...."
    "..XX...."
    "..XX...."
    ".XXXX..."
    "........");
// Used once, for code 164 with kTilde. The plain 'n' has an arch and four rows of legs; here there
// are three, which moves the arch from row 2 to row 3. The feet stay on row 6, so the accented
// letter stands on the same base line as the plain letters beside it.
constexpr Glyph kSmallN = picture(
    "........"
    "........"
    "........"
    "XXXXX..."
    "XX..XX.."
    "XX..XX.."
    "XX..XX.."
    "........");
// The base for codes 147, 148, 149 and 162. The plain 'o' has three rows of open sides and this
// one has two, which still leaves a clear hole in the middle. With kCircumflex the rows read 0x30,
// 0x48, 0x00, 0x78: the zero in row 2 is the gap that keeps the roof from looking like part of the
// letter. Moving the arch up by a row would close that gap for all four codes at once.
constexpr Glyph kSmallO = picture(
    "........"
    "........"
    "........"
    ".XXXX..."
    "XX..XX.."
    "XX..XX.."
    ".XXXX..."
    "........");
// The base for codes 129, 150, 151 and 163. It has three rows of open sides where the plain 'u'
// has four. The last row is 0x7C, as in the plain letter, so the right stem runs down to the base
// line. The capital below ends in 0x78 with both corners rounded, and that is one of the few signs
// that separate the two letters, so keep the rows different.
constexpr Glyph kSmallU = picture(
    "........"
    "........"
    "........"
    "XX..XX.."
    "XX..XX.."
    "XX..XX.."
    ".XXXXX.."
    "........");
// Used once, for code 152. This letter also fills row 7, because its tail is kept at the same
// place as in the plain 'y': rows 5 to 7 are the same bytes in both. Only the open upper part is
// shortened, from three rows to two. The tail therefore uses the row that usually separates a cell
// from the one beneath it, just as the plain letter does.
constexpr Glyph kSmallY = picture(
    "........"
    "........"
    "........"
    "XX..XX.."
    "XX..XX.."
    ".XXXXX.."
    "....XX.."
    "XXXXX...");

// Rises to the right: columns 3 and 4 on row 0, then columns 2 and 3 on row 1. The lower end
// points at the middle of a letter six pixels wide. This one shape serves the small letters in
// codes 130, 160, 161, 162 and 163 and also the capital in 144. The capital starts on row 2,
// directly beneath the mark, so a third row here would run into its top bar.
constexpr Glyph kAcute = picture(
    "...XX..."
    "..XX...."
    "........"
    "........"
    "........"
    "........"
    "........"
    "........");
// Falls to the right, from columns 1 and 2 on row 0 to columns 2 and 3 on row 1. Its lower end is
// in the same columns as that of kAcute, so the two marks differ only in the direction from which
// they come in. Codes 133, 138, 141, 149 and 151 use it, all of them with small letters, so a
// clear row lies beneath it in each case.
constexpr Glyph kGrave = picture(
    ".XX....."
    "..XX...."
    "........"
    "........"
    "........"
    "........"
    "........"
    "........");
// A roof two rows high: the peak is 0x30 and the feet are 0x48. The feet are single pixels in
// columns 1 and 4, thinner than the letters' strokes, so that two clear columns remain between
// them. If row 1 were filled in, the roof would become a solid cap. It is centred between columns
// 2 and 3, like the six-pixel letters beneath it, and serves codes 131, 136, 140, 147 and 150.
constexpr Glyph kCircumflex = picture(
    "..XX...."
    ".X..X..."
    "........"
    "........"
    "........"
    "........"
    "........"
    "........");
// Two dots in columns 0, 1, 4 and 5, right above the sides of a six-pixel letter, for codes 129,
// 132, 137, 139, 148 and 152. They lie on row 1, with row 2 clear between them and a small letter.
// This shape does not suit a capital: kCapitalU has 0xCC on row 2, the same byte as the dots on
// row 1, so the two would join and the result would be a taller U without a mark.
constexpr Glyph kDiaeresis = picture(
    "........"
    "XX..XX.."
    "........"
    "........"
    "........"
    "........"
    "........"
    "........");
// A wave in two rows: 0x64 has its crest on the left and the tail end on the right, and 0x98 has
// the reverse. Strokes of one and two pixels alternate so that the wave is still visible at this
// height. It serves both the small letter in code 164 and the capital in 165. It is separate from
// the '~' character, which is a stand-alone glyph seven pixels wide; changing one leaves the other
// alone.
constexpr Glyph kTilde = picture(
    ".XX..X.."
    "X..XX..."
    "........"
    "........"
    "........"
    "........"
    "........"
    "........");

// Used once, for code 142 with the raised dots. The plain 'A' has a pointed top of two pixels and
// then an arch; here the point and one row of sides are left out to save two rows. The result is
// 0xCC on row 0, a clear row 1, and the arch 0x78 on row 2. The A with a ring, code 143, does not
// use this base, because its ring and letter share rows and need a drawing of their own.
constexpr Glyph kCapitalA = picture(
    "........"
    "........"
    ".XXXX..."
    "XX..XX.."
    "XXXXXX.."
    "XX..XX.."
    "XX..XX.."
    "........");
// Used once, for code 144 with kAcute. The plain 'E' has two rows of bare stem on either side of
// the middle bar, and this one has a single row on each side, so the three bars stay evenly
// spaced. The mark ends on row 1 with 0x30, and the top bar starts on row 2 with 0xFC, so the two
// touch in columns 2 and 3. The different widths keep the mark readable.
constexpr Glyph kCapitalE = picture(
    "........"
    "........"
    "XXXXXX.."
    "XX......"
    "XXXXX..."
    "XX......"
    "XXXXXX.."
    "........");
// Used once, for code 165 with kTilde. Like the plain 'N' it is seven pixels wide, because a
// diagonal needs three columns between the stems. In the five rows left to it, the diagonal moves
// by one column per row: column 2 on row 3, column 3 on row 4 and column 4 on row 5. The plain
// letter has two more rows and draws the slope two pixels thick in the middle.
constexpr Glyph kCapitalN = picture(
    "........"
    "........"
    "XX...XX."
    "XXX..XX."
    "XX.X.XX."
    "XX..XXX."
    "XX...XX."
    "........");
// Used once, for code 153. These rows are the same as those of the plain small 'o', since a
// five-row capital is as high as an unshortened small letter. What separates code 153 from 148 is
// thus the height alone: here the letter starts on row 2 with its dots on row 0, while in 148 the
// letter starts on row 3 with its dots on row 1. Shortening this base would make the two hard to
// tell apart.
constexpr Glyph kCapitalO = picture(
    "........"
    "........"
    ".XXXX..."
    "XX..XX.."
    "XX..XX.."
    "XX..XX.."
    ".XXXX..."
    "........");
// Used once, for code 154. It keeps four rows of open sides where the plain 'U' has six, and the
// closed bottom row 0x78 on row 6. Compared with the small letter in code 129 it is one row taller
// and has a rounded lower right corner. The stems begin on row 2, so row 1 has to stay empty in
// the mark that goes on top.
constexpr Glyph kCapitalU = picture(
    "........"
    "........"
    "XX..XX.."
    "XX..XX.."
    "XX..XX.."
    "XX..XX.."
    ".XXXX..."
    "........");

// The capitals' diaeresis sits on row 0, clear of the letter.
constexpr Glyph kCapitalDiaeresis = picture(
    "XX..XX.."
    "........"
    "........"
    "........"
    "........"
    "........"
    "........"
    "........");

// Codes 128..255: accented letters, currency and Greek letters, the line and
// block characters, mathematical signs.
constexpr Drawn kCodePage[] = {
    {128, picture(".XXXX..."  // C cedilla
                  "XX..XX.."
                  "XX......"
                  "XX......"
                  "XX..XX.."
                  ".XXXX..."
                  "...XX..."
                  "..XX....")},
    {129, overlay(kSmallU, kDiaeresis)},
    {130, overlay(kSmallE, kAcute)},
    {131, overlay(kSmallA, kCircumflex)},
    {132, overlay(kSmallA, kDiaeresis)},
    {133, overlay(kSmallA, kGrave)},
    {134, picture("..XX...."  // a ring: the ring takes the place of the a's arch
                  ".X..X..."
                  "..XX...."
                  "....XX.."
                  ".XXXXX.."
                  "XX..XX.."
                  ".XXXXX.."
                  "........")},
    {135, picture("........"  // c cedilla
                  "........"
                  ".XXXX..."
                  "XX......"
                  "XX......"
                  ".XXXX..."
                  "...XX..."
                  "..XX....")},
    {136, overlay(kSmallE, kCircumflex)},
    {137, overlay(kSmallE, kDiaeresis)},
    {138, overlay(kSmallE, kGrave)},
    {139, overlay(kSmallI, kDiaeresis)},
    {140, overlay(kSmallI, kCircumflex)},
    {141, overlay(kSmallI, kGrave)},
    {142, overlay(kCapitalA, kCapitalDiaeresis)},
    {143, picture("..XX...."  // A ring: the ring forms the A's apex
                  ".X..X..."
                  "..XX...."
                  ".XXXX..."
                  "XX..XX.."
                  "XXXXXX.."
                  "XX..XX.."
                  "........")},
    {144, overlay(kCapitalE, kAcute)},
    {145, picture("........"  // ae
                  "........"
                  ".XXXXX.."
                  "...X..X."
                  ".XXXXXX."
                  "X..X...."
                  ".XXXXXX."
                  "........")},
    {146, picture("..XXXXX."  // AE
                  ".XXXX..."
                  "XX.XX..."
                  "XXXXXXX."
                  "XX.XX..."
                  "XX.XX..."
                  "XX.XXXX."
                  "........")},
    {147, overlay(kSmallO, kCircumflex)},
    {148, overlay(kSmallO, kDiaeresis)},
    {149, overlay(kSmallO, kGrave)},
    {150, overlay(kSmallU, kCircumflex)},
    {151, overlay(kSmallU, kGrave)},
    {152, overlay(kSmallY, kDiaeresis)},
    {153, overlay(kCapitalO, kCapitalDiaeresis)},
    {154, overlay(kCapitalU, kCapitalDiaeresis)},
    {155, picture("..XX...."  // cent
                  ".XXXX..."
                  "XX..XX.."
                  "XX......"
                  "XX..XX.."
                  ".XXXX..."
                  "..XX...."
                  "........")},
    {156, picture("..XXX..."  // pound
                  ".XX.XX.."
                  ".XX....."
                  "XXXX...."
                  ".XX....."
                  ".XX..X.."
                  "XXXXXX.."
                  "........")},
    {157, picture("XX..XX.."  // yen
                  "XX..XX.."
                  ".XXXX..."
                  "XXXXXX.."
                  "..XX...."
                  "XXXXXX.."
                  "..XX...."
                  "........")},
    {158, picture("XXX....."  // peseta
                  "X..X...."
                  "X..X.X.."
                  "XXX.XXX."
                  "X....X.."
                  "X....X.."
                  "X.....X."
                  "........")},
    {159, picture("...XXX.."  // f with hook
                  "..XX...."
                  "..XX...."
                  "XXXXX..."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "XXX.....")},
    {160, overlay(kSmallA, kAcute)},
    {161, overlay(kSmallI, kAcute)},
    {162, overlay(kSmallO, kAcute)},
    {163, overlay(kSmallU, kAcute)},
    {164, overlay(kSmallN, kTilde)},
    {165, overlay(kCapitalN, kTilde)},
    {166, picture(".XXXX..."  // feminine ordinal
                  "....XX.."
                  ".XXXXX.."
                  "XX..XX.."
                  ".XXXXX.."
                  "........"
                  "XXXXXX.."
                  "........")},
    {167, picture(".XXXX..."  // masculine ordinal
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "........"
                  "XXXXXX.."
                  "........")},
    {168, picture("..XX...."  // inverted question mark
                  "........"
                  "..XX...."
                  ".XX....."
                  "XX......"
                  "XX..XX.."
                  ".XXXX..."
                  "........")},
    {169, picture("........"  // reversed not
                  "........"
                  "........"
                  "XXXXXX.."
                  "XX......"
                  "XX......"
                  "........"
                  "........")},
    {170, picture("........"  // not
                  "........"
                  "........"
                  "XXXXXX.."
                  "....XX.."
                  "....XX.."
                  "........"
                  "........")},
    {171, picture("X....X.."  // one half
                  "X...X..."
                  "X..X...."
                  "..X.XX.."
                  ".X....X."
                  "X....X.."
                  "....XXX."
                  "........")},
    {172, picture("X....X.."  // one quarter
                  "X...X..."
                  "X..X...."
                  "..X.X.X."
                  ".X..X.X."
                  "X...XXX."
                  "......X."
                  "........")},
    {173, picture("..XX...."  // inverted exclamation mark
                  "........"
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "........")},
    {174, picture("........"  // left guillemet
                  "..XX.XX."
                  ".XX.XX.."
                  "XX.XX..."
                  ".XX.XX.."
                  "..XX.XX."
                  "........"
                  "........")},
    {175, picture("........"  // right guillemet
                  "XX.XX..."
                  ".XX.XX.."
                  "..XX.XX."
                  ".XX.XX.."
                  "XX.XX..."
                  "........"
                  "........")},
    {176, picture("X...X..."  // light shade
                  "..X...X."
                  "X...X..."
                  "..X...X."
                  "X...X..."
                  "..X...X."
                  "X...X..."
                  "..X...X.")},
    {177, picture("X.X.X.X."  // medium shade
                  ".X.X.X.X"
                  "X.X.X.X."
                  ".X.X.X.X"
                  "X.X.X.X."
                  ".X.X.X.X"
                  "X.X.X.X."
                  ".X.X.X.X")},
    {178, picture(".XXX.XXX"  // dark shade
                  "XX.XXX.X"
                  ".XXX.XXX"
                  "XX.XXX.X"
                  ".XXX.XXX"
                  "XX.XXX.X"
                  ".XXX.XXX"
                  "XX.XXX.X")},
    // Line characters: a single line runs along column 3 or row 3, a double
    // line along columns 2 and 4 or rows 2 and 4, so neighbours join.
    {179, picture("...X...."
                  "...X...."
                  "...X...."
                  "...X...."
                  "...X...."
                  "...X...."
                  "...X...."
                  "...X....")},
    {180, picture("...X...."
                  "...X...."
                  "...X...."
                  "XXXX...."
                  "...X...."
                  "...X...."
                  "...X...."
                  "...X....")},
    {181, picture("...X...."
                  "...X...."
                  "XXXX...."
                  "...X...."
                  "XXXX...."
                  "...X...."
                  "...X...."
                  "...X....")},
    {182, picture("..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "XXX.X..."
                  "..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "..X.X...")},
    {183, picture("........"
                  "........"
                  "........"
                  "XXXXX..."
                  "..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "..X.X...")},
    {184, picture("........"
                  "........"
                  "XXXX...."
                  "...X...."
                  "XXXX...."
                  "...X...."
                  "...X...."
                  "...X....")},
    {185, picture("..X.X..."
                  "..X.X..."
                  "XXX.X..."
                  "....X..."
                  "XXX.X..."
                  "..X.X..."
                  "..X.X..."
                  "..X.X...")},
    {186, picture("..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "..X.X...")},
    {187, picture("........"
                  "........"
                  "XXXXX..."
                  "....X..."
                  "XXX.X..."
                  "..X.X..."
                  "..X.X..."
                  "..X.X...")},
    {188, picture("..X.X..."
                  "..X.X..."
                  "XXX.X..."
                  "....X..."
                  "XXXXX..."
                  "........"
                  "........"
                  "........")},
    {189, picture("..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "XXXXX..."
                  "........"
                  "........"
                  "........"
                  "........")},
    {190, picture("...X...."
                  "...X...."
                  "XXXX...."
                  "...X...."
                  "XXXX...."
                  "........"
                  "........"
                  "........")},
    {191, picture("........"
                  "........"
                  "........"
                  "XXXX...."
                  "...X...."
                  "...X...."
                  "...X...."
                  "...X....")},
    {192, picture("...X...."
                  "...X...."
                  "...X...."
                  "...XXXXX"
                  "........"
                  "........"
                  "........"
                  "........")},
    {193, picture("...X...."
                  "...X...."
                  "...X...."
                  "XXXXXXXX"
                  "........"
                  "........"
                  "........"
                  "........")},
    {194, picture("........"
                  "........"
                  "........"
                  "XXXXXXXX"
                  "...X...."
                  "...X...."
                  "...X...."
                  "...X....")},
    {195, picture("...X...."
                  "...X...."
                  "...X...."
                  "...XXXXX"
                  "...X...."
                  "...X...."
                  "...X...."
                  "...X....")},
    {196, picture("........"
                  "........"
                  "........"
                  "XXXXXXXX"
                  "........"
                  "........"
                  "........"
                  "........")},
    {197, picture("...X...."
                  "...X...."
                  "...X...."
                  "XXXXXXXX"
                  "...X...."
                  "...X...."
                  "...X...."
                  "...X....")},
    {198, picture("...X...."
                  "...X...."
                  "...XXXXX"
                  "...X...."
                  "...XXXXX"
                  "...X...."
                  "...X...."
                  "...X....")},
    {199, picture("..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "..X.XXXX"
                  "..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "..X.X...")},
    {200, picture("..X.X..."
                  "..X.X..."
                  "..X.XXXX"
                  "..X....."
                  "..XXXXXX"
                  "........"
                  "........"
                  "........")},
    {201, picture("........"
                  "........"
                  "..XXXXXX"
                  "..X....."
                  "..X.XXXX"
                  "..X.X..."
                  "..X.X..."
                  "..X.X...")},
    {202, picture("..X.X..."
                  "..X.X..."
                  "XXX.XXXX"
                  "........"
                  "XXXXXXXX"
                  "........"
                  "........"
                  "........")},
    {203, picture("........"
                  "........"
                  "XXXXXXXX"
                  "........"
                  "XXX.XXXX"
                  "..X.X..."
                  "..X.X..."
                  "..X.X...")},
    {204, picture("..X.X..."
                  "..X.X..."
                  "..X.XXXX"
                  "..X....."
                  "..X.XXXX"
                  "..X.X..."
                  "..X.X..."
                  "..X.X...")},
    {205, picture("........"
                  "........"
                  "XXXXXXXX"
                  "........"
                  "XXXXXXXX"
                  "........"
                  "........"
                  "........")},
    {206, picture("..X.X..."
                  "..X.X..."
                  "XXX.XXXX"
                  "........"
                  "XXX.XXXX"
                  "..X.X..."
                  "..X.X..."
                  "..X.X...")},
    {207, picture("...X...."
                  "...X...."
                  "XXXXXXXX"
                  "........"
                  "XXXXXXXX"
                  "........"
                  "........"
                  "........")},
    {208, picture("..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "XXXXXXXX"
                  "........"
                  "........"
                  "........"
                  "........")},
    {209, picture("........"
                  "........"
                  "XXXXXXXX"
                  "........"
                  "XXXXXXXX"
                  "...X...."
                  "...X...."
                  "...X....")},
    {210, picture("........"
                  "........"
                  "........"
                  "XXXXXXXX"
                  "..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "..X.X...")},
    {211, picture("..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "..XXXXXX"
                  "........"
                  "........"
                  "........"
                  "........")},
    {212, picture("...X...."
                  "...X...."
                  "...XXXXX"
                  "...X...."
                  "...XXXXX"
                  "........"
                  "........"
                  "........")},
    {213, picture("........"
                  "........"
                  "...XXXXX"
                  "...X...."
                  "...XXXXX"
                  "...X...."
                  "...X...."
                  "...X....")},
    {214, picture("........"
                  "........"
                  "........"
                  "..XXXXXX"
                  "..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "..X.X...")},
    {215, picture("..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "XXXXXXXX"
                  "..X.X..."
                  "..X.X..."
                  "..X.X..."
                  "..X.X...")},
    {216, picture("...X...."
                  "...X...."
                  "XXXXXXXX"
                  "...X...."
                  "XXXXXXXX"
                  "...X...."
                  "...X...."
                  "...X....")},
    {217, picture("...X...."
                  "...X...."
                  "...X...."
                  "XXXX...."
                  "........"
                  "........"
                  "........"
                  "........")},
    {218, picture("........"
                  "........"
                  "........"
                  "...XXXXX"
                  "...X...."
                  "...X...."
                  "...X...."
                  "...X....")},
    {219, picture("XXXXXXXX"  // full block
                  "XXXXXXXX"
                  "XXXXXXXX"
                  "XXXXXXXX"
                  "XXXXXXXX"
                  "XXXXXXXX"
                  "XXXXXXXX"
                  "XXXXXXXX")},
    {220, picture("........"  // lower half block
                  "........"
                  "........"
                  "........"
                  "XXXXXXXX"
                  "XXXXXXXX"
                  "XXXXXXXX"
                  "XXXXXXXX")},
    {221, picture("XXXX...."  // left half block
                  "XXXX...."
                  "XXXX...."
                  "XXXX...."
                  "XXXX...."
                  "XXXX...."
                  "XXXX...."
                  "XXXX....")},
    {222, picture("....XXXX"  // right half block
                  "....XXXX"
                  "....XXXX"
                  "....XXXX"
                  "....XXXX"
                  "....XXXX"
                  "....XXXX"
                  "....XXXX")},
    {223, picture("XXXXXXXX"  // upper half block
                  "XXXXXXXX"
                  "XXXXXXXX"
                  "XXXXXXXX"
                  "........"
                  "........"
                  "........"
                  "........")},
    {224, picture("........"  // alpha
                  "........"
                  ".XXX.XX."
                  "XX.XXX.."
                  "XX..XX.."
                  "XX.XXX.."
                  ".XXX.XX."
                  "........")},
    {225, picture(".XXXX..."  // sharp s
                  "XX..XX.."
                  "XX.XX..."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX.XX..."
                  "........")},
    {226, picture("XXXXXX.."  // capital gamma
                  "XX..XX.."
                  "XX......"
                  "XX......"
                  "XX......"
                  "XX......"
                  "XX......"
                  "........")},
    {227, picture("........"  // pi
                  "........"
                  "XXXXXXX."
                  ".XX.XX.."
                  ".XX.XX.."
                  ".XX.XX.."
                  ".XX.XX.."
                  "........")},
    {228, picture("XXXXXX.."  // capital sigma
                  "XX..XX.."
                  ".XX....."
                  "..XX...."
                  ".XX....."
                  "XX..XX.."
                  "XXXXXX.."
                  "........")},
    {229, picture("........"  // sigma
                  "........"
                  ".XXXXXX."
                  "XX.XX..."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "........")},
    {230, picture("........"  // micro
                  "........"
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XXXXX.X."
                  "XX......"
                  "XX......")},
    {231, picture("........"  // tau
                  "........"
                  "XXXXXX.."
                  "..XX...."
                  "..XX...."
                  "..XX.X.."
                  "...XX..."
                  "........")},
    {232, picture("...X...."  // capital phi
                  ".XXXXX.."
                  "XX.X.XX."
                  "XX.X.XX."
                  "XX.X.XX."
                  ".XXXXX.."
                  "...X...."
                  "........")},
    {233, picture(".XXXX..."  // capital theta
                  "XX..XX.."
                  "XX..XX.."
                  "XXXXXX.."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "........")},
    {234, picture(".XXXXX.."  // capital omega
                  "XX...XX."
                  "XX...XX."
                  "XX...XX."
                  ".XX.XX.."
                  ".XX.XX.."
                  "XXX.XXX."
                  "........")},
    {235, picture("..XXX..."  // delta
                  ".XX....."
                  "..XX...."
                  ".XXXXX.."
                  "XX..XX.."
                  "XX..XX.."
                  ".XXXX..."
                  "........")},
    {236, picture("........"  // infinity
                  "........"
                  ".XX.XX.."
                  "XX.X.XX."
                  "XX.X.XX."
                  ".XX.XX.."
                  "........"
                  "........")},
    {237, picture("........"  // phi
                  "...X...."
                  ".XXXXX.."
                  "XX.X.XX."
                  "XX.X.XX."
                  ".XXXXX.."
                  "...X...."
                  "...X....")},
    {238, picture("........"  // epsilon
                  "........"
                  ".XXXX..."
                  "XX......"
                  "XXXXX..."
                  "XX......"
                  ".XXXX..."
                  "........")},
    {239, picture("........"  // intersection
                  ".XXXX..."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "XX..XX.."
                  "........")},
    {240, picture("........"  // identical to
                  "XXXXXX.."
                  "........"
                  "XXXXXX.."
                  "........"
                  "XXXXXX.."
                  "........"
                  "........")},
    {241, picture("..XX...."  // plus-minus
                  "..XX...."
                  "XXXXXX.."
                  "..XX...."
                  "..XX...."
                  "........"
                  "XXXXXX.."
                  "........")},
    {242, picture(".XX....."  // greater than or equal
                  "..XX...."
                  "...XX..."
                  "..XX...."
                  ".XX....."
                  "........"
                  "XXXXXX.."
                  "........")},
    {243, picture("...XX..."  // less than or equal
                  "..XX...."
                  ".XX....."
                  "..XX...."
                  "...XX..."
                  "........"
                  "XXXXXX.."
                  "........")},
    {244, picture("....XX.."  // top half integral
                  "...XX..."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX....")},
    {245, picture("..XX...."  // bottom half integral
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  "..XX...."
                  ".XX....."
                  "XX......")},
    {246, picture("........"  // division
                  "..XX...."
                  "........"
                  "XXXXXX.."
                  "........"
                  "..XX...."
                  "........"
                  "........")},
    {247, picture("........"  // almost equal
                  ".XXX.XX."
                  "XX.XXX.."
                  "........"
                  ".XXX.XX."
                  "XX.XXX.."
                  "........"
                  "........")},
    {248, picture(".XXX...."  // degree
                  "XX.XX..."
                  ".XXX...."
                  "........"
                  "........"
                  "........"
                  "........"
                  "........")},
    {249, picture("........"  // bullet
                  "........"
                  "..XX...."
                  ".XXXX..."
                  "..XX...."
                  "........"
                  "........"
                  "........")},
    {250, picture("........"  // middle dot
                  "........"
                  "........"
                  "..XX...."
                  "..XX...."
                  "........"
                  "........"
                  "........")},
    {251, picture("...XXXX."  // square root
                  "...XX..."
                  "...XX..."
                  "...XX..."
                  "XX.XX..."
                  ".XXXX..."
                  "..XX...."
                  "........")},
    {252, picture("XXXX...."  // superscript n
                  "XX.XX..."
                  "XX.XX..."
                  "XX.XX..."
                  "........"
                  "........"
                  "........"
                  "........")},
    {253, picture("XXXX...."  // superscript two
                  "...XX..."
                  ".XXX...."
                  "XX......"
                  "XXXXX..."
                  "........"
                  "........"
                  "........")},
    {254, picture("........"  // black square
                  "........"
                  ".XXXX..."
                  ".XXXX..."
                  ".XXXX..."
                  ".XXXX..."
                  "........"
                  "........")},
};

// Turns the two lists of entries into one table in which the position is the character code.
// Finding a glyph is then a single index operation with no search. The lists cover 32 to 127 and
// 128 to 254. To add or change a character, edit its entry in a list; nothing in this function has
// to follow. A code with no entry keeps its blank glyph and raises no error, so a forgotten entry
// shows as an empty cell, not as a failed build.
constexpr std::array<Glyph, 256> build_font() {
  // The zero start is what makes a code without an entry usable: its lookup gives eight rows of
  // 0x00, the same rows as the space character. Without the braces those slots would have no
  // defined value, and the table could not be a compile-time constant.
  std::array<Glyph, 256> font{};  // codes 0..31 and 255 stay blank
  // The entry's own code picks the slot, so the order of the list does not matter. For 'A' the
  // slot is 65. If a code were listed twice, the later entry would replace the earlier one without
  // a message, as this is a plain assignment.
  for (const Drawn& drawn : kAscii) font[drawn.code] = drawn.glyph;
  // Runs after the first list, so on a shared code this list would win. At present there is none:
  // the first list ends at 127 and this one starts at 128. The accented letters were already
  // joined with their marks when the list was initialised, so here they are copied like the
  // directly drawn glyphs.
  for (const Drawn& drawn : kCodePage) font[drawn.code] = drawn.glyph;
  return font;
}

// Being constexpr, the table is filled by the compiler: 256 glyphs of 8 bytes, 2048 bytes in all.
// It needs no set-up call and is ready even while other global objects are still being
// constructed. It lasts as long as the program, which is what allows glyph() to hand out
// references into it. The unnamed namespace hides it from other source files, so they reach it
// through that function.
constexpr std::array<Glyph, 256> kFont = build_font();

}  // namespace

// Gives access to the table entry itself, not a copy, and the reference stays valid until the
// program ends. No range check is needed, as a byte can only name one of the 256 slots. A negative
// char passed in is converted modulo 256, so -126 selects code 130. To read the pixel in column x
// of a row, shift that row right by 7 - x and keep the lowest bit: row 1 of 'A' is 0x78, so column
// 1 gives 0x78 >> 6 = 1, which is set, and column 0 gives 0.
const std::array<std::uint8_t, 8>& glyph(std::uint8_t code) { return kFont[code]; }

}  // namespace ornavel
