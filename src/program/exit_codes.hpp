#pragma once
// The program's exit statuses, every one of them.
namespace ornavel::exit_code {

inline constexpr int kOk = 0;              // a normal end; --help, --version; a picture written
inline constexpr int kExportFailed = 1;    // --export wrote no picture
inline constexpr int kUsage = 2;           // a command line the program cannot follow
inline constexpr int kFatal = 255;         // after a fatal report (and an answer that cannot be written)

// --check's own statuses.
inline constexpr int kCheckClean = 0;       // no findings
inline constexpr int kCheckFindings = 1;    // findings
inline constexpr int kCheckUnreadable = 2;  // the table cannot be read

// --info's and --chain's.
inline constexpr int kNotFound = 1;  // no record matches the query

}  // namespace ornavel::exit_code
