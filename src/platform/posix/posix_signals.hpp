#pragma once
// The program's own signal handling for the whole run.
// - SIGINT (Ctrl-C from the terminal) interrupts nothing: it is remembered and
//   read later as a Ctrl-C key.
// - SIGTERM and SIGHUP ask for a prompt, normal end.
// - SIGQUIT and SIGPIPE are ignored (a closed output must not kill the program).
// - Every other signal whose default action ends the process (SIGUSR1,
//   SIGALRM, SIGXCPU, ...) first gives the terminal its mode back when the key
//   pause holds it key by key, then takes its default action, so the exit
//   status still names the signal. While the key pause holds the terminal,
//   SIGTSTP, SIGTTIN and SIGTTOU do the same before the process stops, and
//   SIGCONT puts key-by-key mode back (see terminal::KeyByKeyMode).
// Apart from SIGINT, SIGTERM and SIGHUP, a signal that was ignored when the
// program started stays ignored, and a fault signal that a sanitizer already
// handles stays its.
#include <chrono>
#include <string>

namespace ornavel::signals {

// Installs the handlers, with every request cleared. Returns why the signal
// pipe could not be made (the waits then look at the flags every 50 ms), or
// an empty text.
std::string install();
// Gives the signal dispositions found at install() back.
void restore();
// Takes one remembered SIGINT, if there is one.
bool take_interrupt();
// The SIGINTs remembered and not taken yet, and the time between the first and
// the last of them.
int pending_interrupts();
std::chrono::nanoseconds interrupt_spread();
// True once SIGTERM or SIGHUP arrived.
bool quit_requested();
// The file descriptor of a pipe that becomes readable when a signal arrives,
// for waits that poll; -1 before install() or when it could not be made.
int wake_fd();
// Empties the wake pipe after a wait saw it readable.
void drain_wake();

// While the key pause holds the terminal key by key: SIGTSTP, SIGTTIN and
// SIGTTOU give the terminal back before they stop the process.
void watch_stop_signals();
void unwatch_stop_signals();

}  // namespace ornavel::signals
