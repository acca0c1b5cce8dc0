#pragma once

#include <cstddef>

#include "evaluate/evaluator.hpp"
#include "evaluate/placeholder_usage.hpp"
#include "model/problem/problem.hpp"
#include "sample_set/evaluation.hpp"

namespace vn {

// The most constraint values one evaluation may hold (samples times forall tuples, 2 GiB of
// doubles): the counts come from data, and must not be able to claim the machine's memory.
inline constexpr uint64_t kMaxEvaluationValues = uint64_t{1} << 28;

// Evaluates a problem on instance data for `count` samples, filling every field of an
// Evaluation:
//   objective           the objective of each sample;
//   constraint_forall   each constraint's forall index tuples (a tuple holds each element's
//                       value, or its position in its set when the value is not a whole number);
//   constraint_values   per sample, each constraint's left - right side at every tuple (empty
//                       when the problem has no constraints);
//   constraint_violations  per sample, each constraint's violation summed over its tuples:
//                       max(0, left - right) for <=, max(0, right - left) for >=,
//                       |left - right| for ==;
//   penalty             per sample, each penalty term summed over its tuples;
//   energy              what a solver minimises: the objective (negated when the problem
//                       maximises), plus every penalty and every violation, each weighed 1.
// With no samples, it walks the whole problem once all the same, so that every index the data
// would give is checked. Errors name the part they arose in.
Evaluation evaluate(const Problem& problem, const ProblemSymbols& symbols, const InstanceData& data,
                    const SampleData& samples, size_t count, void (*poll)());

}  // namespace vn
