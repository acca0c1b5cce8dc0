#pragma once

#include <span>
#include <string>
#include <vector>

#include "sample_set/evaluation.hpp"
#include "sample_set/record.hpp"
#include "sample_set/timing.hpp"

namespace vn {

// What a solver returned: the solutions, their evaluation and the timing. The free-form
// metadata that goes with them belongs to the caller's side.
struct SampleSet {
  Record record;
  Evaluation evaluation;
  MeasuringTime measuring_time;
  friend bool operator==(const SampleSet&, const SampleSet&) = default;
};

// The samples at the given increasing positions, with the timing copied.
SampleSet select(const SampleSet& samples, std::span<const size_t> positions);

// Sample i is feasible when its total violation v (summed over the constraints) satisfies
// |0 - v| <= atol + rtol * |v|; a NaN or infinite total is infeasible. With no constraint
// violations at all, every sample is feasible and none infeasible.
SampleSet feasible(const SampleSet& samples, double rtol, double atol);
SampleSet infeasible(const SampleSet& samples, double rtol, double atol);
// The feasible samples whose objective equals the least objective among them (NaN ignored),
// every tie kept. ValueError without constraint violations, or when the objective holds fewer
// values than the violations.
SampleSet lowest(const SampleSet& samples, double rtol, double atol);

// Which way a problem's objective improves.
enum class ObjectiveSense { Minimize, Maximize };

// The feasible samples whose objective is the best among them in the given sense (the least
// when minimising, the greatest when maximising; NaN ignored), every tie kept. Without
// constraint violations every sample of the record is feasible, as feasible() has it.
// ValueError when the objective holds fewer values than there are samples.
SampleSet best(const SampleSet& samples, ObjectiveSense sense, double rtol, double atol);

// How the samples fare against one constraint: the fraction of samples, and of occurrences
// (samples weighed by num_occurrences), that satisfy it as feasible() judges a total, and its
// mean (over samples) and largest violation. Fractions and mean are NaN without samples.
struct ConstraintSummary {
  std::string name;
  double satisfied_samples;
  double satisfied_occurrences;
  double mean_violation;
  double max_violation;
};
// One entry per constraint, in name order. ValueError when a constraint's violations and
// num_occurrences differ in length.
std::vector<ConstraintSummary> violation_summary(const SampleSet& samples, double rtol,
                                                 double atol);

// Two or more sample sets one after the other, in a sparse record. Sets without samples are
// passed over, whatever their format; the others must name the same decision variables, constraints
// and penalty terms, so that every sample keeps its own values.
SampleSet concatenate(std::span<const SampleSet* const> sets);

}  // namespace vn
