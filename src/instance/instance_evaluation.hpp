#pragma once

#include <cstddef>

#include "evaluate/samples.hpp"
#include "instance/instance.hpp"
#include "sample_set/evaluation.hpp"

namespace vn {

// The most constraint values one evaluation may hold (samples times forall tuples, 2 GiB of
// doubles): the counts come from data, and must not be able to claim the machine's memory.
inline constexpr uint64_t kMaxEvaluationValues = uint64_t{1} << 28;

// Evaluates `count` samples on an instance, filling every field of an Evaluation:
//   objective           the objective of each sample;
//   constraint_forall   each constraint's forall index tuples;
//   constraint_values   per sample, each constraint's left - right side at every tuple (empty
//                       when the problem has no constraints);
//   constraint_violations  per sample, each constraint's violation summed over its tuples:
//                       max(0, left - right) for <=, max(0, right - left) for >=,
//                       |left - right| for ==;
//   penalty             per sample, each penalty term summed over its tuples;
//   energy              what a solver minimises: the objective (negated when the problem
//                       maximises), plus every penalty and every violation, each weighed 1.
// The samples must give every variable of the instance its shape.
Evaluation evaluate(const Instance& instance, const SampleData& samples, size_t count,
                    void (*poll)());

}  // namespace vn
