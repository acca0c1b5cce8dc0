/*
 * Writes names and free text into LaTeX. A name that is a plain identifier goes straight into the
 * formula. Any other name is wrapped in \text{} with each command character escaped.
 */
#include "model/text/latex_text.hpp"

namespace vn {

namespace {

bool is_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_plain_identifier(std::string_view name) {
  size_t underscores = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (is_letter_or_digit(name[i])) continue;
    // An underscore counts only between two characters, and only once: x_1 passes, but _x, x_ and
    // a_b_c do not.
    const bool between = name[i] == '_' && i > 0 && i + 1 < name.size();
    if (!between || ++underscores > 1) return false;
  }
  // An empty name is not plain, so it becomes an empty \text{}.
  return !name.empty();
}

}  // namespace

void append_text_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '_':
      case '&':
      case '%':
      case '#':
      case '$':
      case '{':
      case '}':
        out += '\\';
        out += c;
        break;
      case '~':
        out += "\\textasciitilde{}";
        break;
      case '^':
        out += "\\textasciicircum{}";
        break;
      case '\\':
        out += "\\textbackslash{}";
        break;
      default:
        out += c;
    }
  }
}

void append_math_name(std::string& out, std::string_view name) {
  if (is_plain_identifier(name)) {
    out += name;
    return;
  }
  out += "\\text{";
  append_text_escaped(out, name);
  out += "}";
}

}  // namespace vn
