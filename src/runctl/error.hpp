#pragma once
// Numbered run-time errors. A failing operation raises one and never returns;
// the trap state in force (see trap.hpp) decides what happens next.
#include <cstdint>
#include <exception>
#include <string_view>

namespace ornavel {

using ErrorNumber = std::uint16_t;

namespace err {
// Constants of type ErrorNumber (an unscoped enumeration converts to it),
// grouped by where they arise.
enum : ErrorNumber {
  // Arguments and arithmetic.
  kIllegalFunctionCall = 5, kOverflow = 6, kDivisionByZero = 11, kTypeMismatch = 13,
  // Files.
  kFileNotFound = 53, kInputPastEnd = 62, kTooManyFiles = 67, kPermissionDenied = 70,
  kPathFileAccess = 75, kPathNotFound = 76,
  // Errors of the environment: above 255, never trapped.
  kOutOfMemory = 300, kInternalError = 301, kDisplayLost = 302,
};
}  // namespace err

// Message of an error number as the fatal report prints it;
// "Unprintable error" for a number without one.
std::string_view error_message(ErrorNumber number);

inline constexpr bool is_environment_error(ErrorNumber n) { return n > 255; }

class RaisedError : public std::exception {
 public:
  explicit RaisedError(ErrorNumber number) : number_(number) {}
  ErrorNumber number() const { return number_; }
  const char* what() const noexcept override;

 private:
  ErrorNumber number_;
};

[[noreturn]] void raise_error(ErrorNumber number);

}  // namespace ornavel
