#pragma once
// Descriptors 0, 1 and 2 belong to standard input, output and error, even
// when the program was started with one of them closed: otherwise the first
// descriptor made later (a pipe, the table, the display's connection) would
// take its number, and reading standard input or writing the fatal report
// would reach it.
#include <string>

namespace ornavel::descriptors {

// Opens /dev/null on each of 0, 1 and 2 that is closed, so that a closed
// standard input reads as an empty one and what goes to a closed standard
// output or error is lost. Call first, before anything makes a descriptor.
// Returns the reason when one could not be filled (empty when all is well).
std::string reserve_standard();

// `fd` itself when it is 3 or above; else a close-on-exec copy at 3 or above,
// and `fd` is closed. -1 with errno when no copy can be made (`fd` is closed
// then too). Async-signal-safe.
int above_standard(int fd);

}  // namespace ornavel::descriptors
