#include "instance/instantiate.hpp"

#include <cmath>

#include "evaluate/entry_text.hpp"
#include "evaluate/part_errors.hpp"
#include "instance/assembly.hpp"
#include "model/depth_guard.hpp"
#include "model/error.hpp"

namespace vn {

namespace {

[[noreturn]] void data_error(const std::string& message) { fail(ErrorKind::Value, message); }

// The entries of a bound that is an array, row-major; it must have the variable's shape.
std::span<const double> array_bound(const Views& views, const InstanceVariable& variable,
                                    const char* which) {
  const InstanceArray& array = *views.array;
  const auto wrong_shape = [&] {
    data_error(std::string("the ") + which + " bound of the decision variable " + variable.name +
               " must have its shape " + shape_text(variable.shape) + " with this data");
  };
  if (views.ndim() != variable.shape.size()) wrong_shape();
  uint64_t low = views.item(0);
  uint64_t high = low + 1;
  for (size_t axis = 0; axis < variable.shape.size(); ++axis) {
    const std::vector<uint64_t>& offsets = array.offsets[views.level + axis];
    for (uint64_t item = low; item < high; ++item) {
      if (offsets[item + 1] - offsets[item] != variable.shape[axis]) wrong_shape();
    }
    low = offsets[low];
    high = offsets[high];
  }
  return {array.values.data() + low, array.values.data() + high};
}

class Builder {
 public:
  Builder(const Program& program, const ExpansionHooks& hooks)
      : program_(program), expansion_(program, instance_.variables, instance_.nodes, hooks) {}

  Instance build() {
    instance_.sense = program_.sense;
    add_columns();
    Assembly assembly(instance_.columns());
    instance_.objective.linear.assign(instance_.columns(), 0.0);
    if (program_.objective != kNoNode) {
      in_part("the objective", [&] { add_objective(assembly); });
    }
    for (const ProgramPart& part : program_.constraints) {
      in_part("constraint " + part.name,
              [&] { instance_.constraints.push_back(build_part(part, assembly)); });
    }
    for (const ProgramPart& part : program_.penalties) {
      in_part("penalty term " + part.name,
              [&] { instance_.penalties.push_back(build_part(part, assembly)); });
    }
    return std::move(instance_);
  }

 private:
  void add_columns() {
    for (const ProgramVariable& variable : program_.variables) {
      InstanceVariable columns{variable.name, variable.kind, {}, instance_.columns(), 1};
      for (ProgramNodeId axis : variable.shape) {
        const int64_t length = (*expansion_.whole_numbers(axis, root_))[0];
        if (length < 0) {
          data_error("the decision variable " + variable.name + " has a negative length " +
                     std::to_string(length) + " at axis " + std::to_string(columns.shape.size()));
        }
        columns.shape.push_back(static_cast<uint64_t>(length));
        columns.size = length == 0 ? 0
                                   : std::min(columns.size * static_cast<uint64_t>(length),
                                              kMaxInstanceColumns + 1);
      }
      if (columns.first_column + columns.size > kMaxInstanceColumns) {
        data_error("the decision variable " + variable.name + " takes the columns of an instance " +
                   "beyond the most it may have (" + std::to_string(kMaxInstanceColumns) + ")");
      }
      if (variable.kind == DecisionVarKind::Binary) {
        instance_.lower.resize(instance_.lower.size() + columns.size, 0.0);
        instance_.upper.resize(instance_.upper.size() + columns.size, 1.0);
      } else {
        add_bound(instance_.lower, variable.lower, variable.lower_is_array, columns, "lower");
        add_bound(instance_.upper, variable.upper, variable.upper_is_array, columns, "upper");
      }
      instance_.variables.push_back(std::move(columns));
    }
  }

  // The objective, a term at a time where it is a sum of terms. A sum, and the sums directly
  // within it, go into the costs a chunk of indices at a time, without being gathered first;
  // their constants add up row by row as a gathered sum's would. The terms of higher degree of
  // every term are merged once all are in, as the objective's pairs and monomials are merged
  // across its terms.
  void add_objective(Assembly& assembly) {
    Batch rest = Batch::of_numbers(1, Numbers::uniform(0));
    double constant = 0;
    const ProgramNode& top = program_[program_.objective];
    const bool terms = top.op == Op::Commutative && top.has_variable &&
                       static_cast<CommutativeKind>(top.kind) == CommutativeKind::Add;
    for (uint32_t k = 0; k < (terms ? top.child_count : 1); ++k) {
      Buffer<double> term_constant;
      add_objective_term(terms ? program_.child(top, k) : program_.objective, root_,
                         "the objective", term_constant, rest, assembly);
      if (!term_constant.empty()) constant += term_constant[0];
    }
    rest.constant = Numbers::uniform(constant);
    assembly.add_objective(std::move(rest), instance_.objective);
  }

  // Adds the expression `id` at every row of `frame` to the objective: each row's constant to
  // `constants` (one per row, made on first need), its linear terms to the costs, and its
  // terms of higher degree to `rest`.
  void add_objective_term(ProgramNodeId id, const Frame& frame, const char* what,
                          Buffer<double>& constants, Batch& rest, Assembly& assembly) {
    DepthGuard guard;
    const ProgramNode& node = program_[id];
    if (node.op == Op::Reduction && node.has_variable &&
        static_cast<ReductionKind>(node.kind) == ReductionKind::Sum) {
      expansion_.for_each_sum_chunk(node, frame, [&](const Frame& child, uint64_t) {
        Buffer<double> inner;
        add_objective_term(program_.reductions[node.id].body, child, "a sum", inner, rest,
                           assembly);
        if (inner.empty()) return;
        if (constants.empty()) constants.assign(frame.rows(), 0.0);
        const RowId* parent = child.parent_rows().data();
        for (size_t r = 0; r < child.rows(); ++r) constants[parent[r]] += inner[r];
      });
      return;
    }
    Batch batch = expansion_.expand(id, frame);
    expansion_.count_monomials(batch, what);
    if (!(batch.constant.is_uniform() && batch.constant.value() == 0)) {
      if (constants.empty()) constants.assign(frame.rows(), 0.0);
      for (size_t r = 0; r < batch.rows; ++r) constants[r] += batch.constant[r];
    }
    assembly.add_objective_linear(batch, instance_.objective);
    if (batch.quadratic_coefficients.empty() && batch.higher.size() == 0) return;
    batch.constant = Numbers::uniform(0);
    batch.linear_rows.clear();
    batch.linear_factors.clear();
    batch.linear_coefficients.clear();
    add_to_parents(rest, std::move(batch), Buffer<RowId>(frame.rows(), 0));  // the one row
  }

  // Appends each entry's bound.
  void add_bound(Buffer<double>& into, ProgramNodeId id, bool is_array,
                 const InstanceVariable& variable, const char* which) {
    if (is_array) {
      const std::span<const double> entries =
          array_bound(expansion_.views(id, root_), variable, which);
      into.insert(into.end(), entries.begin(), entries.end());
    } else {
      into.resize(into.size() + variable.size,
                  id == kNoNode ? 0.0 : expansion_.numbers(id, root_)[0]);
    }
  }

  // Calls f(tuples, expected) for the index tuples of the forall list from item k on, a chunk
  // at a time, `expected` the number of tuples the part is likely to have in all, judged from
  // the candidates of each level's chunk.
  template <class F>
  void for_each_tuples(const ProgramPart& part, const Frame& frame, size_t k, uint64_t expected,
                       F&& f) {
    if (k == part.forall.size()) return f(frame, expected);
    const ProgramBinding& binding = part.forall[k];
    // Without a condition every tuple is a row: too many are refused before any is made.
    const uint64_t limit = binding.condition == kNoNode ? kMaxInstanceRows - rows_ : UINT64_MAX;
    uint64_t candidates = 0;
    expansion_.for_each_chunk(
        frame, binding, true, limit, "the forall",
        [&](const Frame& child) {
          // A condition may keep any share of the candidates: past one, only the tuples seen.
          const uint64_t per_row = candidates / std::max<size_t>(frame.rows(), 1);
          const uint64_t next = binding.condition == kNoNode
                                    ? std::min<uint64_t>(expected * per_row, kMaxInstanceRows)
                                    : 0;
          for_each_tuples(part, child, k + 1, std::max<uint64_t>(next, child.rows()), f);
        },
        &candidates);
  }

  InstancePart build_part(const ProgramPart& program_part, Assembly& assembly) {
    InstancePart part;
    part.name = program_part.name;
    part.sense = program_part.sense;
    for (const ProgramBinding& binding : program_part.forall) {
      part.elements.push_back(program_.elements[binding.element]);
    }
    part.forall.columns = program_part.forall.size();
    for_each_tuples(program_part, root_, 0, 1, [&](const Frame& tuples, uint64_t expected) {
      rows_ += tuples.rows();
      if (rows_ > kMaxInstanceRows) {
        data_error("the forall holds more index tuples than an instance may hold (" +
                   std::to_string(kMaxInstanceRows) + " in all)");
      }
      if (part.rows == 0) part.forall.data.reserve(expected * part.forall.columns);
      add_forall_rows(program_part, tuples, part.forall);
      Batch rows = expansion_.expand(program_part.left, tuples);
      if (program_part.right != kNoNode) {
        Batch right = expansion_.expand(program_part.right, tuples);
        scale(right, Numbers::uniform(-1));
        add_into(rows, std::move(right));
      }
      expansion_.count_monomials(rows, "the part");
      assembly.add_rows(std::move(rows), part, expected);
    });
    return part;
  }

  // Each tuple's row of the forall table: each element's value, or its position in its set
  // when the value is not a whole number.
  void add_forall_rows(const ProgramPart& part, const Frame& tuples, IndexTable& table) {
    const size_t columns = part.forall.size();
    const size_t first = table.data.size();
    table.data.resize(first + tuples.rows() * columns);
    table.rows += tuples.rows();
    for (size_t k = 0; k < columns; ++k) {
      const uint32_t element = part.forall[k].element;
      int64_t* out = table.data.data() + first + k;
      if (const Indices whole = tuples.whole_values(element)) {  // an element over a range
        for (size_t r = 0; r < tuples.rows(); ++r) out[r * columns] = (*whole)[r];
        continue;
      }
      const Numbers* values = std::get_if<Numbers>(tuples.values_of(element));
      const Numbers& positions =
          std::get<Numbers>(*tuples.values_of(Expansion::position_id(element)));
      for (size_t r = 0; r < tuples.rows(); ++r) {
        const double v = values ? (*values)[r] : 0.0;
        const bool whole = values && v == std::floor(v) && std::fabs(v) < 9.0e15;
        out[r * columns] = static_cast<int64_t>(whole ? v : positions[r]);
      }
    }
  }

  const Program& program_;
  Instance instance_;
  Expansion expansion_;
  const Frame root_;
  uint64_t rows_ = 0;  // forall index tuples so far, all parts together
};

}  // namespace

Instance instantiate(const Program& program, const ExpansionHooks& hooks) {
  return Builder(program, hooks).build();
}

}  // namespace vn
