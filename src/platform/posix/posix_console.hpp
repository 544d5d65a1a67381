#pragma once
#include "devices/console.hpp"

namespace ornavel {

// Standard output through write(2), standard error for diagnostics, isatty.
class PosixConsole final : public Console {
 public:
  void write(std::string_view bytes) override;
  void diagnostic(std::string_view line) override;
  bool stdin_is_console() const override;
  bool stdout_is_console() const override;
  void pause_briefly() override;
};

}  // namespace ornavel
