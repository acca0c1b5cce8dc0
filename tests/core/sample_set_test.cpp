/*
 * Tests the sample-set code. It covers float formatting in four styles, conversion between sparse
 * coordinate and dense forms of per-variable solutions with bounds on the shapes they claim, and
 * the Ragged container of variable-length runs. It also covers picking the best samples by
 * objective and constraint violation, and stacking a variable's per-sample values into one array.
 * Errors are compared as text through a helper that turns a thrown core Error into its message, so
 * a wrong kind or a missing throw shows up as a distinct string.
 */
#include <cmath>
#include <limits>
#include <string>

#include "check.hpp"
#include "model/error.hpp"
#include "sample_set/float_text.hpp"
#include "sample_set/ragged.hpp"
#include "sample_set/record.hpp"
#include "sample_set/sample_set.hpp"

namespace vn {

namespace {

// Returns the message when body throws an Error of the given kind, the message after "wrong kind:
// " for another kind, and "no error" when nothing is thrown; exceptions of other types pass
// through.
template <class F>
std::string error_of(F&& body, ErrorKind kind) {
  try {
    body();
  } catch (const Error& error) {
    if (error.kind() == kind) return error.what();
    return "wrong kind: " + std::string(error.what());
  }
  return "no error";
}

// A single-sample record: variable x holds one coordinate entry with the given axis count,
// coordinates, values and shape. The record's second field has one entry per sample, as in the
// other records here.
Record sparse_record(std::vector<uint64_t> indices, size_t axes, std::vector<double> values,
                     std::vector<uint64_t> shape) {
  CooSeries series;
  series.push({axes, indices, values, shape});
  return {SparseSolution{{"x", series}}, {1}};
}

}  // namespace

VN_TEST(float_styles) {
  struct Case {
    double value;
    const char *json, *debug, *display, *python;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Json writes NaN and infinities as null, and Python puts a sign and at least two digits in
  // exponents. Json turns to an exponent below 1e-5 while Debug already does at 1e-5; both do at
  // 1e16. Display has no exponent in these rows, and 1.5e300 has no Display text, so that check is
  // skipped.
  const Case cases[] = {
      {1.0, "1.0", "1.0", "1", "1.0"},
      {-0.0, "-0.0", "-0.0", "-0", "-0.0"},
      {0.5, "0.5", "0.5", "0.5", "0.5"},
      {1e-7, "1e-7", "1e-7", "0.0000001", "1e-07"},
      {1e-5, "0.00001", "1e-5", "0.00001", "1e-05"},
      {1e-4, "0.0001", "0.0001", "0.0001", "0.0001"},
      {1e15, "1000000000000000.0", "1000000000000000.0", "1000000000000000", "1000000000000000.0"},
      {1e16, "1e16", "1e16", "10000000000000000", "1e+16"},
      {1.5e300, "1.5e300", "1.5e300", nullptr, "1.5e+300"},
      {123.25, "123.25", "123.25", "123.25", "123.25"},
      {std::nan(""), "null", "NaN", "NaN", "nan"},
      {-inf, "null", "-inf", "-inf", "-inf"},
  };
  // Each value after a longer one: a text must not pick up what an earlier one left behind.
  for (const Case& c : cases) {
    VN_CHECK(float_text(-2.5e-300, FloatStyle::Json) == "-2.5e-300");
    VN_CHECK(float_text(c.value, FloatStyle::Json) == c.json);
    VN_CHECK(float_text(c.value, FloatStyle::Debug) == c.debug);
    if (c.display) VN_CHECK(float_text(c.value, FloatStyle::Display) == c.display);
    VN_CHECK(float_text(c.value, FloatStyle::Python) == c.python);
  }
}

// Shapes come from outside: no conversion may allocate what they claim before checking it.
VN_TEST(dense_conversion_refuses_hostile_shapes_before_allocating) {
  // With 2^40 per axis, the two-axis shape claims 2^80 elements, past what a 64-bit count holds,
  // and the one-axis shape claims 2^40; the third shape is one past the dense bound.
  const uint64_t huge = uint64_t{1} << 40;
  for (auto shape : {std::vector<uint64_t>{huge, huge}, std::vector<uint64_t>{huge},
                     std::vector<uint64_t>{kMaxDenseElements + 1}}) {
    Record record = sparse_record({0, 0}, shape.size(), {1.0}, shape);
    // A one-axis shape gets one coordinate instead of two, so the entry's coordinates match its
    // axis count.
    if (shape.size() == 1) record = sparse_record({0}, 1, {1.0}, shape);
    const std::string message = error_of([&] { to_dense(record); }, ErrorKind::Value);
    // Either message is accepted, since the test does not fix which check meets each shape first.
    VN_CHECK(message.find("more than one conversion may allocate") != std::string::npos ||
             message.find("is too large for an array") != std::string::npos);
  }
  // Many entries that each fit must not add up past the bound either.
  CooSeries series;
  // With K = kMaxDenseElements, each entry claims K/2 + 1 elements, which fits alone, but two of
  // them claim at least K + 1.
  const std::vector<uint64_t> shape{kMaxDenseElements / 2 + 1};
  for (int i = 0; i < 2; ++i) series.push({1, {}, {}, shape});
  Record record{SparseSolution{{"x", series}}, {1, 1}};
  VN_CHECK(error_of([&] { to_dense(record); }, ErrorKind::Value) != "no error");
}

VN_TEST(dense_conversion_reports_coordinates_outside_the_shape) {
  VN_CHECK(error_of(
               [] {
                 // Row 2 lies outside a shape of 2 rows, whose indices run 0 and 1.
                 to_dense(sparse_record({2, 0}, 2, {1.0}, {2, 3}));
               },
               ErrorKind::Index) ==
           "Failed to get a mutable reference to the array at [2, 0]. This might be caused by "
           "the shape mismatch. shape: [2, 3]");
  VN_CHECK(error_of(
               [] {
                 // One coordinate against a two-axis shape is also reported as a shape mismatch.
                 to_dense(sparse_record({1}, 1, {1.0}, {2, 3}));
               },
               ErrorKind::Index) ==
           "Failed to get a mutable reference to the array at [1]. This might be caused by the "
           "shape mismatch. shape: [2, 3]");
}

VN_TEST(sparse_and_dense_forms_convert_both_ways) {
  DenseSeries dense;
  // to_sparse drops zeros of either sign but keeps NaN, so the four stored values are 1, 2, NaN
  // and 3.
  dense.push(std::vector<double>{0.0, 1.0, -0.0, 2.0, std::nan(""), 3.0},
             std::vector<uint64_t>{2, 3});
  // This sample, with an empty shape, holds one scalar; the next sample has a shape with a
  // zero-length axis and no values.
  dense.push(std::vector<double>{4.0}, std::vector<uint64_t>{});
  dense.push(std::vector<double>{}, std::vector<uint64_t>{2, 0});
  const Record record{DenseSolution{{"x", dense}}, {1, 2, 3}};
  const Record sparse = to_sparse(record);
  const CooEntry first = std::get<SparseSolution>(sparse.solution).at("x")[0];
  VN_CHECK(first.values.size() == 4 && first.axes == 2);
  // The third stored value, NaN, sits at flat position 4 of a 2 by 3 array, which is row 4 / 3 =
  // 1, column 4 % 3 = 1.
  VN_CHECK(first.axis(0)[2] == 1 && first.axis(1)[2] == 1 && std::isnan(first.values[2]));
  const Record back = to_dense(sparse);
  const auto& x = std::get<DenseSolution>(back.solution).at("x");
  // The round trip restores every shape, the scalar sample and the empty sample, not only the
  // dense 2 by 3 one.
  VN_CHECK(x.shapes == dense.shapes && x.data[1][0] == 4.0 && x.data[2].empty());
  VN_CHECK(std::isnan(x.data[0][4]) && x.data[0][5] == 3.0);
}

// Whether run boundaries are stored depends on the runs alone, so equal runs compare equal
// however they were built.
VN_TEST(ragged_runs_of_equal_and_unequal_length) {
  using Runs = Ragged<int>;
  auto of = [](std::initializer_list<std::vector<int>> runs) {
    Runs ragged;
    for (const auto& run : runs) ragged.push(run);
    return ragged;
  };
  const Runs mixed = of({{1, 2}, {3}, {4, 5}});
  VN_CHECK(mixed.size() == 3 && mixed[1].size() == 1 && mixed[2][1] == 5);
  const size_t ends[] = {0, 2};
  // select builds a new Ragged from the runs at the given positions, in the given order.
  VN_CHECK(mixed.select(ends) == of({{1, 2}, {4, 5}}));
  const size_t middle[] = {1, 1};
  // Positions may repeat, which duplicates a run.
  VN_CHECK(mixed.select(middle) == of({{3}, {3}}));
  Runs joined = of({{1, 2}});
  joined.append(of({{3}, {4, 5}}));
  VN_CHECK(joined == mixed);
  Runs uniform = of({{1, 2}, {3, 4}});
  const size_t reversed[] = {1, 0};
  VN_CHECK(uniform.select(reversed) == of({{3, 4}, {1, 2}}));
  // Pushing an empty run onto runs of equal length makes them unequal, and the earlier runs must
  // still read as before.
  uniform.push(std::vector<int>{});
  VN_CHECK(uniform.size() == 3 && uniform[2].empty() && uniform[1][1] == 4);
}

VN_TEST(lowest_refuses_an_objective_shorter_than_the_violations) {
  SampleSet samples;
  // Three violations against one objective value: the lengths must agree.
  samples.evaluation.constraint_violations["c"] = {0.0, 0.0, 0.0};
  samples.evaluation.objective = {1.0};
  VN_CHECK(error_of([&] { lowest(samples, 1e-5, 1e-8); }, ErrorKind::Value) ==
           "the objective holds 1 values but the constraint violations hold 3");
}

namespace {

// Sample i has the objective objective[i] and, when violations are given, that violation.
SampleSet judged(std::vector<double> objective, std::vector<double> violations = {}) {
  SampleSet samples;
  // Each sample occurs once and its energy is its position, so the energies of a result name the
  // samples it kept.
  samples.record.num_occurrences.assign(objective.size(), 1);
  samples.evaluation.energy.resize(objective.size());
  for (size_t i = 0; i < objective.size(); ++i) samples.evaluation.energy[i] = double(i);
  samples.evaluation.objective = std::move(objective);
  if (!violations.empty()) samples.evaluation.constraint_violations["c"] = std::move(violations);
  return samples;
}

}  // namespace

VN_TEST(best_in_either_sense_keeps_ties_and_passes_over_nan_and_infeasible_samples) {
  const double nan = std::nan("");
  struct Case {
    SampleSet samples;
    ObjectiveSense sense;
    std::vector<double> kept;  // the energies, that is the positions, of the kept samples
  };
  // In the first two cases sample 3 has violation 1 and is infeasible. Maximising then keeps the
  // tied 5.0 at positions 1 and 2, and minimising keeps 2.0 at position 0. NaN objectives are
  // never kept, and no feasible samples or no samples at all give an empty result.
  const Case cases[] = {
      {judged({2.0, 5.0, 5.0, 9.0}, {0.0, 0.0, 0.0, 1.0}), ObjectiveSense::Maximize, {1.0, 2.0}},
      {judged({2.0, 5.0, 5.0, 9.0}, {0.0, 0.0, 0.0, 1.0}), ObjectiveSense::Minimize, {0.0}},
      {judged({nan, 1.0, -1.0}), ObjectiveSense::Maximize, {1.0}},  // no constraints
      {judged({nan, 1.0, -1.0}), ObjectiveSense::Minimize, {2.0}},
      {judged({nan, nan}), ObjectiveSense::Maximize, {}},
      {judged({1.0}, {1.0}), ObjectiveSense::Maximize, {}},
      {judged({}), ObjectiveSense::Minimize, {}},
  };
  for (const Case& c : cases) {
    VN_CHECK(best(c.samples, c.sense, 1e-5, 1e-8).evaluation.energy == c.kept);
  }
  // lowest is best in the minimising sense, and still refuses a model without constraints.
  VN_CHECK(lowest(cases[0].samples, 1e-5, 1e-8) ==
           best(cases[0].samples, ObjectiveSense::Minimize, 1e-5, 1e-8));
  // cases[2] has no constraint violations, which lowest refuses although best accepts it.
  VN_CHECK(error_of([&] { lowest(cases[2].samples, 1e-5, 1e-8); }, ErrorKind::Value) ==
           "constraint violation is empty");
}

VN_TEST(best_refuses_an_objective_shorter_than_the_samples) {
  SampleSet samples = judged({1.0, 2.0});
  // The record keeps two samples while the objective drops to one value.
  samples.evaluation.objective.pop_back();
  VN_CHECK(
      error_of([&] { best(samples, ObjectiveSense::Maximize, 1e-5, 1e-8); }, ErrorKind::Value) ==
      "the objective holds 1 values but the record holds 2 samples");
}

VN_TEST(stacked_values_are_the_same_from_either_format) {
  DenseSeries dense;
  dense.push(std::vector<double>{0.0, 1.0, 2.0, 0.0, 0.0, 3.0}, std::vector<uint64_t>{2, 3});
  dense.push(std::vector<double>{4.0, 0.0, 0.0, 0.0, 5.0, 0.0}, std::vector<uint64_t>{2, 3});
  const Record record{DenseSolution{{"x", dense}}, {1, 1}};
  const std::optional<StackedValues> from_dense = stacked_values(record, "x");
  const std::optional<StackedValues> from_sparse = stacked_values(to_sparse(record), "x");
  VN_CHECK(from_dense && from_sparse);
  // Two samples of shape [2, 3] stack to [2, 2, 3], the samples' flat values laid end to end.
  VN_CHECK((from_dense->shape == std::vector<uint64_t>{2, 2, 3}));
  VN_CHECK((from_dense->data ==
            std::vector<double>{0.0, 1.0, 2.0, 0.0, 0.0, 3.0, 4.0, 0.0, 0.0, 0.0, 5.0, 0.0}));
  // The sparse route fills the dropped zeros back in, so its result matches the dense one.
  VN_CHECK(from_sparse->shape == from_dense->shape && from_sparse->data == from_dense->data);
  // A name not in the solution gives an empty optional instead of an error.
  VN_CHECK(!stacked_values(record, "y"));
  const Record none{DenseSolution{{"x", DenseSeries{}}}, {}};
  // With no samples, the stack has a single axis of length 0.
  VN_CHECK((stacked_values(none, "x")->shape == std::vector<uint64_t>{0}));
}

VN_TEST(stacked_values_refuse_samples_of_different_shapes_and_hostile_shapes) {
  DenseSeries dense;
  dense.push(std::vector<double>{1.0, 2.0}, std::vector<uint64_t>{2});
  // Both samples hold two values but their shapes differ; the refusal names both shapes and their
  // samples.
  dense.push(std::vector<double>{1.0, 2.0}, std::vector<uint64_t>{1, 2});
  const Record record{DenseSolution{{"x", dense}}, {1, 1}};
  VN_CHECK(error_of([&] { stacked_values(record, "x"); }, ErrorKind::Value) ==
           "the samples of x differ in shape: [2] in sample 0, [1, 2] in sample 1");
  const uint64_t huge = uint64_t{1} << 40;
  VN_CHECK(
      error_of([] { stacked_values(sparse_record({0}, 1, {1.0}, {huge}), "x"); }, ErrorKind::Value)
          .find("more than one conversion may allocate") != std::string::npos);
  VN_CHECK(
      error_of([] { stacked_values(sparse_record({3}, 1, {1.0}, {2}), "x"); }, ErrorKind::Index)
          .starts_with("Failed to get a mutable reference to the array at [3]"));
}

}  // namespace vn
