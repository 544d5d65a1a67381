// The colour rule: unit table, folding, the arithmetic of its steps and what
// a failing step leaves to the next one.
#include "chart/colour_rule.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "chart/extended_math.hpp"
#include "runctl/error.hpp"
#include "runctl/trap.hpp"

#if defined(__SIZEOF_FLOAT128__) && __has_include(<quadmath.h>)
#define ORNAVEL_HAVE_QUADMATH 1
#include <quadmath.h>
#endif

namespace ornavel {
namespace {

constexpr StepId kWhere{0, 14, 5};
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kFloatMax = std::numeric_limits<float>::max();

UnitCode unit(std::string_view two) {
  return {static_cast<std::uint8_t>(two.at(0)), static_cast<std::uint8_t>(two.at(1))};
}

std::string show(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

std::string show(std::string_view code) {
  std::string text = "\"";
  for (unsigned char c : code) {
    if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  return text + "\"";
}

std::string describe(float duration, std::string_view code) { return show(duration) + " " + show(code); }

// As the plot loop runs it: code folded, next-step trap armed.
float colour_of(float duration, std::string_view code, RunControl& control) {
  return colour_rule(duration, fold_unit_code(unit(code)), ln10_constant(), control, kWhere);
}

float colour_of(float duration, std::string_view code) {
  RunControl control;
  control.arm(TrapState::kNextStep);
  return colour_of(duration, code, control);
}

TEST(FoldUnitCode, LowersOnlyTheLettersAToZ) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"MS", "ms"}, {"Ms", "ms"}, {"mS", "ms"}, {"S ", "s "}, {"AZ", "az"}, {"st", "st"},
      // Neighbours of the letter range, digits, space and high bytes stay.
      {"@[", "@["}, {"`{", "`{"}, {"09", "09"}, {"  ", "  "},
      {"\xC1\xDA", "\xC1\xDA"}, {"\xB5S", "\xB5s"}, {std::string_view("\0\x7F", 2), std::string_view("\0\x7F", 2)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fold_unit_code(unit(c.in)), unit(c.out)) << show(c.in);
  }
}

// Which codes are times, the two markers, or outside the unit table; the
// kinds agree with the colours the rule gives.
TEST(UnitKind, TellsTimesMarkersAndCodesOutsideTheTable) {
  struct Case {
    std::string_view code;
    UnitKind kind;
  };
  const Case cases[] = {
      {"st", UnitKind::kStable}, {"un", UnitKind::kUnknown}, {"ys", UnitKind::kTime}, {"s ", UnitKind::kTime},
      {"mi", UnitKind::kTime},   {"m ", UnitKind::kTime},    {"a ", UnitKind::kTime}, {"y ", UnitKind::kTime},
      {"se", UnitKind::kNotInTable}, {"  ", UnitKind::kNotInTable}, {"s.", UnitKind::kNotInTable},
      {"ST", UnitKind::kNotInTable},  // unfolded: the rule folds first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.code));
    const UnitCode code = unit(c.code);
    EXPECT_EQ(unit_kind(code), c.kind);
    const float colour = colour_of(1.0f, c.code);
    if (c.kind == UnitKind::kNotInTable && fold_unit_code(code) == code) {
      EXPECT_EQ(colour, 0.0f);
    } else if (c.kind == UnitKind::kStable) {
      EXPECT_EQ(colour, 63.0f);
    } else if (c.kind == UnitKind::kUnknown) {
      EXPECT_EQ(colour, 255.0f);
    }
  }
}

TEST(Ln10Constant, IsTheFloatNearestLn10) {
  EXPECT_EQ(ln10_constant(), 2.302585124969482421875f);
}

// Duration and unit field as read (before folding) to colour index, with the
// next-step trap armed as in the plot loop.
TEST(ColourRule, DurationAndUnitGiveTheColourIndex) {
  struct Case {
    float duration;
    std::string_view code;
    float colour;
  };
  const Case cases[] = {
      // One of each unit.
      {1, "s ", 15}, {1, "ms", 10}, {1, "us", 6}, {1, "ns", 1}, {1, "ps", 0},
      {1, "m ", 17}, {1, "mi", 17}, {1, "h ", 20}, {1, "d ", 22}, {1, "y ", 26}, {1, "a ", 26},
      // The same duration in every scaled unit lands in a different band, so a
      // factor taken from the wrong row shows.
      {1e15f, "ys", 1}, {1e15f, "zs", 6}, {1e15f, "as", 10}, {1e15f, "fs", 15},
      {1e15f, "ps", 19}, {1e15f, "ns", 24}, {1e15f, "us", 28}, {1e15f, "ms", 33},
      {1e15f, "m ", 40}, {1e15f, "h ", 42}, {1e15f, "d ", 44}, {1e15f, "y ", 48},
      // Worked examples across the scale.
      {10, "ms", 12}, {4.6415888f, "s ", 15}, {4.641589f, "s ", 16},
      {4.468e9f, "y ", 40}, {2.2e24f, "y ", 62}, {9.9e31f, "s ", 62}, {1e32f, "s ", 63},
      {4.7e-10f, "s ", 1}, {4.6e-10f, "s ", 0}, {kFloatMax, "s ", 63},
      // Subnormal seconds are valid and give very low logarithms.
      {1e-20f, "ys", 0}, {1e-45f, "s ", 0},
      // The band limits act on the logarithm rounded to a float.
      {0.009999997f, "s ", 12}, {0.009999996f, "s ", 11},
      {9.999989e31f, "s ", 63}, {9.999988e31f, "s ", 62},
      {4.641586e-10f, "s ", 1}, {4.641585e-10f, "s ", 0},
      // Powers of ten get whole logarithms although their floats are inexact.
      {0.01f, "s ", 12}, {100, "s ", 18}, {99.99999f, "s ", 17}, {1e-6f, "s ", 6},
      // The powers of ten are stored as floats: 9.999996 times the float 1e-3
      // is 0.009999997 s (12); the exact 10^-3 would give 0.009999996 s (11).
      {9.999996f, "ms", 12}, {9.999996e21f, "ys", 12},
      // Likewise 0.4641586 ns is 4.6415857e-10 s (0), not 4.641586e-10 s (1).
      {0.4641586f, "ns", 0},
      // A failed logarithm leaves t as it is: the index is floor(1.5 t + 15).
      {0, "s ", 15}, {-0.0f, "s ", 15}, {0, "h ", 15}, {0, "ys", 15}, {0, "a ", 15},
      {-0.5f, "s ", 14}, {-1, "s ", 13}, {-5, "ms", 14}, {-9.3f, "s ", 1}, {-9.4f, "s ", 0},
      // Tiny negatives vanish in t * 6 + 60 only below half a unit of 60.
      {-2.8e-19f, "s ", 15}, {-3e-19f, "s ", 14},
      // Scaling underflow is silent; a zero then fails the logarithm.
      {5e-22f, "ys", 15},
      // Scaling overflow stores an infinity of the product's sign.
      {2e31f, "y ", 63}, {-2e31f, "y ", 0}, {4e33f, "d ", 63}, {1e35f, "h ", 63},
      {6e36f, "m ", 63}, {-6e36f, "mi", 0},
      // Finite but far above 10^32 s: the upper clamp.
      {1e31f, "y ", 63},
      // Index overflow stores minus infinity; the lower clamp makes it 0.
      {-kFloatMax, "s ", 0},
      // Codes that name no time unit ignore the duration; the clamps do not apply.
      {1, "st", 63}, {0, "st", 63}, {-1e30f, "St", 63}, {5e-22f, "ST", 63},
      {0, "un", 255}, {1, "UN", 255}, {-9.4f, "uN", 255},
      // Case folding of the time units.
      {1, "S ", 15}, {1, "MS", 10}, {1, "Ms", 10}, {1, "M ", 17}, {1, "MI", 17}, {1, "Y ", 26},
      // Codes outside the table, whatever the duration.
      {1, "se", 0}, {1, "hr", 0}, {1, "YR", 0}, {1, "  ", 0}, {0, "  ", 0}, {-1, "xx", 0},
      {1, " s", 0}, {1, "\xB5s", 0}, {1, "\xC2\xB5", 0}, {1, "\xD3 ", 0},
      {1, std::string_view("s\0", 2), 0}, {1, "mn", 0}, {1, "1s", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colour_of(c.duration, c.code), c.colour) << describe(c.duration, c.code);
  }
}

// With no trap armed the first failing step ends everything, which shows which
// step failed first, with what error, and where.
TEST(ColourRule, FirstFailingStepRaisesItsError) {
  struct Case {
    float duration;
    std::string_view code;
    ErrorNumber first_error;  // 0: no step fails
  };
  const Case cases[] = {
      {1, "s ", 0}, {kFloatMax, "s ", 0}, {1e-20f, "ys", 0},
      {0, "s ", err::kIllegalFunctionCall}, {-0.0f, "s ", err::kIllegalFunctionCall},
      {-1, "ms", err::kIllegalFunctionCall}, {5e-22f, "ys", err::kIllegalFunctionCall},
      // The largest durations whose scaled value still rounds to a float, and
      // the next float up, per unit and sign.
      {1.0783127e31f, "y ", 0}, {1.0783129e31f, "y ", err::kOverflow},
      {1.0783129e31f, "a ", err::kOverflow}, {-1.0783129e31f, "y ", err::kOverflow},
      {-1.0783127e31f, "y ", err::kIllegalFunctionCall},
      {3.938453e33f, "d ", 0}, {3.9384533e33f, "d ", err::kOverflow},
      {9.452287e34f, "h ", 0}, {9.452288e34f, "h ", err::kOverflow},
      {5.6713724e36f, "m ", 0}, {5.671373e36f, "mi", err::kOverflow},
      {-5.671373e36f, "m ", err::kOverflow},
      // No arithmetic at all for these codes.
      {0, "st", 0}, {-1, "un", 0}, {-1, "xx", 0}, {kFloatMax, "se", 0},
  };
  for (const Case& c : cases) {
    RunControl control;  // no trap
    try {
      colour_of(c.duration, c.code, control);
      EXPECT_EQ(c.first_error, 0) << describe(c.duration, c.code);
    } catch (const FatalError& fatal) {
      EXPECT_EQ(fatal.number, c.first_error) << describe(c.duration, c.code);
      EXPECT_EQ(fatal.where.label, kWhere.label);
      EXPECT_EQ(fatal.where.step, kWhere.step);
      EXPECT_EQ(fatal.where.item, kWhere.item);
    }
  }
}

// Under the next-step trap the last error trapped shows what the failing
// steps stored for the ones after them.
TEST(ColourRule, LaterStepsWorkOnWhatAFailedStepStored) {
  struct Case {
    float duration;
    std::string_view code;
    float colour;
    ErrorNumber last_error;
  };
  const Case cases[] = {
      // The overflowing product is stored as +inf, which the logarithm rejects;
      // had t kept 2e31 the logarithm would have succeeded.
      {2e31f, "y ", 63, err::kIllegalFunctionCall},
      {-2e31f, "y ", 0, err::kIllegalFunctionCall},
      // For t = -2.268549e38, 1.5 t is exactly -FLT_MAX and the 15 is lost in
      // rounding at 64 bits: still a float.
      {-2.268549e38f, "s ", 0, err::kIllegalFunctionCall},
      // One float lower it overflows: index step error 6, then the lower clamp.
      {-2.2685492e38f, "s ", 0, err::kOverflow},
      {-kFloatMax, "s ", 0, err::kOverflow},
      {1e32f, "s ", 63, 0},
  };
  for (const Case& c : cases) {
    RunControl control;
    control.arm(TrapState::kNextStep);
    EXPECT_EQ(colour_of(c.duration, c.code, control), c.colour) << describe(c.duration, c.code);
    EXPECT_EQ(control.last_trapped(), c.last_error) << describe(c.duration, c.code);
  }
}

// Runs `store` into `target`; returns the error it raised, 0 if none.
template <class Store>
ErrorNumber stored_with_error(Store store, Extended value, float& target) {
  target = 12345.0f;
  try {
    store(target, value);
  } catch (const RaisedError& e) {
    return e.number();
  }
  return 0;
}

constexpr Extended kMax = kFloatMax;
const Extended kHalfUlpAtMax = std::ldexp(Extended{1}, 103);
const Extended kExtendedUlpAtMax = std::ldexp(Extended{1}, 64);

TEST(ExtendedMath, StoreRoundedRoundsOnceAndReportsOverflow) {
  struct Case {
    Extended value;
    float stored;
    ErrorNumber error;
  };
  const Case cases[] = {
      {1, 1, 0},
      // Ties to even: 1 + 2^-24 lies halfway between 1 and the next float.
      {1 + std::ldexp(Extended{1}, -24), 1, 0},
      {1 + 3 * std::ldexp(Extended{1}, -24), 1 + std::ldexp(1.0f, -22), 0},
      // Just under the rounding limit of the largest float, then at it (a tie
      // that rounds to even, which is beyond the float range).
      {kMax + kHalfUlpAtMax - kExtendedUlpAtMax, kFloatMax, 0},
      {kMax + kHalfUlpAtMax, kInf, err::kOverflow},
      {-(kMax + kHalfUlpAtMax), -kInf, err::kOverflow},
      {std::ldexp(Extended{1}, 200), kInf, err::kOverflow},
      // Infinite values are stored without an error; underflow is silent.
      {std::numeric_limits<Extended>::infinity(), kInf, 0},
      {-std::numeric_limits<Extended>::infinity(), -kInf, 0},
      {std::ldexp(Extended{1}, -149), std::ldexp(1.0f, -149), 0},
      {std::ldexp(Extended{1}, -151), 0, 0},
  };
  for (const Case& c : cases) {
    float target;
    const ErrorNumber error = stored_with_error(store_rounded, c.value, target);
    EXPECT_EQ(target, c.stored) << static_cast<double>(c.value);
    EXPECT_EQ(error, c.error) << static_cast<double>(c.value);
  }
}

TEST(ExtendedMath, StoreFloorGivesTheWholeFloatBelow) {
  struct Case {
    Extended value;
    float stored;
    ErrorNumber error;
  };
  const Extended two24 = std::ldexp(Extended{1}, 24);
  const Extended two25 = std::ldexp(Extended{1}, 25);
  const Case cases[] = {
      {15, 15, 0}, {15.999L, 15, 0}, {-0.5L, -1, 0}, {-1e-30L, -1, 0}, {0, 0, 0},
      {14 + 1 - std::ldexp(Extended{1}, -59), 14, 0},
      // Above 2^24: 2^25 - 1 rounds to nearest (and even) as 2^25, but the whole
      // float below it is 2^25 - 2.
      {two24 + 0.5L, 16777216.0f, 0}, {two25 - 1, 33554430.0f, 0}, {-(two25 - 1), -33554432.0f, 0},
      {-kMax, -kFloatMax, 0},
      {-kMax - kExtendedUlpAtMax, -kInf, err::kOverflow},
      {kMax + kExtendedUlpAtMax, kInf, err::kOverflow},
      {-std::numeric_limits<Extended>::infinity(), -kInf, 0},
      {std::numeric_limits<Extended>::infinity(), kInf, 0},
  };
  for (const Case& c : cases) {
    float target;
    const ErrorNumber error = stored_with_error(store_floor, c.value, target);
    EXPECT_EQ(target, c.stored) << static_cast<double>(c.value);
    EXPECT_EQ(error, c.error) << static_cast<double>(c.value);
  }
}

TEST(ExtendedMath, DecimalLogRejectsWhatHasNoLogarithm) {
  const float ln10 = ln10_constant();
  for (float bad : {0.0f, -0.0f, -1e-45f, -1.0f, -kFloatMax, kInf, -kInf}) {
    try {
      decimal_log(bad, ln10);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const RaisedError& e) {
      EXPECT_EQ(e.number(), err::kIllegalFunctionCall) << bad;
    }
  }
  EXPECT_EQ(decimal_log(1.0f, ln10), 0.0f);
  EXPECT_LT(decimal_log(std::numeric_limits<float>::denorm_min(), ln10), -37.0f);
}

#ifdef ORNAVEL_HAVE_QUADMATH

using Quad = __float128;

float float_from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Compares decimal_log with the exact quotient ln(t) / ln10f, taken from
// quad precision. A result that is not the correctly rounded one is accepted
// only when the quotient lies within two units of a 64-bit significand of the
// midpoint between the two floats, where the 64-bit logarithm may decide.
class LogSweep {
 public:
  explicit LogSweep(float ln10) : ln10_(ln10), divisor_(ln10) {}

  void check(float t) {
    ++checked_;
    const float got = decimal_log(t, ln10_);
    const Quad exact = logq(static_cast<Quad>(t)) / divisor_;
    const float nearest = static_cast<float>(exact);
    if (got == nearest) return;
    const Quad midpoint = (static_cast<Quad>(got) + static_cast<Quad>(nearest)) / 2;
    const Quad allowed = ldexpq(1, ilogbq(exact) - 63 + 1);
    const bool neighbours = std::nextafter(nearest, got) == got;
    if (neighbours && fabsq(exact - midpoint) <= allowed) {
      ++ambiguous_;
      return;
    }
    if (++wrong_ <= 10) {
      char text[64];
      quadmath_snprintf(text, sizeof text, "%.36Qg", exact);
      ADD_FAILURE() << "t = " << show(t) << ": got " << got << ", correctly rounded "
                    << nearest << ", exact quotient " << text;
    }
  }

  long checked() const { return checked_; }
  long ambiguous() const { return ambiguous_; }
  long wrong() const { return wrong_; }

 private:
  float ln10_;
  Quad divisor_;
  long checked_ = 0, ambiguous_ = 0, wrong_ = 0;
};

TEST(DecimalLogSweep, NearEveryBandLimit) {
  LogSweep sweep(ln10_constant());
  for (int k = 0; k <= 63; ++k) {
    const Quad exponent = static_cast<Quad>(2 * k - 30) / 3;
    const float limit = static_cast<float>(powq(10, exponent));
    float below = limit, above = limit;
    sweep.check(limit);
    for (int step = 0; step < 64; ++step) {
      below = std::nextafter(below, 0.0f);
      above = std::nextafter(above, kInf);
      sweep.check(below);
      sweep.check(above);
    }
  }
  EXPECT_EQ(sweep.wrong(), 0);
  RecordProperty("ambiguous", static_cast<int>(sweep.ambiguous()));
}

TEST(DecimalLogSweep, RandomFloatsOverTheWholeRange) {
  LogSweep sweep(ln10_constant());
  // The extremes; then the five floats whose quotient lies nearest to a
  // rounding midpoint (within 2^-52 of it, relative; found by a scan of every
  // positive float), where a logarithm short of 64-bit accuracy shows.
  for (std::uint32_t bits : {0x00000001u, 0x007FFFFFu, 0x00800000u, 0x3F800000u, 0x7F7FFFFFu,
                             0x4965600Eu, 0x29B02BD7u, 0x137BB174u, 0x2ECD83BDu, 0x50B47598u}) {
    sweep.check(float_from_bits(bits));
  }
  // Then bit patterns drawn evenly, so that every binade and the subnormals
  // get their share.
  std::mt19937 generator(20240611u);
  constexpr std::uint32_t kLargestFinite = 0x7F7FFFFFu;
  for (int i = 0; i < 1'000'000; ++i) {
    const std::uint32_t bits = generator() % kLargestFinite + 1;
    sweep.check(float_from_bits(bits));
  }
  EXPECT_EQ(sweep.wrong(), 0);
  RecordProperty("ambiguous", static_cast<int>(sweep.ambiguous()));
}

#else

TEST(DecimalLogSweep, NeedsQuadPrecision) { GTEST_SKIP() << "no quad-precision library"; }

#endif

}  // namespace
}  // namespace ornavel
