// The number rules: values of numeric texts, type marks, the 19-digit rule,
// and the conversions into integer and float fields.
#include "chart/number_rules.hpp"
#include "chart/decimal_scaling.hpp"
#include "chart/number_syntax.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "runctl/error.hpp"
#include "support/shown.hpp"

namespace ornavel {
namespace {

// A reference value: the double nearest to a plain decimal text.
double nearest(const char* text) { return std::strtod(text, nullptr); }

// Same value and same sign of zero.
bool same_double(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

// The error number `f` raises, 0 when it raises none.
template <class F>
ErrorNumber raised_by(F&& f) {
  // Only RaisedError is caught. Another exception type passes through and fails the calling test
  // by itself, so it cannot be mistaken for an error number.
  try {
    f();
  } catch (const RaisedError& e) {
    return e.number();
  }
  return 0;
}

// The value suites, the error suite and one of the window checks all go through this call, so they
// judge the same entry point.
double value_of(const std::string& text) { return value_of_number(as_bytes(text)); }

using testing::shown;

// The comparison includes the sign of zero, so an expected 0.0 demands positive zero, even for
// texts such as "-0" or "-1e-400".
struct ValueCase {
  std::string text;
  double expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as ValueCase. Without it, a failing case would be listed as the raw bytes of the
// struct.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << shown(c.text); }

class NumberValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(NumberValueTest, GivesTheExpectedDouble) {
  const ValueCase& c = GetParam();
  const double got = value_of(c.text);
  EXPECT_TRUE(same_double(got, c.expected)) << "got " << got << " (" << std::hexfloat << got << ")";
}

// With no digit to read, the result is 0 and not an error. This holds even where other parts of a
// number are present: "-.e5" has a sign, a point and an exponent, and "-%" has a type mark, yet
// neither raises.
INSTANTIATE_TEST_SUITE_P(NoNumber, NumberValueTest,
                         ::testing::Values(ValueCase{"", 0.0}, ValueCase{" \t\n", 0.0},
                                           ValueCase{"-", 0.0}, ValueCase{"+", 0.0},
                                           ValueCase{"--5", 0.0}, ValueCase{"abc", 0.0},
                                           ValueCase{"n/a", 0.0}, ValueCase{"\"12\"", 0.0},
                                           ValueCase{".", 0.0}, ValueCase{"-.e5", 0.0},
                                           ValueCase{"E5", 0.0}, ValueCase{"%", 0.0},
                                           ValueCase{"-%", 0.0}));

// Blanks inside a decimal number are skipped, line ends included, so "  - 1 2 . 5" is -12.5 and
// "1E 0 2" has the exponent 02 and gives 100. Reading stops at the first byte that cannot continue
// the number: "0x10" is 0 and "1.2.3" is 1.2. An exponent without digits counts as zero, so "12e+"
// is 12. A zero mantissa stays 0 whatever its exponent, so "0e999999" does not overflow.
INSTANTIATE_TEST_SUITE_P(
    Decimal, NumberValueTest,
    ::testing::Values(ValueCase{"1.5e3", 1500.0}, ValueCase{"1 000", 1000.0},
                      ValueCase{"  - 1 2 . 5", -12.5}, ValueCase{"\t\n 7", 7.0},
                      ValueCase{"1\t2", 12.0}, ValueCase{"1\r\n2", 12.0}, ValueCase{"\r12", 12.0},
                      ValueCase{"12abc", 12.0}, ValueCase{"12E", 12.0}, ValueCase{"12e+", 12.0},
                      ValueCase{"1-2", 1.0}, ValueCase{"1+2", 1.0}, ValueCase{"1.2.3", 1.2},
                      ValueCase{".5", 0.5}, ValueCase{"5.", 5.0}, ValueCase{"+3", 3.0},
                      ValueCase{"1d3", 1000.0}, ValueCase{"1D-3", 0.001}, ValueCase{"2 e - 2", 0.02},
                      ValueCase{"1E 0 2", 100.0}, ValueCase{"0x10", 0.0}, ValueCase{"-0", 0.0},
                      ValueCase{"-0.0", 0.0}, ValueCase{"-000", 0.0}, ValueCase{"0e999999", 0.0},
                      ValueCase{"0.1", 0.1}, ValueCase{"-2.5", -2.5}, ValueCase{"1e-50", 1e-50},
                      ValueCase{"12 34", 1234.0}));

// Too small a value becomes 0 silently, while too large a one raises an error in the Overflow
// suite below. The smallest double is about 4.94e-324. 2e-324 is less than half of that and gives
// 0. The twenty-digit exponent does not fit in 64 bits, so it must not wrap round into a plausible
// power. 9007199254740993 is 2^53 + 1, a tie that goes to the even 2^53.
INSTANTIATE_TEST_SUITE_P(
    Range, NumberValueTest,
    ::testing::Values(ValueCase{"1.7976931348623157e308", DBL_MAX},
                      // Just below the halfway point to 2^1024 still rounds to the largest double.
                      ValueCase{"1.797693134862315807e308", DBL_MAX},
                      ValueCase{"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
                      ValueCase{"2.2250738585072011e-308", nearest("2.2250738585072011e-308")},
                      ValueCase{"1e-400", 0.0}, ValueCase{"-1e-400", 0.0},
                      ValueCase{"2e-324", 0.0}, ValueCase{"1e-99999999999999999999", 0.0},
                      ValueCase{"1e22", 1e22}, ValueCase{"1e23", 1e23},
                      ValueCase{"9007199254740993", 9007199254740992.0},
                      ValueCase{"123456789012345678e-30", nearest("123456789012345678e-30")},
                      // 16 and 17 digits with a point: a mantissa beyond 2^53
                      // rounded first and then divided would be one unit off.
                      ValueCase{"955430966832521.1", nearest("955430966832521.1")},
                      ValueCase{"821.72843949926903", nearest("821.72843949926903")}));

// Only the first 19 significant digits count; later ones still move the point.
INSTANTIATE_TEST_SUITE_P(
    NineteenDigits, NumberValueTest,
    ::testing::Values(
        // 2^62 + 512 lies halfway between two doubles. Its ignored fraction
        // digits must not push it up: ties to even gives 2^62.
        ValueCase{"4611686018427388416.0001", 4611686018427387904.0},
        ValueCase{"4611686018427388416999", nearest("4611686018427388416e3")},
        ValueCase{"4611686018427388417", 4611686018427388928.0},
        // Leading zeros are not significant.
        ValueCase{"0.00000000000000000000046116860184273884169", nearest("4611686018427388416e-40")},
        ValueCase{"0000000000000000000000000000001.5", 1.5},
        ValueCase{"1234567890123456789012345", nearest("1234567890123456789e6")},
        ValueCase{"-1234567890123456789012345.678", -nearest("1234567890123456789e6")},
        ValueCase{"1.000000000000000000999", 1.0},
        ValueCase{"9999999999999999999999999e-6", nearest("9999999999999999999")}));

// Up to FFFF the digits are read as a signed 16-bit number, and beyond that as a signed 32-bit
// one: &H8000 is 32768 - 65536 = -32768, but &H10000 is 65536. The value decides, not the count of
// digits, so leading zeros change nothing. Octal works alike: &177777 is 65535 and gives -1.
// Unlike in decimal numbers, a blank after the & or among the digits ends the number, and a sign
// in front leaves no number at all.
INSTANTIATE_TEST_SUITE_P(
    HexAndOctal, NumberValueTest,
    ::testing::Values(ValueCase{"&H1F", 31.0}, ValueCase{"&h1f", 31.0}, ValueCase{"&HFFFF", -1.0},
                      ValueCase{"&H8000", -32768.0}, ValueCase{"&H7FFF", 32767.0},
                      ValueCase{"&H10000", 65536.0}, ValueCase{"&HFFFFFFFF", -1.0},
                      ValueCase{"&H80000000", -2147483648.0}, ValueCase{"&H00000000000001", 1.0},
                      ValueCase{"&O17", 15.0}, ValueCase{"&o17", 15.0}, ValueCase{"&17", 15.0},
                      ValueCase{"&177777", -1.0}, ValueCase{"&18", 1.0}, ValueCase{"&8", 0.0},
                      ValueCase{"&H", 0.0}, ValueCase{"&HG1", 0.0}, ValueCase{"& H1F", 0.0},
                      ValueCase{"&H1 F", 1.0}, ValueCase{"\t&H1F", 31.0}, ValueCase{"-&H1F", 0.0}));

// Type marks that suit the number change nothing.
INSTANTIATE_TEST_SUITE_P(
    AcceptedMarks, NumberValueTest,
    ::testing::Values(ValueCase{"1.5!", 1.5}, ValueCase{"1e300#", 1e300}, ValueCase{"12%", 12.0},
                      ValueCase{"12 %", 12.0}, ValueCase{"32767%", 32767.0},
                      ValueCase{"-32768%", -32768.0}, ValueCase{"-0%", 0.0},
                      ValueCase{"00000000000000000000032767%", 32767.0},
                      ValueCase{"2147483647&", 2147483647.0}, ValueCase{"-2147483648&", -2147483648.0},
                      ValueCase{"1.234@", 1.234}, ValueCase{"1.2345@", 1.2345}, ValueCase{"0.0001@", 0.0001}, ValueCase{"5@", 5.0},
                      ValueCase{"922337203685477.5807@", 922337203685477.5807},
                      ValueCase{"-922337203685477.5808@", -922337203685477.5808},
                      ValueCase{"&HFFFF%", -1.0}, ValueCase{"&H7FFFFFFF&", 2147483647.0},
                      ValueCase{"&HFFFFFFFF@", -1.0}, ValueCase{"&H10#", 16.0},
                      ValueCase{"12x%", 12.0}, ValueCase{"&H1F %", 31.0}));

struct ErrorCase {
  std::string text;
  ErrorNumber error;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << shown(c.text); }

// A TEST_P body runs for every suite of its fixture, so the error cases need a class of their own.
// On NumberValueTest they would also be run through the value comparison.
class NumberErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// The value itself is dropped. A text that is accepted makes raised_by return 0, which then shows
// up as the actual error number.
TEST_P(NumberErrorTest, RaisesTheExpectedError) {
  EXPECT_EQ(raised_by([&] { value_of(GetParam().text); }), GetParam().error);
}

// The % and @ marks judge the written form as well as the value. "1.0%" is refused although 1.0 is
// whole, and "1.23400@" because it has five decimals, even if the last two are zeros. "1E%" is
// refused for its exponent letter alone. For hex digits & takes 7FFFFFFF but not 80000000, which
// without a mark would be read as -2147483648.
INSTANTIATE_TEST_SUITE_P(
    RejectedMarks, NumberErrorTest,
    ::testing::Values(ErrorCase{"32768%", err::kTypeMismatch}, ErrorCase{"-32769%", err::kTypeMismatch},
                      ErrorCase{"1.0%", err::kTypeMismatch}, ErrorCase{"1.%", err::kTypeMismatch},
                      ErrorCase{"1e2%", err::kTypeMismatch}, ErrorCase{"1E%", err::kTypeMismatch},
                      ErrorCase{"12345678901234567890%", err::kTypeMismatch},
                      ErrorCase{"2147483648&", err::kTypeMismatch},
                      ErrorCase{"-2147483649&", err::kTypeMismatch},
                      ErrorCase{"1.5&", err::kTypeMismatch}, ErrorCase{"1.23456@", err::kTypeMismatch},
                      ErrorCase{"1.23400@", err::kTypeMismatch}, ErrorCase{"1e2@", err::kTypeMismatch},
                      ErrorCase{"922337203685477.5808@", err::kTypeMismatch},
                      ErrorCase{"-922337203685477.5809@", err::kTypeMismatch},
                      ErrorCase{"12345678901234567890@", err::kTypeMismatch},
                      ErrorCase{"&H10000%", err::kTypeMismatch},
                      ErrorCase{"&H80000000&", err::kTypeMismatch},
                      ErrorCase{"&HFFFFFFFF&", err::kTypeMismatch},
                      // The mark is judged before the magnitude.
                      ErrorCase{"1e400%", err::kTypeMismatch},
                      ErrorCase{"&H100000000%", err::kTypeMismatch}));

// 1.797693134862315808e308 lies just past the halfway point to 2^1024, while the same text ending
// in 807 still rounds to DBL_MAX in the Range suite. The 22 octal sevens need 66 bits, so the
// overflow must be noticed before a 64-bit accumulator wraps.
INSTANTIATE_TEST_SUITE_P(
    Overflow, NumberErrorTest,
    ::testing::Values(ErrorCase{"1e309", err::kOverflow},
                      ErrorCase{"-1e309", err::kOverflow},
                      ErrorCase{"1.797693134862315808e308", err::kOverflow},
                      ErrorCase{"1234567890123456789012345e300", err::kOverflow},
                      ErrorCase{"1e99999999999999999999", err::kOverflow},
                      ErrorCase{"1e400#", err::kOverflow},
                      ErrorCase{"&H100000000", err::kOverflow},
                      ErrorCase{"&7777777777777777777777", err::kOverflow}));

TEST(NumberWindows, ANumericFieldIsJudgedOnItsFirst255BytesAfterBlanks) {
  // These three bytes must not use up the window. If they did, the window would end among the
  // zeros in the two checks below and both would give 0.
  const std::string blanks = "\t\n\t";
  // 254 zeros then "12": the 2 is the 256th byte and is not looked at.
  EXPECT_EQ(value_of_numeric_field(as_bytes(blanks + std::string(254, '0') + "12")), 1.0);
  // With one zero fewer, the 2 is the 255th byte and the last one looked at.
  EXPECT_EQ(value_of_numeric_field(as_bytes(blanks + std::string(253, '0') + "12")), 12.0);
  // A mark beyond the window is not seen.
  EXPECT_EQ(value_of_numeric_field(as_bytes(std::string(255, '1') + "%")), value_of(std::string(255, '1')));
  // Here the mark is the 255th byte and is seen, and a number of 254 ones is far beyond the 16
  // bits that % allows.
  EXPECT_EQ(raised_by([&] { value_of_numeric_field(as_bytes(std::string(254, '1') + "%")); }),
            err::kTypeMismatch);
  // 300 ones: the value has 255 digits, not 300.
  EXPECT_EQ(value_of_numeric_field(as_bytes(std::string(300, '1'))), nearest("1111111111111111111e236"));
}

TEST(NumberWindows, ATextIsJudgedOnItsFirst128BytesAfterBlanks) {
  // If these five bytes counted, the 5 in the second check below would be byte 133 and that result
  // would be 0.
  const std::string blanks = "  \t\n ";
  EXPECT_EQ(value_of_duration_text(blanks + std::string(128, '0') + "5"), 0.0);
  // The 5 is byte 128 here, the last in the window. One more zero, as in the check above, pushes
  // it out.
  EXPECT_EQ(value_of_duration_text(blanks + std::string(127, '0') + "5"), 5.0);
  // The exponent beyond the window is lost: 1e127 instead of 1e7.
  EXPECT_EQ(value_of_duration_text("1" + std::string(127, '0') + "e-120"), 1e127);
  // Inner blanks do count towards the window.
  EXPECT_EQ(value_of_duration_text("-" + std::string(127, ' ') + "5"), 0.0);
  // The sign and the 100 blanks take 101 bytes, so the 5 is byte 102 and still inside.
  EXPECT_EQ(value_of_duration_text("-" + std::string(100, ' ') + "5"), -5.0);
}

// Where the number ends: the bytes after it (and after its blanks and type
// mark) are the ones the rules ignore, which a table check points out.
TEST(NumberEnd, IsRightAfterTheNumberItsBlanksAndItsMark) {
  struct Case {
    std::string text;
    WrittenNumber::Form form;
    // Counted from the start of the text, leading blanks included, so "  12" ends at 4. Without a
    // number it is 0, even where blanks and a sign were read, as in "  -".
    std::size_t end;
  };
  using Form = WrittenNumber::Form;
  // Blanks after a decimal number belong to it, so "12 \t" ends at 4, but blanks after a type mark
  // do not: "1! " ends at 2. Blanks after hex digits stay outside as well. An unfinished exponent
  // is taken in, so "12e+" ends at 4. "&H" has the hex form and ends at 2 although no digit
  // follows.
  const Case cases[] = {
      {"", Form::kNone, 0},          {"abc", Form::kNone, 0},       {"  -", Form::kNone, 0},
      {"\"190\"", Form::kNone, 0},   {"12", Form::kDecimal, 2},     {"  12", Form::kDecimal, 4},
      {"12abc", Form::kDecimal, 2},  {"4.46x3e9", Form::kDecimal, 4}, {"1 000", Form::kDecimal, 5},
      {"1.5e3", Form::kDecimal, 5},  {"12E", Form::kDecimal, 3},    {"12e+", Form::kDecimal, 4},
      {"1.2.3", Form::kDecimal, 3},  {"12-3", Form::kDecimal, 2},   {"12 \t", Form::kDecimal, 4},
      {"7%", Form::kDecimal, 2},     {"0#x", Form::kDecimal, 2},    {"1! ", Form::kDecimal, 2},
      {"12 e 3 !", Form::kDecimal, 8}, {"&H1F", Form::kHexOrOctal, 4}, {"&H1Fz", Form::kHexOrOctal, 4},
      {"&o17%x", Form::kHexOrOctal, 5}, {"&H", Form::kHexOrOctal, 2}, {"&H1F ", Form::kHexOrOctal, 4},
  };
  for (const Case& c : cases) {
    // Names the text in the message of either expectation below, which would otherwise show just a
    // form or an offset.
    SCOPED_TRACE(shown(c.text));
    const WrittenNumber number = parse_number(as_bytes(c.text));
    EXPECT_EQ(number.form, c.form);
    EXPECT_EQ(number.end, c.end);
  }
}

// The expected value is compared only when overflow is false.
struct IntegerCase {
  double value;
  int expected;  // or -1 with overflow
  bool overflow;
};

class IntegerFieldTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerFieldTest, RoundsHalvesToEvenWithinSixteenBits) {
  const IntegerCase& c = GetParam();
  if (c.overflow) {
    EXPECT_EQ(raised_by([&] { to_integer_field(c.value); }), err::kOverflow) << c.value;
  } else {
    EXPECT_EQ(to_integer_field(c.value), c.expected) << c.value;
  }
}

// Rounding comes before the range check. 32767.4 rounds to 32767 and fits, while 32767.5 is a tie
// that goes to the even 32768 and overflows. At the lower end -32768.5 goes to the even -32768 and
// fits, but -32768.6 becomes -32769. For 1e300 the range has to be checked before any conversion
// to an integer type, since C++ leaves such a conversion undefined.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerFieldTest,
    ::testing::Values(IntegerCase{2.5, 2, false}, IntegerCase{3.5, 4, false}, IntegerCase{-2.5, -2, false},
                      IntegerCase{-3.5, -4, false}, IntegerCase{0.5, 0, false}, IntegerCase{1.5, 2, false},
                      IntegerCase{-0.5, 0, false}, IntegerCase{2.4999999, 2, false},
                      IntegerCase{2.5000001, 3, false}, IntegerCase{-0.0, 0, false},
                      IntegerCase{100.0, 100, false}, IntegerCase{32767.0, 32767, false},
                      IntegerCase{32767.4, 32767, false}, IntegerCase{-32768.0, -32768, false},
                      IntegerCase{-32768.5, -32768, false}, IntegerCase{32767.5, 0, true},
                      IntegerCase{32768.0, 0, true}, IntegerCase{-32768.6, 0, true},
                      IntegerCase{-32769.0, 0, true}, IntegerCase{40000.0, 0, true},
                      IntegerCase{1e300, 0, true}, IntegerCase{-1e300, 0, true}));

TEST(FloatField, RoundsToTheNearestFloatTiesToEven) {
  EXPECT_EQ(to_float_field(1.5), 1.5f);
  // Floats just above 1 are 2^-23 apart, so 2^-24 is exactly half a step.
  EXPECT_EQ(to_float_field(1.0 + std::ldexp(1.0, -24)), 1.0f);                    // tie, even below
  // Three half steps lie midway between 1 + 2^-23, whose last bit is odd, and 1 + 2^-22, whose
  // last bit is even.
  EXPECT_EQ(to_float_field(1.0 + 3 * std::ldexp(1.0, -24)), 1.0f + std::ldexp(1.0f, -22));  // tie, even above
  EXPECT_EQ(to_float_field(0.1), 0.1f);
  // The smallest float is about 1.4e-45. 1e-45 is more than half of it, so it rounds away from
  // zero and keeps its sign.
  EXPECT_EQ(to_float_field(-1e-45), -std::numeric_limits<float>::denorm_min());
}

TEST(FloatField, OverflowsOnlyWhereTheNearestFloatIsInfinite) {
  EXPECT_EQ(to_float_field(static_cast<double>(FLT_MAX)), FLT_MAX);
  // 0x1.ffffffp127 is the midpoint between FLT_MAX and 2^128. One double nearer to zero still
  // rounds to FLT_MAX, while the midpoint itself, tested below, ties to even towards 2^128 and so
  // overflows.
  EXPECT_EQ(to_float_field(std::nextafter(0x1.ffffffp127, 0.0)), FLT_MAX);
  EXPECT_EQ(to_float_field(-std::nextafter(0x1.ffffffp127, 0.0)), -FLT_MAX);
  for (double v : {0x1.ffffffp127, -0x1.ffffffp127, 1e39, -1e39, DBL_MAX}) {
    EXPECT_EQ(raised_by([&] { to_float_field(v); }), err::kOverflow) << v;
  }
}

TEST(FloatField, TooSmallBecomesPositiveZeroWithoutError) {
  for (double v : {1e-50, -1e-50, -0.0, std::numeric_limits<double>::denorm_min()}) {
    const float f = to_float_field(v);
    EXPECT_EQ(f, 0.0f) << v;
    // The equality above also holds for -0.0, so the sign needs a check of its own.
    EXPECT_FALSE(std::signbit(f)) << v;
  }
}

// The scaling against the C library's correctly rounded conversion: numbers
// that each of its ways takes, the midpoints that the extended way must hand
// on (a second rounding would move them), and random digits and powers.
double strtod_of(std::uint64_t digits, std::int64_t power) {
  // The text has no decimal point, so the locale's point character cannot affect how strtod reads
  // it.
  const std::string text = std::to_string(digits) + "e" + std::to_string(power);
  return std::strtod(text.c_str(), nullptr);
}

TEST(DecimalScaling, GivesTheCorrectlyRoundedDouble) {
  struct Case {
    std::uint64_t digits;
    std::int64_t power;
  };
  // 10^22 is the largest power of ten a double holds exactly, so 2^53 with a power of 22 or -22
  // needs one rounding. 10^27 is the largest whose odd part, 5^27, fits in 64 bits, and
  // 18446744073709551615 is the largest 64-bit digit value. 24703282292062328e-340 is just over
  // half the smallest double and must round up to it, not down to zero.
  const Case cases[] = {
      {1, 0}, {12345, -3}, {9007199254740992, 22}, {9007199254740992, -22},  // exact operands
      {9007199254740993, 0},                 // 2^53 + 1: a midpoint, ties to even below
      {9007199254740995, 0},                 // 2^53 + 3: a midpoint, ties to even above
      {4611686018427388416, 0},              // 2^62 + 512: a midpoint
      {4611686018427388417, 0},              // just above it
      {8455405424141633, 29},                // rounded to a midpoint in 64 bits, though above it
      {18446744073709551615u, 27}, {18446744073709551615u, -27},  // the extended way's edges
      {1, 28}, {1, 40}, {1234567890123456789, 30}, {1, -28},      // beyond it
      {1, 308}, {17976931348623157, 292}, {24703282292062328, -340},  // near the ends of the doubles
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same_double(scale_decimal(c.digits, c.power), strtod_of(c.digits, c.power)))
        << c.digits << "e" << c.power;
  }
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937_64 random(12);
  for (int i = 0; i < 20000; ++i) {
    // The random shift of 0 to 63 bits spreads the digits over short and long numbers. Unshifted
    // 64-bit draws would nearly all have 19 or 20 digits.
    const std::uint64_t digits = random() >> (random() % 64);
    // The remainder is unsigned, so it is cast before 40 is taken off; otherwise results below 40
    // would wrap. The powers run from -40 to 39, past the extended way's edges at -27 and 27.
    const std::int64_t power = static_cast<std::int64_t>(random() % 80) - 40;
    if (digits == 0) continue;
    // ASSERT ends the test at the first mismatch, where EXPECT could print thousands.
    ASSERT_TRUE(same_double(scale_decimal(digits, power), strtod_of(digits, power))) << digits << "e" << power;
  }
}

TEST(DecimalScaling, LimitsThePowerAndGivesInfinityOrZeroBeyondTheDoubles) {
  // Zero digits must win over the huge power.
  EXPECT_EQ(scale_decimal(0, 400), 0.0);
  // Infinity is an ordinary result at this level. The same 1e309 given as text raises
  // err::kOverflow in the Overflow suite.
  EXPECT_EQ(scale_decimal(1, 309), HUGE_VAL);
  EXPECT_EQ(scale_decimal(17976931348623159, 292), HUGE_VAL);
  EXPECT_EQ(scale_decimal(1, 1'000'000), HUGE_VAL);
  EXPECT_TRUE(same_double(scale_decimal(1, -400), 0.0));
  EXPECT_TRUE(same_double(scale_decimal(1, -1'000'000), 0.0));
  // Limited to -346: 19 digits there are still a subnormal, not zero.
  EXPECT_EQ(scale_decimal(9999999999999999999u, -1000), strtod_of(9999999999999999999u, -346));
}

}  // namespace
}  // namespace ornavel
