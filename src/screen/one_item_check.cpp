#include <string>
#include <string_view>

#include "screen/answer_line.hpp"

namespace ornavel {

// The answer must hold exactly one text item. A quoted item runs to the next
// double quote (or the line end) and may hold commas; an unquoted one ends at
// the first comma, and a comma there means a second item follows.
bool one_item_check(std::string_view line, std::string& item) {
  constexpr auto npos = std::string_view::npos;
  const std::size_t start = line.find_first_not_of(' ');
  if (start == npos) {  // an empty line is one empty item
    item.clear();
    return true;
  }

  if (line[start] == '"') {
    const std::string_view rest = line.substr(start + 1);
    const std::size_t close = rest.find('"');
    if (close == npos) {
      item.assign(rest);
      return true;
    }
    if (rest.find_first_not_of(' ', close + 1) != npos) return false;
    item.assign(rest.substr(0, close));
    return true;
  }

  std::string_view text = line.substr(start);
  if (text.find(',') != npos) return false;
  text = text.substr(0, text.find_last_not_of(' ') + 1);
  item.assign(text);
  return true;
}

}  // namespace ornavel
