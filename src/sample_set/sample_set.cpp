/*
 * Filters, ranks, summarises and joins sample sets by sample position. Feasibility is judged per
 * sample from the total violation that total_violation gives for the constraint violations, and
 * each filter turns that into a list of increasing positions which select() applies to record and
 * evaluation alike. best() and lowest() narrow the feasible positions to those with the best
 * objective, violation_summary() reduces each constraint to fractions, a mean and a maximum, and
 * concatenate() appends records and evaluations into one sparse record once their names line up.
 */
#include "sample_set/sample_set.hpp"

#include <cmath>
#include <limits>
#include <numeric>

#include "model/error.hpp"

namespace vn {

SampleSet select(const SampleSet& samples, std::span<const size_t> positions) {
  // Record and evaluation are cut with the same positions, so sample i stays aligned across both;
  // the timing is carried over unchanged.
  return {select(samples.record, positions), select(samples.evaluation, positions),
          samples.measuring_time};
}

namespace {

// NaN fails the comparison; an infinite total would pass it whenever rtol > 0.
bool satisfied(double v, double rtol, double atol) {
  // Since |0 - v| is |v|, any rtol of 1 or more lets every finite total pass; with rtol 0 and atol
  // 1e-6, a total of -1e-7 passes just as 1e-7 does.
  return std::isfinite(v) & (std::fabs(0.0 - v) <= atol + rtol * std::fabs(v));
}

std::vector<size_t> positions_where(const Values& total, double rtol, double atol,
                                    bool want_feasible) {
  // Every position is written and the count advanced only for kept ones: no branch to
  // mispredict when feasible and infeasible samples alternate.
  std::vector<size_t> kept(total.size());
  size_t count = 0;
  for (size_t i = 0; i < total.size(); ++i) {
    const bool is_feasible = satisfied(total[i], rtol, atol);
    // Position i is written even when it is not kept, and the next kept position overwrites it;
    // for totals [0, 5, 0] wanting feasible ones, slot 1 holds 1 and then 2, and the resize leaves
    // [0, 2].
    kept[count] = i;
    count += is_feasible == want_feasible;
  }
  kept.resize(count);
  return kept;
}

}  // namespace

SampleSet feasible(const SampleSet& samples, double rtol, double atol) {
  // Without constraints the whole set is returned as it stands.
  if (samples.evaluation.constraint_violations.empty()) return samples;
  const Values total = total_violation(samples.evaluation.constraint_violations);
  return select(samples, positions_where(total, rtol, atol, true));
}

SampleSet infeasible(const SampleSet& samples, double rtol, double atol) {
  // An empty selection gives a set with no samples that still carries the timing.
  if (samples.evaluation.constraint_violations.empty()) return select(samples, {});
  const Values total = total_violation(samples.evaluation.constraint_violations);
  return select(samples, positions_where(total, rtol, atol, false));
}

namespace {

// Every sample that is judged needs its objective; `counted` says what counts the samples.
void require_objective(const Values& objective, size_t samples, const std::string& counted) {
  if (objective.size() < samples) {
    fail(ErrorKind::Value,
         "the objective holds " + std::to_string(objective.size()) + " values but " + counted);
  }
}

// The candidates whose objective is the best one among them; NaN is never the best.
std::vector<size_t> best_of(const Values& objective, std::span<const size_t> candidates,
                            ObjectiveSense sense) {
  const bool maximize = sense == ObjectiveSense::Maximize;
  // Starting from the worst infinity, a comparison with NaN is false, so NaN never becomes best;
  // with no candidates best stays infinite and nothing is kept.
  double best =
      maximize ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  for (size_t i : candidates) {
    if (maximize ? objective[i] > best : objective[i] < best) best = objective[i];
  }
  std::vector<size_t> kept;
  for (size_t i : candidates) {
    // Exact equality keeps every tie: minimising objectives [3, 1, 1] keeps positions 1 and 2.
    if (objective[i] == best) kept.push_back(i);
  }
  return kept;
}

}  // namespace

SampleSet lowest(const SampleSet& samples, double rtol, double atol) {
  if (samples.evaluation.constraint_violations.empty()) {
    fail(ErrorKind::Value, "constraint violation is empty");
  }
  // Unlike best(), a set without constraint violations is refused here.
  return best(samples, ObjectiveSense::Minimize, rtol, atol);
}

SampleSet best(const SampleSet& samples, ObjectiveSense sense, double rtol, double atol) {
  const Evaluation& evaluation = samples.evaluation;
  std::vector<size_t> feasible;
  if (evaluation.constraint_violations.empty()) {
    // A model without constraints: every sample is feasible.
    feasible.resize(samples.record.num_occurrences.size());
    std::iota(feasible.begin(), feasible.end(), size_t{0});
    require_objective(evaluation.objective, feasible.size(),
                      "the record holds " + std::to_string(feasible.size()) + " samples");
  } else {
    const Values total = total_violation(evaluation.constraint_violations);
    // Positions come from the totals, so the objective must be at least as long before best_of
    // indexes it.
    require_objective(evaluation.objective, total.size(),
                      "the constraint violations hold " + std::to_string(total.size()));
    feasible = positions_where(total, rtol, atol, true);
  }
  return select(samples, best_of(evaluation.objective, feasible, sense));
}

std::vector<ConstraintSummary> violation_summary(const SampleSet& samples, double rtol,
                                                 double atol) {
  const std::vector<int64_t>& occurrences = samples.record.num_occurrences;
  std::vector<ConstraintSummary> summary;
  for (const auto& [name, violations] : samples.evaluation.constraint_violations) {
    if (violations.size() != occurrences.size()) {
      fail(ErrorKind::Value, "the constraint " + name + " has " +
                                 std::to_string(violations.size()) + " violations but the record " +
                                 std::to_string(occurrences.size()) + " samples");
    }
    double satisfied_samples = 0, satisfied_occurrences = 0, all_occurrences = 0, total = 0;
    // Starting at 0, the largest violation never reports below zero, and fmax passes over NaN
    // violations, although a NaN still makes the sum and the mean NaN.
    double largest = violations.empty() ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    for (size_t i = 0; i < violations.size(); ++i) {
      const bool ok = satisfied(violations[i], rtol, atol);
      satisfied_samples += ok;
      satisfied_occurrences += ok ? static_cast<double>(occurrences[i]) : 0.0;
      all_occurrences += static_cast<double>(occurrences[i]);
      total += violations[i];
      largest = std::fmax(largest, violations[i]);
    }
    // With no samples the divisions are 0/0 and give NaN; the occurrence fraction is also NaN when
    // all occurrences sum to zero.
    const double count = static_cast<double>(violations.size());
    summary.push_back({name, satisfied_samples / count, satisfied_occurrences / all_occurrences,
                       total / count, largest});
  }
  return summary;
}

namespace {

template <class Map>
std::string names_of(const Map& map) {
  std::string names;
  // Names are joined in map order with commas, as "[x, y]".
  for (const auto& entry : map) names += (names.empty() ? "" : ", ") + entry.first;
  return "[" + names + "]";
}

template <class Map>
void require_same_names(const Map& first, const Map& other, const char* what) {
  bool same = first.size() == other.size();
  // Both maps are ordered by key, so equal key sets walk in step; the size check comes first so b
  // never runs past the end of other.
  for (auto a = first.begin(), b = other.begin(); same && a != first.end(); ++a, ++b) {
    same = a->first == b->first;
  }
  if (!same) {
    fail(ErrorKind::Value, std::string("cannot concatenate sample sets with different ") + what +
                               ": " + names_of(first) + " and " + names_of(other));
  }
}

size_t sample_count(const SampleSet& set) { return set.record.num_occurrences.size(); }

}  // namespace

SampleSet concatenate(std::span<const SampleSet* const> sets) {
  SampleSet merged;
  // The result starts sparse so extend can append to it; with no sets holding samples it stays
  // empty with default timing.
  merged.record.solution = SparseSolution{};
  const SampleSet* first = nullptr;  // the first set that holds samples
  for (const SampleSet* set : sets) {
    if (sample_count(*set) == 0) continue;  // nothing to line up, whatever its format
    extend(merged.record, set->record);     // refuses a dense record
    // Every later set is compared with the first one that held samples.
    if (first) {
      require_same_names(std::get<SparseSolution>(first->record.solution),
                         std::get<SparseSolution>(set->record.solution), "decision variables");
      require_same_names(first->evaluation.constraint_violations,
                         set->evaluation.constraint_violations, "constraints");
      require_same_names(first->evaluation.penalty, set->evaluation.penalty, "penalty terms");
    } else {
      first = set;
    }
    extend(merged.evaluation, set->evaluation);
  }
  return merged;
}

}  // namespace vn
