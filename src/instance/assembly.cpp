#include "instance/assembly.hpp"

#include <algorithm>

namespace vn {

namespace {

// The positions of the monomials of each row, rows in order and each row's in their order:
// row r's are at(start[r]) .. at(start[r + 1] - 1).
struct Grouped {
  std::vector<uint64_t> start;
  std::vector<uint64_t> order;  // none when the monomials are in row order already
  uint64_t at(uint64_t k) const { return order.empty() ? k : order[k]; }
};

Grouped grouped(const Buffer<RowId>& rows, size_t count) {
  Grouped g;
  g.start.assign(count + 1, 0);
  for (RowId r : rows) ++g.start[r + 1];
  for (size_t r = 0; r < count; ++r) g.start[r + 1] += g.start[r];
  if (std::is_sorted(rows.begin(), rows.end())) return g;
  g.order.resize(rows.size());
  std::vector<uint64_t> next(g.start.begin(), g.start.end() - 1);
  for (uint64_t t = 0; t < rows.size(); ++t) g.order[next[rows[t]]++] = t;
  return g;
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

template <class At>
void Assembly::add_linear(const Batch& batch, uint64_t first, uint64_t terms, At at,
                          InstancePart& part, uint64_t row) {
  const uint64_t stamp = rows_seen_++;
  const FactorId* factors = batch.linear_factors.data();
  const double* values = batch.linear_coefficients.data();
  // The usual row: its columns increase, no function node, no zero. It is copied as it is.
  bool plain = true;
  FactorId previous = -1;
  for (uint64_t k = 0; k < terms; ++k) {
    const uint64_t t = at(first + k);
    plain &= factors[t] > previous && values[t] != 0;
    previous = factors[t];
  }
  if (plain) {
    for (uint64_t k = 0; k < terms; ++k) {
      const uint64_t t = at(first + k);
      part.columns.push_back(factors[t]);
      part.coefficients.push_back(values[t]);
    }
    part.row_start.push_back(part.columns.size());
    return;
  }
  if (stamp_.empty()) {
    stamp_.assign(columns_, UINT64_MAX);
    slot_.resize(columns_);
  }
  // Written through pointers into room made beforehand: this loop runs once per term.
  uint64_t end = part.columns.size();
  part.columns.resize(end + terms);
  part.coefficients.resize(part.columns.size());
  ColumnId* columns = part.columns.data();
  double* coefficients = part.coefficients.data();
  bool cancelled = false;
  std::vector<FactorId> one(1);
  for (uint64_t k = 0; k < terms; ++k) {
    const uint64_t t = at(first + k);
    const FactorId f = factors[t];
    const double c = values[t];
    if (is_node_factor(f)) {
      one[0] = f;
      add_monomial(part.nonlinear, c, one);
      part.nonlinear_rows.push_back(row);
    } else if (stamp_[static_cast<size_t>(f)] == stamp) {
      double& merged = coefficients[slot_[static_cast<size_t>(f)]];
      merged += c;
      cancelled |= merged == 0;
    } else {
      stamp_[static_cast<size_t>(f)] = stamp;
      slot_[static_cast<size_t>(f)] = end;
      columns[end] = f;
      coefficients[end++] = c;
      cancelled |= c == 0;
    }
  }
  if (cancelled) {  // columns whose coefficients cancel are dropped
    uint64_t kept = part.row_start.back();
    for (uint64_t k = kept; k < end; ++k) {
      if (coefficients[k] == 0) continue;
      columns[kept] = columns[k];
      coefficients[kept++] = coefficients[k];
    }
    end = kept;
  }
  part.columns.resize(end);
  part.coefficients.resize(end);
  part.row_start.push_back(end);
}

void Assembly::add_rows(Batch&& batch, InstancePart& part) {
  const uint64_t first = part.rows;
  const Grouped linear = grouped(batch.linear_rows, batch.rows);
  const Grouped quadratic = grouped(batch.quadratic_rows, batch.rows);
  const Grouped higher = grouped(batch.higher_rows, batch.rows);
  std::vector<std::tuple<ColumnId, ColumnId, double>> pairs;
  std::vector<uint64_t> picked;
  part.columns.reserve(part.columns.size() + batch.linear_factors.size());
  part.coefficients.reserve(part.coefficients.size() + batch.linear_factors.size());
  for (size_t r = 0; r < batch.rows; ++r) {
    const uint64_t row = first + r;
    part.constant.push_back(batch.constant[r]);

    add_linear(
        batch, linear.start[r], linear.start[r + 1] - linear.start[r],
        [&](uint64_t k) { return linear.at(k); }, part, row);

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
  part.rows += batch.rows;
}

}  // namespace vn
