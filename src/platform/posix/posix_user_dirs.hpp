#pragma once
// The user's pictures directory as xdg-user-dirs keeps it: XDG_PICTURES_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs), else the
// variable of that name in the environment, else the home directory, as the
// xdg-user-dir command answers.
#include <string>

namespace ornavel::user_dirs {

// XDG_PICTURES_DIR as `file_text` (a user-dirs.dirs) sets it, with $HOME
// taken from `home`; empty when the file does not set it (or sets it to a
// value that is neither "$HOME/..." nor an absolute path).
std::string pictures_in(const std::string& file_text, const std::string& home);

// The pictures directory for this process's environment; empty when there
// is no home directory either.
std::string pictures_directory();

}  // namespace ornavel::user_dirs
