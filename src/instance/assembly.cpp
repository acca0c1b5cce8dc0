#include "instance/assembly.hpp"

#include <algorithm>
#include <array>

#include "instance/expansion.hpp"

namespace vn {

namespace {

// Room for `extra` more items at once, at least doubling: the rows of a part come a chunk at a
// time, and arrays that grow by push_back alone copy themselves again and again.
template <class T, class Allocator>
void make_room(std::vector<T, Allocator>& items, size_t extra) {
  const size_t needed = items.size() + extra;
  if (needed > items.capacity()) items.reserve(std::max(needed, 2 * items.capacity()));
}

// The positions of the monomials of each row, rows in order and each row's in their order:
// row r's are at(start[r]) .. at(start[r + 1] - 1).
struct Grouped {
  Buffer<uint64_t> start;
  std::vector<uint64_t> order;  // none when the monomials are in row order already
  uint64_t at(uint64_t k) const { return order.empty() ? k : order[k]; }
};

Grouped grouped(const Buffer<RowId>& rows, size_t count) {
  Grouped g;
  g.start.assign(count + 1, 0);
  if (std::is_sorted(rows.begin(), rows.end())) {
    // Rows in order, as a sum's over a forall are: each row's run starts where the last ends.
    // (Counting would add to one place per monomial, a long row's a chain of dependent adds.)
    uint64_t t = 0;
    for (size_t r = 0; r < count; ++r) {
      g.start[r] = t;
      while (t < rows.size() && rows[t] == r) ++t;
    }
    g.start[count] = t;
    return g;
  }
  g.order.resize(rows.size());
  // Rows 0, 1, ... repeated, as the terms of a sum of expressions that are each one term a row
  // (a stencil's) are: row r's k-th term is the k-th repeat's r-th.
  bool repeated = count != 0 && rows.size() % count == 0;
  for (uint64_t t = 0; repeated && t < rows.size(); t += count) {
    for (size_t r = 0; r < count; ++r) repeated &= rows[t + r] == r;
  }
  if (repeated) {
    const uint64_t each = rows.size() / count;
    for (size_t r = 0; r <= count; ++r) g.start[r] = r * each;
    for (size_t r = 0; r < count; ++r) {
      for (uint64_t k = 0; k < each; ++k) g.order[r * each + k] = k * count + r;
    }
    return g;
  }
  for (RowId r : rows) ++g.start[r + 1];
  for (size_t r = 0; r < count; ++r) g.start[r + 1] += g.start[r];
  std::vector<uint64_t> next(g.start.begin(), g.start.end() - 1);
  for (uint64_t t = 0; t < rows.size(); ++t) g.order[next[rows[t]]++] = t;
  return g;
}

// The usual row: its columns increase, no function node, no zero. It is taken as it is.
template <class At>
bool is_plain(const Batch& batch, uint64_t first, uint64_t terms, At at) {
  const FactorId* factors = batch.linear_factors.data();
  const double* values = batch.linear_coefficients.data();
  bool plain = true;
  FactorId previous = -1;
  for (uint64_t k = 0; k < terms; ++k) {
    const uint64_t t = at(first + k);
    plain &= factors[t] > previous && values[t] != 0;
    previous = factors[t];
  }
  return plain;
}

void add_monomial(Monomials& into, double coefficient, std::span<const FactorId> factors) {
  into.factors.insert(into.factors.end(), factors.begin(), factors.end());
  into.start.push_back(into.factors.size());
  into.coefficients.push_back(coefficient);
}

std::span<const FactorId> factors_of(const Monomials& m, uint64_t k) {
  return {m.factors.data() + m.start[k], m.factors.data() + m.start[k + 1]};
}

bool has_node(std::span<const FactorId> factors) {
  return std::any_of(factors.begin(), factors.end(), is_node_factor);
}

// Quadratic terms of columns, merged: each pair once, in order, without those that cancel.
void merge_quadratic(std::vector<std::tuple<ColumnId, ColumnId, double>>& terms,
                     QuadraticTerms& into, std::vector<uint64_t>* rows, uint64_t row) {
  std::sort(terms.begin(), terms.end(), [](const auto& x, const auto& y) {
    return std::tie(std::get<0>(x), std::get<1>(x)) < std::tie(std::get<0>(y), std::get<1>(y));
  });
  for (size_t k = 0; k < terms.size();) {
    const auto [a, b, c] = terms[k];
    double sum = c;
    for (++k; k < terms.size() && std::get<0>(terms[k]) == a && std::get<1>(terms[k]) == b; ++k) {
      sum += std::get<2>(terms[k]);
    }
    if (sum == 0) continue;
    into.a.push_back(a);
    into.b.push_back(b);
    into.coefficients.push_back(sum);
    if (rows) rows->push_back(row);
  }
}

// Monomials of degree three and more in columns, merged the same way; `picked` are their
// positions in `from`.
void merge_higher(const Monomials& from, std::vector<uint64_t>& picked, Monomials& into,
                  std::vector<uint64_t>* rows, uint64_t row) {
  const auto less = [&](uint64_t x, uint64_t y) {
    const auto fx = factors_of(from, x);
    const auto fy = factors_of(from, y);
    return std::lexicographical_compare(fx.begin(), fx.end(), fy.begin(), fy.end());
  };
  std::sort(picked.begin(), picked.end(), less);
  for (size_t k = 0; k < picked.size();) {
    const uint64_t first = picked[k];
    double sum = from.coefficients[first];
    for (++k; k < picked.size() && !less(first, picked[k]) && !less(picked[k], first); ++k) {
      sum += from.coefficients[picked[k]];
    }
    if (sum == 0) continue;
    add_monomial(into, sum, factors_of(from, first));
    if (rows) rows->push_back(row);
  }
}

}  // namespace

void Assembly::add_objective(Batch&& batch, InstanceObjective& objective) {
  objective.constant += batch.constant[0];
  add_objective_linear(batch, objective);
  std::vector<std::tuple<ColumnId, ColumnId, double>> pairs;
  for (size_t t = 0; t < batch.quadratic_a.size(); ++t) {
    const FactorId a = batch.quadratic_a[t];
    const FactorId b = batch.quadratic_b[t];
    if (is_node_factor(a) || is_node_factor(b)) {
      add_monomial(objective.nonlinear, batch.quadratic_coefficients[t], std::array{a, b});
    } else {
      pairs.emplace_back(a, b, batch.quadratic_coefficients[t]);
    }
  }
  merge_quadratic(pairs, objective.quadratic, nullptr, 0);
  std::vector<uint64_t> picked;
  for (uint64_t k = 0; k < batch.higher.size(); ++k) {
    if (has_node(factors_of(batch.higher, k))) {
      add_monomial(objective.nonlinear, batch.higher.coefficients[k], factors_of(batch.higher, k));
    } else {
      picked.push_back(k);
    }
  }
  merge_higher(batch.higher, picked, objective.higher, nullptr, 0);
}

void Assembly::add_objective_linear(const Batch& batch, InstanceObjective& objective) {
  std::vector<FactorId> one(1);
  for (size_t t = 0; t < batch.linear_factors.size(); ++t) {
    const FactorId f = batch.linear_factors[t];
    if (is_node_factor(f)) {
      one[0] = f;
      add_monomial(objective.nonlinear, batch.linear_coefficients[t], one);
    } else {
      objective.linear[static_cast<size_t>(f)] += batch.linear_coefficients[t];
    }
  }
}

template <class At>
void Assembly::add_linear(const Batch& batch, uint64_t first, uint64_t terms, At at,
                          InstancePart& part, uint64_t row) {
  const uint64_t stamp = rows_seen_++;
  const FactorId* factors = batch.linear_factors.data();
  const double* values = batch.linear_coefficients.data();
  if (is_plain(batch, first, terms, at)) {
    for (uint64_t k = 0; k < terms; ++k) {
      const uint64_t t = at(first + k);
      part.columns.push_back(factors[t]);
      part.coefficients.push_back(values[t]);
    }
    part.row_start.push_back(part.columns.size());
    return;
  }
  if (terms <= kShortRow) {
    // A short row (a stencil's, a difference's) is merged on the stack, each column looked for
    // among the row's own; a long row's through the stamps, a random read per term.
    std::array<ColumnId, kShortRow> columns;
    std::array<double, kShortRow> coefficients;
    size_t count = 0;
    for (uint64_t k = 0; k < terms; ++k) {
      const uint64_t t = at(first + k);
      const FactorId f = factors[t];
      if (is_node_factor(f)) {
        add_monomial(part.nonlinear, values[t], std::span<const FactorId>(&f, 1));
        part.nonlinear_rows.push_back(row);
        continue;
      }
      size_t s = 0;
      while (s < count && columns[s] != f) ++s;
      if (s == count) {
        columns[count] = f;
        coefficients[count++] = values[t];
      } else {
        coefficients[s] += values[t];
      }
    }
    for (size_t s = 0; s < count; ++s) {
      if (coefficients[s] == 0) continue;  // columns whose coefficients cancel are dropped
      part.columns.push_back(columns[s]);
      part.coefficients.push_back(coefficients[s]);
    }
    part.row_start.push_back(part.columns.size());
    return;
  }
  if (stamp_.empty()) {
    stamp_.assign(columns_, UINT64_MAX);
    slot_.resize(columns_);
  }
  const uint64_t begin = part.columns.size();
  bool cancelled = false;
  for (uint64_t k = 0; k < terms; ++k) {
    const uint64_t t = at(first + k);
    const FactorId f = factors[t];
    const double c = values[t];
    if (is_node_factor(f)) {
      add_monomial(part.nonlinear, c, std::span<const FactorId>(&f, 1));
      part.nonlinear_rows.push_back(row);
    } else if (stamp_[static_cast<size_t>(f)] == stamp) {
      double& merged = part.coefficients[slot_[static_cast<size_t>(f)]];
      merged += c;
      cancelled |= merged == 0;
    } else {
      stamp_[static_cast<size_t>(f)] = stamp;
      slot_[static_cast<size_t>(f)] = part.columns.size();
      part.columns.push_back(f);
      part.coefficients.push_back(c);
      cancelled |= c == 0;
    }
  }
  if (cancelled) {  // columns whose coefficients cancel are dropped
    uint64_t kept = begin;
    for (uint64_t k = begin; k < part.columns.size(); ++k) {
      if (part.coefficients[k] == 0) continue;
      part.columns[kept] = part.columns[k];
      part.coefficients[kept++] = part.coefficients[k];
    }
    part.columns.resize(kept);
    part.coefficients.resize(kept);
  }
  part.row_start.push_back(part.columns.size());
}

void Assembly::add_rows(Batch&& batch, InstancePart& part, uint64_t expected_rows) {
  const uint64_t first = part.rows;
  const uint64_t expected = std::clamp<uint64_t>(expected_rows, batch.rows, kMaxInstanceRows);
  Grouped linear = grouped(batch.linear_rows, batch.rows);
  const auto same = [](uint64_t k) { return k; };
  // The first batch of a part whose linear terms are in row order and every row plain (a sum's
  // over a forall, as a rule) becomes the part's linear terms as it is, uncopied.
  bool taken = first == 0 && linear.order.empty();
  for (size_t r = 0; taken && r < batch.rows; ++r) {
    taken = is_plain(batch, linear.start[r], linear.start[r + 1] - linear.start[r], same);
  }
  if (taken) {
    part.columns = std::move(batch.linear_factors);
    part.coefficients = std::move(batch.linear_coefficients);
    part.row_start = std::move(linear.start);
    part.constant.reserve(expected);
  } else {
    if (first == 0 && batch.rows != 0) {
      const uint64_t terms = terms_at_rate(batch.linear_factors.size(), batch.rows, expected);
      part.columns.reserve(terms);
      part.coefficients.reserve(terms);
      part.row_start.reserve(expected + 1);
      part.constant.reserve(expected);
    }
    make_room(part.columns, batch.linear_factors.size());
    make_room(part.coefficients, batch.linear_factors.size());
    make_room(part.row_start, batch.rows);
    make_room(part.constant, batch.rows);
  }
  // Degrees a batch has no terms of are passed over: most parts are linear.
  const bool quadratic_terms = !batch.quadratic_rows.empty();
  const bool higher_terms = !batch.higher_rows.empty();
  const Grouped quadratic = quadratic_terms ? grouped(batch.quadratic_rows, batch.rows) : Grouped{};
  const Grouped higher = higher_terms ? grouped(batch.higher_rows, batch.rows) : Grouped{};
  std::vector<std::tuple<ColumnId, ColumnId, double>> pairs;
  std::vector<uint64_t> picked;
  for (size_t r = 0; r < batch.rows; ++r) {
    const uint64_t row = first + r;
    part.constant.push_back(batch.constant[r]);

    if (!taken) {
      add_linear(
          batch, linear.start[r], linear.start[r + 1] - linear.start[r],
          [&](uint64_t k) { return linear.at(k); }, part, row);
    }

    if (quadratic_terms) {
      pairs.clear();
      for (uint64_t k = quadratic.start[r]; k < quadratic.start[r + 1]; ++k) {
        const uint64_t t = quadratic.at(k);
        const FactorId a = batch.quadratic_a[t];
        const FactorId b = batch.quadratic_b[t];
        if (is_node_factor(a) || is_node_factor(b)) {
          add_monomial(part.nonlinear, batch.quadratic_coefficients[t], std::array{a, b});
          part.nonlinear_rows.push_back(row);
        } else {
          pairs.emplace_back(a, b, batch.quadratic_coefficients[t]);
        }
      }
      merge_quadratic(pairs, part.quadratic, &part.quadratic_rows, row);
    }

    if (higher_terms) {
      picked.clear();
      for (uint64_t k = higher.start[r]; k < higher.start[r + 1]; ++k) {
        const uint64_t t = higher.at(k);
        if (has_node(factors_of(batch.higher, t))) {
          add_monomial(part.nonlinear, batch.higher.coefficients[t], factors_of(batch.higher, t));
          part.nonlinear_rows.push_back(row);
        } else {
          picked.push_back(t);
        }
      }
      merge_higher(batch.higher, picked, part.higher, &part.higher_rows, row);
    }
  }
  part.rows += batch.rows;
}

}  // namespace vn
