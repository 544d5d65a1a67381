#pragma once
// The program's keyboards on a desktop: the window's keys when standard input
// is a terminal, else the bytes of standard input. Both take the window's
// events from the front end, keep the window drawn while they wait, end on a
// window close or a terminate request, and sleep instead of spinning.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "devices/keys.hpp"
#include "platform/sdl/sdl_audio_bell.hpp"
#include "platform/posix/stdin_key_decoder.hpp"

namespace ornavel {

class SdlFrontEnd;

// Bytes of standard input turned into keys.
class StdinKeys {
 public:
  // Reads what standard input holds now (call when a wait said it is ready)
  // and appends the keys it makes.
  void read_available(std::deque<KeyEvent>& keys);
  bool at_end() const { return end_; }

 private:
  StdinKeyDecoder decoder_;
  bool end_ = false;
};

// What both keyboards share: the window to keep drawn, the queue of keys
// taken but not yet handed out, the bell, the key pause, and the one wait
// they all wait in.
class DesktopKeyboard : public Keyboard {
 public:
  void wait_any_key() override;
  // The X server's bell, so the desktop's sound and visual-bell settings
  // apply; the program's own tone where there is none.
  void bell() override;

 protected:
  explicit DesktopKeyboard(SdlFrontEnd& window) : window_(window) {}

  // What a wait takes from the window's input and from standard input.
  enum class FromWindow { kKeys, kNothing, kAnyPress };
  enum class FromStdin { kNothing, kKeys, kAnyBytes };
  struct Wait {
    FromWindow window;
    FromStdin stdin;
  };
  // Waits until the wait has its key: a quit (the window closed, a terminate
  // request), a key from where `how` takes them, Ctrl-C on the terminal, the
  // end of standard input. The window is kept drawn and the process sleeps
  // meanwhile. Raises the display-lost error when the display went away.
  KeyEvent wait_for(Wait how);

  // Drops the keys of every source: own queue, pending Ctrl-C signals, SDL's
  // queued key events, the terminal's typed-ahead bytes.
  void drop_waiting_keys();

  SdlFrontEnd& window_;
  std::deque<KeyEvent> queue_;
  StdinKeys stdin_;

 private:
  SdlAudioBell bell_;
};

// Standard input is a terminal, or --window-input asked: keys come from the
// window, in the order typed. Without an open window standard input's lines
// are read instead.
class WindowKeyboard final : public DesktopKeyboard {
 public:
  explicit WindowKeyboard(SdlFrontEnd& window) : DesktopKeyboard(window) {}
  KeyEvent wait_key() override;
  void flush() override { drop_waiting_keys(); }
};

// Standard input is a file or a pipe: its bytes are the keys; the window only
// stays drawn and can be closed.
class StdinKeyboard final : public DesktopKeyboard {
 public:
  explicit StdinKeyboard(SdlFrontEnd& window) : DesktopKeyboard(window) {}
  KeyEvent wait_key() override;
  void flush() override { drop_waiting_keys(); }
};

// The keyboard that fits standard input; with `window_input`, the window's
// keys whatever standard input is (a menu's /dev/null, a pipe).
std::unique_ptr<Keyboard> make_desktop_keyboard(SdlFrontEnd& window, bool window_input);

}  // namespace ornavel
