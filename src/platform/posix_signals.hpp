#pragma once
// The program's own signal handling for the whole run. Ctrl-C from the
// terminal (SIGINT) interrupts nothing: it is remembered and read later as a
// Ctrl-C key. SIGQUIT is ignored. SIGTERM and SIGHUP ask for a prompt, normal
// end. SIGPIPE is ignored so a closed output cannot kill the program.
namespace ornavel::signals {

void install();
// Gives the signal dispositions found at install() back.
void restore();
// Takes one remembered SIGINT, if there is one.
bool take_interrupt();
// True once SIGTERM or SIGHUP arrived.
bool quit_requested();
// The file descriptor of a pipe that becomes readable when a signal arrives,
// for waits that poll; -1 before install().
int wake_fd();

}  // namespace ornavel::signals
