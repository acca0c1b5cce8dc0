/*
 * Validates an instance's flat arrays against each other, raising a value error through require
 * with a message naming what does not fit. check_instance first fixes the column count from the
 * variables' shapes. It then checks the function nodes, the objective and every constraint and
 * penalty against that count and the node count. The helpers check the shared layouts: offset
 * arrays, column ids, monomial factors, quadratic term arrays and term-to-row lists.
 */
#include "instance/instance_check.hpp"

#include <algorithm>

#include "model/error.hpp"

namespace vn {

namespace {

void require(bool holds, const std::string& what) {
  if (!holds) fail(ErrorKind::Value, "the instance's arrays do not fit together: " + what);
}

// Offsets into an array of `size` entries: from 0, never decreasing, ending at the size.
void check_offsets(std::span<const uint64_t> offsets, uint64_t size, const std::string& what) {
  // Sorted here means non-decreasing, so an empty range such as [0, 0] is allowed; with the front
  // at 0 and the back at size, every range lies inside the entries.
  require(!offsets.empty() && offsets.front() == 0 && offsets.back() == size &&
              std::is_sorted(offsets.begin(), offsets.end()),
          what + " are no offsets into its entries");
}

void check_column(int64_t column, uint64_t columns, const std::string& what) {
  require(column >= 0 && static_cast<uint64_t>(column) < columns, what + " names no column");
}

// Factors are columns, or nodes below `nodes`.
void check_monomials(const Monomials& m, uint64_t columns, uint64_t nodes, bool with_nodes,
                     const std::string& what) {
  // The starts are checked before the factors are read, so each monomial's factor range lies
  // within the factors array.
  require(m.start.size() == m.coefficients.size() + 1, what + " have as many starts as monomials");
  check_offsets(m.start, m.factors.size(), what);
  for (FactorId f : m.factors) {
    if (is_node_factor(f)) {
      require(with_nodes && node_of(f) < nodes, what + " name a node that is not before them");
    } else {
      check_column(f, columns, what);
    }
  }
}

void check_quadratic(const QuadraticTerms& q, uint64_t columns, const std::string& what) {
  require(q.a.size() == q.coefficients.size() && q.b.size() == q.coefficients.size(),
          what + " have as many columns as coefficients");
  for (size_t t = 0; t < q.coefficients.size(); ++t) {
    check_column(q.a[t], columns, what);
    check_column(q.b[t], columns, what);
  }
}

void check_rows(const std::vector<uint64_t>& rows, size_t terms, uint64_t count,
                const std::string& what) {
  require(rows.size() == terms, what + " have a row each");
  // Sorted rows mean the last one is the largest, so checking it alone keeps every row below
  // count.
  require(std::is_sorted(rows.begin(), rows.end()) && (rows.empty() || rows.back() < count),
          what + " are grouped by row, in range");
}

void check_part(const InstancePart& part, uint64_t columns, uint64_t nodes) {
  const std::string name = "the part " + part.name;
  // The forall table must be rows by elements, with exactly that many entries.
  require(part.forall.rows == part.rows && part.forall.columns == part.elements.size() &&
              part.forall.data.size() == part.rows * part.elements.size(),
          name + " has a forall table of its rows and elements");
  require(part.constant.size() == part.rows, name + " has a constant per row");
  require(part.row_start.size() == part.rows + 1, name + " has a start per row");
  // This makes row_start a valid offset array into columns, so row r's linear terms are
  // columns[row_start[r] .. row_start[r + 1]).
  check_offsets(part.row_start, part.columns.size(), name + "'s row starts");
  require(part.coefficients.size() == part.columns.size(), name + " has a coefficient per column");
  for (ColumnId c : part.columns) check_column(c, columns, name);
  check_quadratic(part.quadratic, columns, name + "'s quadratic terms");
  check_rows(part.quadratic_rows, part.quadratic.size(), part.rows, name + "'s quadratic terms");
  check_monomials(part.higher, columns, nodes, true, name + "'s higher terms");
  check_rows(part.higher_rows, part.higher.size(), part.rows, name + "'s higher terms");
  check_monomials(part.nonlinear, columns, nodes, true, name + "'s nonlinear terms");
  check_rows(part.nonlinear_rows, part.nonlinear.size(), part.rows, name + "'s nonlinear terms");
}

}  // namespace

void check_instance(const Instance& instance) {
  uint64_t columns = 0;
  for (const InstanceVariable& variable : instance.variables) {
    require(variable.first_column == columns,
            "the variable " + variable.name + " does not start where the one before ends");
    uint64_t size = 1;
    for (uint64_t length : variable.shape) {
      // Dividing instead of multiplying keeps the check itself from overflowing and keeps size at
      // most 2^40. Shape [2^20, 2^20] passes with size 2^40, while a further length of 2 fails
      // because 2^40 > 2^40 / 2. A zero length skips the check and makes the size 0.
      require(length == 0 || size <= (uint64_t{1} << 40) / length,
              "the variable " + variable.name + " is too large");
      size *= length;
    }
    require(variable.size == size, "the variable " + variable.name + " has not its shape's size");
    columns += size;
  }
  // This keeps every column id within ColumnId, a 32-bit signed integer.
  require(columns < (uint64_t{1} << 31), "the instance has too many columns");
  require(instance.lower.size() == columns && instance.upper.size() == columns,
          "the bounds are not one per column");

  const FunctionNodes& nodes = instance.nodes;
  require(nodes.first_argument.size() == nodes.size() + 1, "the nodes have a start each");
  check_offsets(nodes.first_argument, nodes.argument_constant.size(), "the nodes' arguments");
  require(nodes.first_term.size() == nodes.argument_constant.size() + 1,
          "the nodes' arguments have a start each");
  check_offsets(nodes.first_term, nodes.terms.size(), "the nodes' argument terms");
  // This is checked first so that start, indexed by first_term values, and the factors can be read
  // safely in the loop below.
  check_monomials(nodes.terms, columns, nodes.size(), true, "the nodes' argument terms");
  for (size_t n = 0; n < nodes.size(); ++n) {
    require(nodes.first_argument[n + 1] > nodes.first_argument[n], "a node has no argument");
    // first_term values are offsets into the terms' monomials, checked above, so first and last
    // bound node n's monomials, and terms.start gives their factors.
    const uint64_t first = nodes.first_term[nodes.first_argument[n]];
    const uint64_t last = nodes.first_term[nodes.first_argument[n + 1]];
    for (uint64_t k = nodes.terms.start[first]; k < nodes.terms.start[last]; ++k) {
      const FactorId f = nodes.terms.factors[k];
      // Node n may use only nodes 0 to n - 1, so nodes computed in index order find their
      // arguments' nodes already computed; node 0 uses none.
      require(!is_node_factor(f) || node_of(f) < n, "a node's argument uses a later node");
    }
  }

  const InstanceObjective& objective = instance.objective;
  require(objective.linear.size() == columns, "the objective has not a cost per column");
  check_quadratic(objective.quadratic, columns, "the objective's quadratic terms");
  check_monomials(objective.higher, columns, nodes.size(), true, "the objective's higher terms");
  check_monomials(objective.nonlinear, columns, nodes.size(), true,
                  "the objective's nonlinear terms");
  // Constraints and penalties share one layout and are checked alike against the same counts.
  for (const InstancePart& part : instance.constraints) check_part(part, columns, nodes.size());
  for (const InstancePart& part : instance.penalties) check_part(part, columns, nodes.size());
}

}  // namespace vn
