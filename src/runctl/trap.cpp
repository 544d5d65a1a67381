#include "runctl/trap.hpp"

namespace ornavel {

bool RunControl::handle(ErrorNumber number, StepId where) {
  if (is_environment_error(number) || handling_ || trapping_ended_ || trap_ == TrapState::kNone) {
    throw FatalError{number, where};
  }
  last_trapped_ = number;
  last_trapped_at_ = where;
  if (trap_ == TrapState::kExitPrompt) {
    handling_ = true;
    throw ExitPromptJump{};
  }
  return false;  // next-step trap: the step is abandoned, the next one runs
}

}  // namespace ornavel
