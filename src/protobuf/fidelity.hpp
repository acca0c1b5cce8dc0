#pragma once

#include <cstdint>

namespace vn {

// What a buffer carries. The exchange format carries what a solving service reads: the model,
// without the LaTeX and descriptions users attach for display, and with sums and products in the
// form the operators build. An exact buffer is this library's own copy of an object (pickling):
// the same messages, with every node's LaTeX and description too and every term list as it
// stands, so that it reads back as the very same object.
enum class Fidelity : uint8_t { Exchange, Exact };

}  // namespace vn
