/*
 * Turns error numbers into fixed texts and throws them as RaisedError, which RunControl::run
 * catches and hands to the trap state.
 */
#include "runctl/error.hpp"

namespace ornavel {

std::string_view error_message(ErrorNumber number) {
  switch (number) {
    case err::kIllegalFunctionCall: return "Illegal function call";
    case err::kOverflow: return "Overflow";
    case err::kDivisionByZero: return "Division by zero";
    case err::kTypeMismatch: return "Type mismatch";
    case err::kFileNotFound: return "File not found";
    case err::kInputPastEnd: return "Input past end of file";
    case err::kTooManyFiles: return "Too many files";
    case err::kPermissionDenied: return "Permission denied";
    case err::kPathFileAccess: return "Path/File access error";
    case err::kPathNotFound: return "Path not found";
    case err::kOutOfMemory: return "Out of memory";
    case err::kInternalError: return "Internal error";
    case err::kDisplayLost: return "Display connection lost";
    // Keeps the function total: a number without a case, such as 7, still gets a text.
    default: return "Unprintable error";
  }
}

// data() serves as a C string only because every message is a whole, null-terminated literal.
const char* RaisedError::what() const noexcept { return error_message(number_).data(); }

void raise_error(ErrorNumber number) { throw RaisedError(number); }

}  // namespace ornavel
