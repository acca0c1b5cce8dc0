/*
 * Builds and combines batches, the per-row polynomials an expression expands to. Sums, scaling and
 * moving a child frame's rows to their parents only append to or rescale the flat per-degree
 * arrays. by_row is the one step that groups monomials by row, and multiply and apply call it
 * before they work row by row. Where a product would expand past kMaxExpandedProduct monomials, or
 * a function's argument has monomials at a row, NodeBuilder copies that row of each argument into
 * the function nodes. That row then gets a single factor standing for the node.
 */
#include "instance/batch.hpp"

#include <algorithm>
#include <cmath>

namespace vn {

namespace {

// Grows `into` once and copies after its old end, so vectors with different allocators, such as a
// Buffer and a std::vector, can be joined.
template <class T, class A, class B>
void append(std::vector<T, A>& into, const std::vector<T, B>& from) {
  const size_t first = into.size();
  into.resize(first + from.size());
  std::copy(from.begin(), from.end(), into.begin() + static_cast<std::ptrdiff_t>(first));
}

// A uniform constant is spread to batch.rows values so that one row can change alone; a per-row
// constant is returned as it is.
Buffer<double>& constants_per_row(Batch& batch) {
  if (batch.constant.is_uniform()) {
    batch.constant = Numbers::per_row(std::move(batch.constant).spread(batch.rows));
  }
  return batch.constant.values();
}

// Python's modulo: the result takes the sign of the divisor, as % does on the data's side.
double floor_mod(double a, double b) {
  // std::fmod keeps the sign of a; where that differs from b's, b is added once. For a = -1 and b
  // = 3, fmod gives -1, the signs differ, and the result is 2; a zero remainder is returned
  // unchanged.
  const double r = std::fmod(a, b);
  return (r != 0 && (r < 0) != (b < 0)) ? r + b : r;
}

}  // namespace

// The factor count picks the arrays. A quadratic term keeps its smaller factor first and a higher
// one its factors sorted, so equal monomials have equal factor lists whatever order they came in.
// A term of no factors goes to the constant, which is made per-row first.
void Batch::add_monomial(RowId row, double coefficient, std::span<const FactorId> factors) {
  switch (factors.size()) {
    case 0:
      constants_per_row(*this)[row] += coefficient;
      return;
    case 1:
      linear_rows.push_back(row);
      linear_factors.push_back(factors[0]);
      linear_coefficients.push_back(coefficient);
      return;
    case 2:
      quadratic_rows.push_back(row);
      quadratic_a.push_back(std::min(factors[0], factors[1]));
      quadratic_b.push_back(std::max(factors[0], factors[1]));
      quadratic_coefficients.push_back(coefficient);
      return;
    default:
      higher_rows.push_back(row);
      // higher.start holds end offsets: the new monomial's factors run from the old end of
      // higher.factors to the new one, which is pushed after them.
      const size_t first = higher.factors.size();
      higher.factors.insert(higher.factors.end(), factors.begin(), factors.end());
      std::sort(higher.factors.begin() + static_cast<std::ptrdiff_t>(first), higher.factors.end());
      higher.start.push_back(higher.factors.size());
      higher.coefficients.push_back(coefficient);
  }
}

// A counting sort by row: start[r + 1] first counts row r's monomials and, once summed, becomes
// the end of row r. Within a row the linear terms come first, then the quadratic, then the higher,
// each in batch order. Example: rows = 2, linear rows [1, 0] and one quadratic at row 1 give start
// [0, 1, 3], places 1 and 0 for the linear terms and 2 for the quadratic, so degree is [1, 1, 2]
// and factor_start [0, 1, 2, 4]. Every row id must be below batch.rows.
RowMonomials by_row(const Batch& batch) {
  RowMonomials grouped;
  grouped.start.assign(batch.rows + 1, 0);
  for (RowId r : batch.linear_rows) ++grouped.start[r + 1];
  for (RowId r : batch.quadratic_rows) ++grouped.start[r + 1];
  for (RowId r : batch.higher_rows) ++grouped.start[r + 1];
  for (size_t r = 0; r < batch.rows; ++r) grouped.start[r + 1] += grouped.start[r];

  // Factors are placed once their monomials' places, and so the factor offsets, are known.
  const size_t count = batch.monomials();
  // place[k] is where monomial k, counted linear then quadratic then higher, lands; next[r] is row
  // r's next free place, starting at the row's start.
  Buffer<uint64_t> place(count);
  Buffer<uint64_t> next(grouped.start.begin(), grouped.start.end() - 1);
  std::vector<uint32_t> degree(count);
  size_t k = 0;
  for (size_t t = 0; t < batch.linear_rows.size(); ++t, ++k) {
    place[k] = next[batch.linear_rows[t]]++;
    degree[place[k]] = 1;
  }
  for (size_t t = 0; t < batch.quadratic_rows.size(); ++t, ++k) {
    place[k] = next[batch.quadratic_rows[t]]++;
    degree[place[k]] = 2;
  }
  for (size_t t = 0; t < batch.higher_rows.size(); ++t, ++k) {
    place[k] = next[batch.higher_rows[t]]++;
    degree[place[k]] = static_cast<uint32_t>(batch.higher.start[t + 1] - batch.higher.start[t]);
  }
  grouped.factor_start.resize(count + 1);
  grouped.factor_start[0] = 0;
  for (size_t p = 0; p < count; ++p)
    grouped.factor_start[p + 1] = grouped.factor_start[p] + degree[p];
  grouped.coefficients.resize(count);
  grouped.factors.resize(grouped.factor_start[count]);

  // The second pass walks the monomials in the same order as the first, so k again names the same
  // monomial and its place.
  k = 0;
  for (size_t t = 0; t < batch.linear_rows.size(); ++t, ++k) {
    grouped.coefficients[place[k]] = batch.linear_coefficients[t];
    grouped.factors[grouped.factor_start[place[k]]] = batch.linear_factors[t];
  }
  for (size_t t = 0; t < batch.quadratic_rows.size(); ++t, ++k) {
    grouped.coefficients[place[k]] = batch.quadratic_coefficients[t];
    grouped.factors[grouped.factor_start[place[k]]] = batch.quadratic_a[t];
    grouped.factors[grouped.factor_start[place[k]] + 1] = batch.quadratic_b[t];
  }
  for (size_t t = 0; t < batch.higher_rows.size(); ++t, ++k) {
    grouped.coefficients[place[k]] = batch.higher.coefficients[t];
    std::copy(
        batch.higher.factors.begin() + static_cast<std::ptrdiff_t>(batch.higher.start[t]),
        batch.higher.factors.begin() + static_cast<std::ptrdiff_t>(batch.higher.start[t + 1]),
        grouped.factors.begin() + static_cast<std::ptrdiff_t>(grouped.factor_start[place[k]]));
  }
  return grouped;
}

// Two uniform constants stay uniform, a uniform one is added to each row of a per-row one (skipped
// where it is zero), and a per-row one makes `into`'s per-row too; both batches must have the same
// rows. Where `into` has no monomials, other's arrays are moved in whole and the constant just
// summed is put back.
void add_into(Batch& into, Batch&& other) {
  if (other.constant.is_uniform()) {
    if (into.constant.is_uniform()) {
      into.constant = Numbers::uniform(into.constant.value() + other.constant.value());
    } else if (other.constant.value() != 0) {
      for (double& v : into.constant.values()) v += other.constant.value();
    }
  } else {
    Buffer<double>& constants = constants_per_row(into);
    const Buffer<double>& added = other.constant.values();
    for (size_t r = 0; r < constants.size(); ++r) constants[r] += added[r];
  }
  if (!other.has_monomials()) return;
  if (!into.has_monomials()) {
    Numbers constant = std::move(into.constant);
    into = std::move(other);
    into.constant = std::move(constant);
    return;
  }
  append(into.linear_rows, other.linear_rows);
  append(into.linear_factors, other.linear_factors);
  append(into.linear_coefficients, other.linear_coefficients);
  append(into.quadratic_rows, other.quadratic_rows);
  append(into.quadratic_a, other.quadratic_a);
  append(into.quadratic_b, other.quadratic_b);
  append(into.quadratic_coefficients, other.quadratic_coefficients);
  // Higher monomials go one at a time because their end offsets must count from into's factors,
  // not other's.
  for (size_t t = 0; t < other.higher_rows.size(); ++t) {
    into.higher_rows.push_back(other.higher_rows[t]);
    into.higher.factors.insert(
        into.higher.factors.end(),
        other.higher.factors.begin() + static_cast<std::ptrdiff_t>(other.higher.start[t]),
        other.higher.factors.begin() + static_cast<std::ptrdiff_t>(other.higher.start[t + 1]));
    into.higher.start.push_back(into.higher.factors.size());
    into.higher.coefficients.push_back(other.higher.coefficients[t]);
  }
}

namespace {

// A uniform factor scales every coefficient alike; a per-row one scales each term by the factor of
// the row it belongs to.
template <class Coefficients>
void scale_terms(const Buffer<RowId>& rows, Coefficients& coefficients, const Numbers& factor) {
  if (factor.is_uniform()) {
    const double f = factor.value();
    for (double& c : coefficients) c *= f;
    return;
  }
  const double* f = factor.values().data();
  for (size_t t = 0; t < rows.size(); ++t) coefficients[t] *= f[rows[t]];
}

}  // namespace

// A factor of exactly 1 returns at once. The constant stays uniform only where both it and the
// factor are; otherwise it is made per-row and each row multiplied by its own factor.
void scale(Batch& batch, const Numbers& factor) {
  if (factor.is_uniform() && factor.value() == 1) return;
  // A zero constant stays zero: data hold no NaN, and infinities only as bounds.
  const bool zero = batch.constant.is_uniform() && batch.constant.value() == 0;
  if (zero) {
  } else if (batch.constant.is_uniform() && factor.is_uniform()) {
    batch.constant = Numbers::uniform(batch.constant.value() * factor.value());
  } else {
    Buffer<double>& constants = constants_per_row(batch);
    for (size_t r = 0; r < constants.size(); ++r) constants[r] *= factor[r];
  }
  scale_terms(batch.linear_rows, batch.linear_coefficients, factor);
  scale_terms(batch.quadratic_rows, batch.quadratic_coefficients, factor);
  scale_terms(batch.higher_rows, batch.higher.coefficients, factor);
}

namespace {

// into += each of `rows`' parent, in one pass over the appended end.
void append_parents(Buffer<RowId>& into, const Buffer<RowId>& rows, const RowId* parent) {
  const size_t first = into.size();
  into.resize(first + rows.size());
  RowId* out = into.data() + first;
  for (size_t t = 0; t < rows.size(); ++t) out[t] = parent[rows[t]];
}

}  // namespace

// Each child row's constant is added to its parent row's, skipped where the child's constant is
// uniformly zero. Monomials keep their factors and coefficients and only their rows are mapped
// through parent_rows; child rows sharing a parent are not merged here.
void add_to_parents(Batch& into, Batch&& child, const Buffer<RowId>& parent_rows) {
  const RowId* parent = parent_rows.data();
  if (!(child.constant.is_uniform() && child.constant.value() == 0)) {
    Buffer<double>& constants = constants_per_row(into);
    for (size_t r = 0; r < parent_rows.size(); ++r) constants[parent[r]] += child.constant[r];
  }
  append_parents(into.linear_rows, child.linear_rows, parent);
  append(into.linear_factors, child.linear_factors);
  append(into.linear_coefficients, child.linear_coefficients);
  append_parents(into.quadratic_rows, child.quadratic_rows, parent);
  append(into.quadratic_a, child.quadratic_a);
  append(into.quadratic_b, child.quadratic_b);
  append(into.quadratic_coefficients, child.quadratic_coefficients);
  append_parents(into.higher_rows, child.higher_rows, parent);
  for (size_t t = 0; t < child.higher.size(); ++t) {
    into.higher.factors.insert(
        into.higher.factors.end(),
        child.higher.factors.begin() + static_cast<std::ptrdiff_t>(child.higher.start[t]),
        child.higher.factors.begin() + static_cast<std::ptrdiff_t>(child.higher.start[t + 1]));
    into.higher.start.push_back(into.higher.factors.size());
    into.higher.coefficients.push_back(child.higher.coefficients[t]);
  }
}

// The node's index is the number of nodes before it. For each argument, its constant and its
// monomials at `row` are appended, then the running count of terms, where the next argument's
// terms begin; after the last argument the running count of argument constants is pushed.
// `arguments` and `grouped` must match in length and order.
FactorId NodeBuilder::add(NodeFunction function, std::span<const Batch* const> arguments,
                          std::span<const RowMonomials* const> grouped, RowId row) {
  const uint32_t node = static_cast<uint32_t>(nodes_.function.size());
  nodes_.function.push_back(function);
  Monomials& terms = nodes_.terms;
  for (size_t a = 0; a < arguments.size(); ++a) {
    nodes_.argument_constant.push_back(arguments[a]->constant[row]);
    const RowMonomials& monomials = *grouped[a];
    for (uint64_t k = monomials.start[row]; k < monomials.start[row + 1]; ++k) {
      const std::span<const FactorId> factors = monomials.factors_of(k);
      terms.factors.insert(terms.factors.end(), factors.begin(), factors.end());
      terms.start.push_back(terms.factors.size());
      terms.coefficients.push_back(monomials.coefficients[k]);
    }
    nodes_.first_term.push_back(terms.size());
  }
  nodes_.first_argument.push_back(nodes_.argument_constant.size());
  return factor_of_node(node);
}

// A side with no monomials is a number per row and only scales the other. Otherwise each row is
// expanded pair by pair, each side's constant taken as its last monomial, while the running count
// of pairs over all rows stays within kMaxExpandedProduct. A row that would pass it becomes one
// linear term of coefficient 1 over a product node of both sides, with constant 0; later, smaller
// rows may still expand. Rows come from a, and b must have as many.
Batch multiply(Batch&& a, Batch&& b, NodeBuilder& nodes) {
  if (!b.has_monomials()) {
    scale(a, b.constant);
    return std::move(a);
  }
  if (!a.has_monomials()) {
    scale(b, a.constant);
    return std::move(b);
  }
  const RowMonomials ga = by_row(a);
  const RowMonomials gb = by_row(b);
  Batch product;
  product.rows = a.rows;
  // Zero in every row: the constant-times-constant pair reaches it through add_monomial with no
  // factors.
  product.constant = Numbers::per_row(Buffer<double>(a.rows, 0.0));
  uint64_t expanded = 0;
  Monomials terms;  // of the row at hand, merged before they join the product
  Buffer<uint64_t> order;
  const Batch* arguments[] = {&a, &b};
  const RowMonomials* grouped[] = {&ga, &gb};
  for (RowId r = 0; r < a.rows; ++r) {
    // Each side's monomials at this row, its constant as the monomial of no factor.
    const uint64_t na = ga.start[r + 1] - ga.start[r] + 1;
    const uint64_t nb = gb.start[r + 1] - gb.start[r] + 1;
    if (expanded + na * nb > kMaxExpandedProduct) {
      product.add_monomial(r, 1.0,
                           std::array{nodes.add(NodeFunction::Product, arguments, grouped, r)});
      continue;
    }
    expanded += na * nb;
    terms = Monomials{};
    for (uint64_t i = 0; i < na; ++i) {
      const bool a_constant = i == na - 1;
      const double ca = a_constant ? a.constant[r] : ga.coefficients[ga.start[r] + i];
      if (ca == 0) continue;
      for (uint64_t j = 0; j < nb; ++j) {
        const bool b_constant = j == nb - 1;
        const double cb = b_constant ? b.constant[r] : gb.coefficients[gb.start[r] + j];
        if (cb == 0) continue;
        const size_t first = terms.factors.size();
        if (!a_constant) {
          const auto f = ga.factors_of(ga.start[r] + i);
          terms.factors.insert(terms.factors.end(), f.begin(), f.end());
        }
        if (!b_constant) {
          const auto f = gb.factors_of(gb.start[r] + j);
          terms.factors.insert(terms.factors.end(), f.begin(), f.end());
        }
        // Sorting the joined factors gives the same list whichever side each factor came from.
        std::sort(terms.factors.begin() + static_cast<std::ptrdiff_t>(first), terms.factors.end());
        terms.start.push_back(terms.factors.size());
        terms.coefficients.push_back(ca * cb);
      }
    }
    // Like monomials merged, so that powers and products of sums grow as polynomials do, not
    // as the number of ways to multiply their terms out.
    const auto factors = [&](uint64_t k) {
      return std::span<const FactorId>(terms.factors.data() + terms.start[k],
                                       terms.factors.data() + terms.start[k + 1]);
    };
    const auto less = [&](uint64_t x, uint64_t y) {
      const auto fx = factors(x);
      const auto fy = factors(y);
      return std::lexicographical_compare(fx.begin(), fx.end(), fy.begin(), fy.end());
    };
    order.resize(terms.size());
    for (uint64_t k = 0; k < order.size(); ++k) order[k] = k;
    // Sorting positions by factor list puts like monomials side by side; each run is summed and
    // kept only where the sum is nonzero. Example: (x + 1)(x - 1) gives [x, x] 1, [x] -1, [x] 1
    // and [] -1; [] goes to the constant as -1, the two [x] cancel, and [x, x] stays with 1.
    std::sort(order.begin(), order.end(), less);
    for (size_t k = 0; k < order.size();) {
      const uint64_t first = order[k];
      double sum = terms.coefficients[first];
      for (++k; k < order.size() && !less(first, order[k]); ++k)
        sum += terms.coefficients[order[k]];
      if (sum != 0) product.add_monomial(r, sum, factors(first));
    }
  }
  return product;
}

// Reads arguments[0], so at least one argument is needed; Pow and Mod also read a second, while
// Min, Max and Product take all of them. A function outside the switch returns its first argument.
double apply_function(NodeFunction function, std::span<const double> arguments) {
  const double a = arguments[0];
  switch (function) {
    case NodeFunction::Abs:
      return std::fabs(a);
    case NodeFunction::Ceil:
      return std::ceil(a);
    case NodeFunction::Floor:
      return std::floor(a);
    case NodeFunction::Ln:
      return std::log(a);
    case NodeFunction::Log10:
      return std::log10(a);
    case NodeFunction::Log2:
      return std::log2(a);
    case NodeFunction::Pow:
      return std::pow(a, arguments[1]);
    case NodeFunction::Mod:
      return floor_mod(a, arguments[1]);
    case NodeFunction::Min: {
      double m = a;
      for (double v : arguments.subspan(1)) m = std::fmin(m, v);
      return m;
    }
    case NodeFunction::Max: {
      double m = a;
      for (double v : arguments.subspan(1)) m = std::fmax(m, v);
      return m;
    }
    case NodeFunction::Product: {
      double p = 1;
      for (double v : arguments) p *= v;
      return p;
    }
  }
  return a;
}

// Row counts come from the first argument. At a row where no argument has monomials the function
// is evaluated on the constants; anywhere else the row becomes one linear term of coefficient 1
// over a new node and keeps a constant of 0, since the arguments' constants are held in the node.
Batch apply(NodeFunction function, std::span<const Batch* const> arguments, NodeBuilder& nodes) {
  const size_t rows = arguments[0]->rows;
  std::vector<RowMonomials> grouped;
  grouped.reserve(arguments.size());
  for (const Batch* argument : arguments) grouped.push_back(by_row(*argument));
  std::vector<const RowMonomials*> grouped_pointers;
  for (const RowMonomials& g : grouped) grouped_pointers.push_back(&g);

  Batch result;
  result.rows = rows;
  Buffer<double> constants(rows, 0.0);
  Buffer<double> numbers(arguments.size());
  for (RowId r = 0; r < rows; ++r) {
    bool all_numbers = true;
    for (size_t a = 0; a < arguments.size(); ++a) {
      all_numbers = all_numbers && grouped[a].start[r] == grouped[a].start[r + 1];
      numbers[a] = arguments[a]->constant[r];
    }
    if (all_numbers) {
      constants[r] = apply_function(function, numbers);
    } else {
      result.linear_rows.push_back(r);
      result.linear_factors.push_back(nodes.add(function, arguments, grouped_pointers, r));
      result.linear_coefficients.push_back(1.0);
    }
  }
  result.constant = Numbers::per_row(std::move(constants));
  return result;
}

}  // namespace vn
