#include <charconv>
#include <cmath>

#include "model/text/message_text.hpp"

namespace vn {

std::string number_text(Number n) {
  std::string text;
  append_number_text(text, n);
  return text;
}

// Written straight into the output: long sums hold one literal per term, and a temporary
// string per literal would cost as much as the digits themselves.
void append_number_text(std::string& out, Number n, bool without_minus) {
  // Fixed notation with no precision gives the shortest digits that read back to a double;
  // the longest such text (the smallest subnormal) has 326 characters.
  char buffer[400];
  const char* text = buffer;
  const char* end;
  const double v = n.is_integer() ? 0.0 : n.real();
  if (n.is_integer()) {
    end = std::to_chars(buffer, buffer + sizeof buffer, n.integer()).ptr;
  } else if (std::isnan(v)) {
    text = "NaN";
    end = text + 3;
  } else if (std::isinf(v)) {
    text = v < 0 ? "-inf" : "inf";
    end = text + (v < 0 ? 4 : 3);
  } else {
    end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed).ptr;
  }
  if (without_minus && text != end && *text == '-') ++text;
  out.append(text, end);
}

}  // namespace vn
