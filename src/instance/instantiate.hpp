#pragma once

#include "instance/expansion.hpp"
#include "instance/instance.hpp"
#include "instance/program.hpp"

namespace vn {

// The most columns an instance may have, all decision variables together.
inline constexpr uint64_t kMaxInstanceColumns = uint64_t{1} << 28;

// Builds the instance of a lowered problem: its columns with their bounds, and its objective,
// constraints and penalty terms expanded with the data, whose every index it checks on the way.
// Errors name the part they arose in. Reads only the program and the data, so it may run
// without holding the model (see ExpansionHooks).
Instance instantiate(const Program& program, const ExpansionHooks& hooks);

}  // namespace vn
