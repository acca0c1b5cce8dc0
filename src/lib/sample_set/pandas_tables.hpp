#pragma once

#include "lib/py/ref.hpp"
#include "sample_set/evaluation.hpp"
#include "sample_set/record.hpp"

// The per-sample columns of the result classes' pandas tables, one row per sample.
namespace vn::bind {

py::Ref record_table(const Record& record);
py::Ref evaluation_table(const Evaluation& evaluation);

}  // namespace vn::bind
