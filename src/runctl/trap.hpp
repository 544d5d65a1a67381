#pragma once
// Trap states: what a raised error does depends on where the run is.
//   no trap        - the error ends the program with a fatal report;
//   exit-prompt    - everything in progress is abandoned, the program goes on
//                    at the exit prompt, and no later error is trapped;
//   next-step      - the failing step is abandoned and the next one runs.
#include <cstdint>
#include <exception>
#include <new>
#include <utility>

#include "runctl/error.hpp"

namespace ornavel {

enum class TrapState : std::uint8_t { kNone, kExitPrompt, kNextStep };

// Where a step sits in the main sequence; printed as the fatal report's line
// (label) and code location (step:item).
struct StepId {
  std::uint16_t label = 0;  // 0, 100 or 200
  std::uint16_t step = 0;   // main-sequence step number
  std::uint16_t item = 0;   // item within that step, 0 for the step as a whole
};

// Thrown to leave everything in progress and go on at the exit prompt.
struct ExitPromptJump {};

// An error that no trap takes: the fatal report follows.
struct FatalError {
  ErrorNumber number;
  StepId where;
};

// Ctrl-C or Ctrl-Break read at the exit prompt.
struct BreakRequest {};

// The window was closed or the program was asked to terminate: normal end.
struct QuitRequest {};

class RunControl {
 public:
  void arm(TrapState state) { trap_ = state; }
  TrapState trap_state() const { return trap_; }
  bool handling() const { return handling_; }
  // Once set, nothing is trapped any more (shutdown).
  void end_trapping() { trapping_ended_ = true; }

  // The error number and step of the last error that a trap took.
  ErrorNumber last_trapped() const { return last_trapped_; }
  StepId last_trapped_at() const { return last_trapped_at_; }

  // Runs `step` as one step of the program. Returns true when it completed and
  // false when it failed and the next-step trap skipped it; throws
  // ExitPromptJump or FatalError as the trap state says.
  template <class F>
  bool run(StepId where, F&& step) {
    try {
      std::forward<F>(step)();
      return true;
    } catch (const RaisedError& e) {
      return handle(e.number(), where);
    } catch (const std::bad_alloc&) {
      return handle(err::kOutOfMemory, where);
    } catch (const std::exception&) {
      return handle(err::kInternalError, where);
    }
  }

  // What a raised error does; see the class comment. Returns false (step skipped)
  // or throws.
  bool handle(ErrorNumber number, StepId where);

 private:
  TrapState trap_ = TrapState::kNone;
  bool handling_ = false;
  bool trapping_ended_ = false;
  ErrorNumber last_trapped_ = 0;
  StepId last_trapped_at_{};
};

}  // namespace ornavel
