// Trap states and the fatal report.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <optional>

#include "runctl/fatal_report.hpp"
#include "runctl/trap.hpp"
#include "runctl/whole_number.hpp"

namespace ornavel {
namespace {

// Checks the conversion of doubles to whole numbers, then how a failing step ends under each trap
// state, then the text of the fatal report and its messages. The trap tests arm a state and pass
// run a lambda that raises an error; the outcome is a fatal error, a jump to the exit prompt or a
// plain false. Each of them makes its own RunControl, because handling an error changes what later
// errors do. The 11 here is the step number that a fatal error must carry.
const StepId kStep{0, 11, 0};

// The whole number a value becomes, or nothing when it overflows.
template <class Convert>
std::optional<std::int64_t> converted(Convert convert, double value) {
  // Only RaisedError becomes an empty result; another exception would pass through and fail the
  // test.
  try {
    return convert(value);
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.number(), err::kOverflow);
    return std::nullopt;
  }
}

// Nearest, ties to even, in every rounding mode; Overflow just past each end.
TEST(WholeNumber, NearestTiesToEvenAndOverflowAtBothEnds) {
  struct Case {
    double value;
    // Empty where Overflow is expected. Both widths are held as 64 bits so that one helper and one
    // table serve them.
    std::optional<std::int64_t> as16, as32;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The parity of the neighbour decides the ties at the ends: -32768.5 goes to the even -32768 and
  // fits, while 2147483647.5 goes to 2147483648, one past the 32-bit maximum. The value just
  // inside -0.5 catches rounding done by adding a half, since that sum itself rounds to -1.
  const Case cases[] = {
      {0.5, 0, 0},
      {1.5, 2, 2},
      {2.5, 2, 2},
      {-2.5, -2, -2},
      {-0.49999999999999994, 0, 0},
      {2.5000000000000004, 3, 3},
      {32767.5, std::nullopt, 32768},  // the tie goes to 32768, which a 16-bit integer lacks
      {32767.49, 32767, 32767},
      {-32768.5, -32768, -32768},
      {-32768.50000001, std::nullopt, -32769},
      {2147483647.5, std::nullopt, std::nullopt},
      {2147483646.5, std::nullopt, 2147483646},
      {-2147483648.5, std::nullopt, -2147483648LL},
      {-2147483649.0, std::nullopt, std::nullopt},
      {63.0 * 65793.0, std::nullopt, 4144959},  // the grey ramp's brightest entry
      {nan, std::nullopt, std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt},
  };
  // A conversion that followed the current mode would turn 2.5 into 3 under FE_UPWARD, so the same
  // table has to hold in all four.
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.value << " in rounding mode " << mode);
      EXPECT_EQ(converted([](double v) { return std::int64_t{to_int16(v)}; }, c.value), c.as16);
      EXPECT_EQ(converted([](double v) { return std::int64_t{to_int32(v)}; }, c.value), c.as32);
    }
  }
  // The rounding mode outlives the test and would alter the arithmetic of later ones on this
  // thread.
  std::fesetround(FE_TONEAREST);
}

TEST(RunControl, NoTrapMakesEveryErrorFatal) {
  RunControl control;
  try {
    control.run(kStep, [] { raise_error(err::kOverflow); });
    FAIL() << "no fatal error";
  } catch (const FatalError& fatal) {
    EXPECT_EQ(fatal.number, err::kOverflow);
    // raise_error is given only a number, so the place must come from the step handed to run.
    EXPECT_EQ(fatal.where.step, 11);
  }
}

TEST(RunControl, ExitPromptTrapJumpsOnceThenNothingIsTrapped) {
  RunControl control;
  control.arm(TrapState::kExitPrompt);
  EXPECT_THROW(control.run(kStep, [] { raise_error(err::kInputPastEnd); }), ExitPromptJump);
  EXPECT_TRUE(control.handling());
  // The number stays readable after the jump has left run.
  EXPECT_EQ(control.last_trapped(), err::kInputPastEnd);
  // Arming the next-step trap later does not clear the handling state.
  control.arm(TrapState::kNextStep);
  EXPECT_THROW(control.run(kStep, [] { raise_error(err::kOverflow); }), FatalError);
}

TEST(RunControl, NextStepTrapSkipsTheFailingStepOnly) {
  RunControl control;
  control.arm(TrapState::kNextStep);
  int done = 0;
  // False tells the caller that the step was cut short; the exception ends the lambda at the
  // raise, so done never becomes 2.
  EXPECT_FALSE(control.run(kStep, [&] {
    done = 1;
    raise_error(err::kIllegalFunctionCall);
    done = 2;
  }));
  EXPECT_EQ(done, 1);  // what the step stored before failing stays stored
  // The trap neither blocks the following step nor counts as handling, unlike the exit prompt's.
  EXPECT_TRUE(control.run(kStep, [&] { done = 3; }));
  EXPECT_EQ(done, 3);
  EXPECT_FALSE(control.handling());
}

TEST(RunControl, EnvironmentErrorsAreNeverTrapped) {
  for (TrapState state : {TrapState::kExitPrompt, TrapState::kNextStep}) {
    RunControl control;
    control.arm(state);
    EXPECT_THROW(control.run(kStep, [] { throw std::bad_alloc(); }), FatalError);
    // Raised the same way as a trappable error, so it is the number that makes this one fatal; the
    // bad_alloc above is fatal by its type.
    EXPECT_THROW(control.run(kStep, [] { raise_error(err::kInternalError); }), FatalError);
  }
}

// A request to end (a terminate signal, the window closed) is no error: no
// trap takes it, and it leaves the trap and handling states alone.
TEST(RunControl, AQuitRequestPassesThroughEveryTrapState) {
  for (TrapState state : {TrapState::kNone, TrapState::kExitPrompt, TrapState::kNextStep}) {
    RunControl control;
    control.arm(state);
    EXPECT_THROW(control.run(kStep, [] { throw QuitRequest{}; }), QuitRequest);
    EXPECT_FALSE(control.handling());
    EXPECT_EQ(control.trap_state(), state);
  }
}

TEST(RunControl, NothingIsTrappedAfterTrappingEnded) {
  RunControl control;
  control.arm(TrapState::kNextStep);
  // Ends trapping while a trap is armed, so the armed state alone must not be enough to catch the
  // error.
  control.end_trapping();
  EXPECT_THROW(control.run(kStep, [] { raise_error(err::kOverflow); }), FatalError);
}

TEST(FatalReport, BytesInOrder) {
  EXPECT_EQ(fatal_report(FatalError{err::kIllegalFunctionCall, {0, 1, 0}}),
            "\r\nIllegal function call in line 0 of module ORNAVEL  at address 0001:0000\r\n");
  EXPECT_EQ(fatal_report(FatalError{err::kInputPastEnd, {200, 15, 2}}),
            "\r\nInput past end of file in line 200 of module ORNAVEL  at address 000F:0002\r\n");
  EXPECT_EQ(fatal_report(FatalError{999, {100, 14, 6}}),
            "\r\nUnprintable error in line 100 of module ORNAVEL  at address 000E:0006\r\n");
}

TEST(ErrorMessages, FixedTexts) {
  // The last two rows, 1 and 255, have no text of their own and share the fallback.
  const std::pair<ErrorNumber, const char*> cases[] = {
      {5, "Illegal function call"}, {6, "Overflow"},       {11, "Division by zero"},
      {13, "Type mismatch"},        {53, "File not found"}, {62, "Input past end of file"},
      {67, "Too many files"},       {70, "Permission denied"}, {75, "Path/File access error"},
      {76, "Path not found"},       {1, "Unprintable error"}, {255, "Unprintable error"},
  };
  for (auto [number, text] : cases) EXPECT_EQ(error_message(number), text) << number;
}

}  // namespace
}  // namespace ornavel
