#pragma once
// Standard input at the system level: whether it is a terminal, a key-by-key
// mode for the key pause, and waiting for and reading bytes without ever
// blocking where a signal or the window needs attention.
#include <cstddef>
#include <cstdint>
#include <termios.h>

namespace ornavel::terminal {

bool stdin_is_terminal();
// Drops what was typed on the terminal but not read yet (no-op for non-terminals).
void discard_typed_ahead();

// Sleeps until standard input can be read (only when `watch_stdin`), `other_fd`
// (if >= 0) can be read, a signal arrives, or `timeout_ms` passed (negative: no
// limit); says which of standard input and `other_fd` are ready. Standard
// input's readiness includes its end, a hang-up or an error: the next
// read_stdin() then returns at once.
struct Ready {
  bool stdin_ready = false;
  bool other_ready = false;
};
Ready wait_for_input(bool watch_stdin, int other_fd, int timeout_ms);

struct ReadResult {
  std::size_t count = 0;  // bytes read
  bool end = false;       // end of input, hang-up or a read error
};
// One read of what standard input holds; call it after wait_for_input() said
// ready, so it does not block. Interrupted reads are retried.
ReadResult read_stdin(std::uint8_t* buffer, std::size_t capacity);

// While alive, the terminal on standard input delivers each key at once and
// does not echo it. The mode found is given back when it ends, whichever way
// the scope is left, and also before a signal ends or stops the process; when
// the process is continued in the foreground, key-by-key mode comes back.
// Does nothing unless standard input is a terminal of which this process is in
// the foreground (a background job must not touch it).
class KeyByKeyMode {
 public:
  KeyByKeyMode();
  ~KeyByKeyMode();
  KeyByKeyMode(const KeyByKeyMode&) = delete;
  KeyByKeyMode& operator=(const KeyByKeyMode&) = delete;

  // True while the terminal is in key-by-key mode and may be read (false
  // after a stop until the process is in the foreground again).
  bool active() const;

 private:
  bool owner_ = false;
};

// For the signal handlers and the Xlib error handlers, which end the process
// at once (async-signal-safe): the mode found back on
// the terminal while key-by-key mode is in force, and key-by-key mode again
// when it is meant to be in force and this process is in the foreground.
void give_back_in_handler();
void take_again_in_handler();

}  // namespace ornavel::terminal
