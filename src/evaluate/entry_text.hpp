#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vn {

// "x[1, 2]": how an entry appears in messages.
std::string entry_text(const std::string& name, const std::vector<int64_t>& indices);
// "(3,)", "(2, 3)": how a shape appears in messages, as NumPy writes it.
std::string shape_text(const std::vector<uint64_t>& shape);

}  // namespace vn
