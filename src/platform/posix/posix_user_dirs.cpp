/*
 * Tries one source after another, an empty string meaning "not set here" at each step.
 * pictures_directory() reads the environment and loads the whole settings file, then hands the
 * text to pictures_in(), which parses it line by line and touches neither the environment nor the
 * disk. Relative values are passed over, and the home directory is the last resort.
 */
#include "platform/posix/posix_user_dirs.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace ornavel::user_dirs {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::string pictures_in(const std::string& file_text, const std::string& home) {
  static constexpr char kKey[] = "XDG_PICTURES_DIR=\"";
  std::string found;
  std::istringstream lines(file_text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t start = line.find_first_not_of(" \t");
    // kKey ends with the opening quote, so the value starts right after it; the - 1 leaves out the
    // terminating NUL.
    if (start == std::string::npos || line.compare(start, sizeof kKey - 1, kKey) != 0) continue;
    // The value is shell-quoted: a backslash takes the next character as it is.
    std::string value;
    bool closed = false;
    for (std::size_t i = start + sizeof kKey - 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    if (!closed) continue;
    // The sourced file's last setting is the one that counts.
    if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
      // substr(5) drops "$HOME": with home /home/u, "$HOME/Pics" becomes /home/u/Pics.
      found = home + value.substr(5);
    } else if (!value.empty() && value[0] == '/') {
      found = value;
    }
  }
  return found;
}

std::string pictures_directory() {
  const std::string home = environment("HOME");
  std::string config = environment("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = home.empty() ? "" : home + "/.config";
  if (!config.empty()) {
    std::ifstream file(config + "/user-dirs.dirs");
    // A file that cannot be opened reads as empty text, which sets nothing.
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (std::string set = pictures_in(text, home); !set.empty()) return set;
  }
  if (std::string set = environment("XDG_PICTURES_DIR"); !set.empty() && set[0] == '/') return set;
  return home;
}

}  // namespace ornavel::user_dirs
