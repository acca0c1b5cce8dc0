#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vn {

using Values = std::vector<double>;
using ValueMap = std::map<std::string, Values>;  // ordered by name

// The forall index tuples of one constraint: `rows` tuples of `columns` indices, row-major.
struct IndexTable {
  uint64_t rows = 0;
  uint64_t columns = 0;
  std::vector<int64_t> data;
  friend bool operator==(const IndexTable&, const IndexTable&) = default;
};
using IndexTables = std::map<std::string, IndexTable>;

// A model evaluated on every sample. Per sample are energy, objective, each array of
// constraint_violations and penalty, and each entry of constraint_values; constraint_forall
// is shared by all samples. An unset field is empty.
struct Evaluation {
  Values energy;
  Values objective;
  ValueMap constraint_violations;
  IndexTables constraint_forall;
  std::vector<ValueMap> constraint_values;
  ValueMap penalty;
  friend bool operator==(const Evaluation&, const Evaluation&) = default;
};

// A field of an Evaluation: its name and where the evaluation keeps it.
template <class T>
struct EvaluationField {
  const char* name;
  T Evaluation::* member;
};

// The fields in their order, the one description that the constructor, the dicts and JSON all
// follow. The members differ in type, so the table is a tuple; with_evaluation_field reaches
// one entry by its position.
inline constexpr std::tuple kEvaluationFields{
    EvaluationField<Values>{"energy", &Evaluation::energy},
    EvaluationField<Values>{"objective", &Evaluation::objective},
    EvaluationField<ValueMap>{"constraint_violations", &Evaluation::constraint_violations},
    EvaluationField<IndexTables>{"constraint_forall", &Evaluation::constraint_forall},
    EvaluationField<std::vector<ValueMap>>{"constraint_values", &Evaluation::constraint_values},
    EvaluationField<ValueMap>{"penalty", &Evaluation::penalty},
};
inline constexpr size_t kEvaluationFieldCount = std::tuple_size_v<decltype(kEvaluationFields)>;
inline constexpr auto kEvaluationFieldNames = std::apply(
    [](const auto&... field) { return std::array<const char*, sizeof...(field)>{field.name...}; },
    kEvaluationFields);

// Calls f(field) for every entry of kEvaluationFields, in order.
template <class F>
void for_each_evaluation_field(F&& f) {
  std::apply([&](const auto&... field) { (f(field), ...); }, kEvaluationFields);
}

// Calls f(field) with the entry at `position` of kEvaluationFields.
template <class F>
void with_evaluation_field(size_t position, F&& f) {
  size_t i = 0;
  std::apply([&](const auto&... field) { ((i++ == position ? f(field) : void()), ...); },
             kEvaluationFields);
}

// The samples at the given increasing positions; rules as for records.
Evaluation select(const Evaluation& evaluation, std::span<const size_t> positions);

// Appends the samples of `more`; constraint_forall tables are merged by name and must agree.
void extend(Evaluation& into, const Evaluation& more);

// The element-wise sum of the violation arrays, in name order. ValueError when their
// lengths differ.
Values total_violation(const ValueMap& violations);

std::string to_text(const Evaluation& evaluation);
std::string to_json(const Evaluation& evaluation);
Evaluation evaluation_from_json(std::string_view text);

}  // namespace vn
