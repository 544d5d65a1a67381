#pragma once
// Numbered run-time errors. A failing operation raises one and never returns;
// the trap state in force (see trap.hpp) decides what happens next.
#include <cstdint>
#include <exception>
#include <string_view>

namespace ornavel {

using ErrorNumber = std::uint16_t;

namespace err {
inline constexpr ErrorNumber kIllegalFunctionCall = 5;
inline constexpr ErrorNumber kOverflow = 6;
inline constexpr ErrorNumber kDivisionByZero = 11;
inline constexpr ErrorNumber kTypeMismatch = 13;
inline constexpr ErrorNumber kFileNotFound = 53;
inline constexpr ErrorNumber kInputPastEnd = 62;
inline constexpr ErrorNumber kTooManyFiles = 67;
inline constexpr ErrorNumber kPermissionDenied = 70;
inline constexpr ErrorNumber kPathFileAccess = 75;
inline constexpr ErrorNumber kPathNotFound = 76;
// Errors of the environment: above 255, never trapped.
inline constexpr ErrorNumber kOutOfMemory = 300;
inline constexpr ErrorNumber kInternalError = 301;
inline constexpr ErrorNumber kDisplayLost = 302;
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
