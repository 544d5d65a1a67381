#pragma once
// Standard output and the questions the run control asks about the console.
#include <string_view>

namespace ornavel {

class Console {
 public:
  virtual ~Console() = default;
  // Writes to standard output at once (no buffering). Never fails loudly:
  // a closed or broken output is ignored.
  virtual void write(std::string_view bytes) = 0;
  // One diagnostic line on standard error (a line end is added).
  virtual void diagnostic(std::string_view line) = 0;
  // "The console": standard input and standard output are terminals.
  virtual bool stdin_is_console() const = 0;
  virtual bool stdout_is_console() const = 0;
  // The key pause's short fixed delay.
  virtual void pause_briefly() = 0;
};

}  // namespace ornavel
