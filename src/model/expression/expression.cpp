#include "model/expression/expression.hpp"

#include <bit>

#include "model/error.hpp"
#include "model/expression/visit.hpp"

namespace vn {

Expression number_lit(Number v) {
  constexpr int64_t kLowest = -16, kHighest = 1024;
  if (!v.is_integer()) {
    // The last real literal serves again for the same bits: a loop that writes `1.5 * x[i]`
    // builds the same coefficient for every term. Never freed, like the shared integers below.
    static Expression& last = *new Expression();
    const auto bits = [](Number n) { return std::bit_cast<uint64_t>(n.real()); };
    if (!last || bits(last.as<NumberLit>().value) != bits(v)) last = make_expression<NumberLit>(v);
    return last;
  }
  if (v.integer() < kLowest || v.integer() > kHighest) return make_expression<NumberLit>(v);
  // Built on first use and never freed: it holds a reference to each of its nodes.
  static const auto* shared = [] {
    auto* literals = new std::vector<Expression>();
    for (int64_t k = kLowest; k <= kHighest; ++k) {
      literals->push_back(make_expression<NumberLit>(Number(k)));
    }
    return literals;
  }();
  return (*shared)[static_cast<size_t>(v.integer() - kLowest)];
}

uint64_t ndim(const Expression& e) {
  return visit(e, Overloaded{
                      [](const Placeholder& p) -> uint64_t { return p.ndim; },
                      [](const Element& element) -> uint64_t { return element.ndim; },
                      [](const DecisionVar& v) -> uint64_t { return v.shape.size(); },
                      [](const Subscript& s) -> uint64_t { return s.ndim; },
                      [](const NumberLit&) -> uint64_t { return 0; },
                      [](const ArrayLength&) -> uint64_t { return 0; },
                      [](const UnaryOp&) -> uint64_t { return 0; },
                      [](const BinaryOp&) -> uint64_t { return 0; },
                      [](const CommutativeOp&) -> uint64_t { return 0; },
                      [](const ReductionOp&) -> uint64_t { return 0; },
                  });
}

namespace {

// Whether a record carries user LaTeX (a `latex` field).
template <class Record>
constexpr bool kLabelled = requires(const Record& record) { record.latex; };

template <class T>
Ref<T> relabelled(const T& node, OptText latex) {
  auto copy = make_node<T>(node);
  const_cast<T&>(*copy).latex = std::move(latex);  // not yet shared with anybody
  return copy;
}

const OptText kNoText;

template <class Handle>
const OptText& latex_of_node(const Handle& handle) {
  return visit(handle, []<class Record>(const Record& record) -> const OptText& {
    if constexpr (kLabelled<Record>) {
      return record.latex;
    } else {
      return kNoText;
    }
  });
}

template <class Handle>
Handle with_latex_of_node(const Handle& handle, OptText latex) {
  return visit(handle, [&]<class Record>(const Record& record) -> Handle {
    if constexpr (kLabelled<Record>) {
      return Handle(relabelled(record, std::move(latex)));
    } else {
      fail(ErrorKind::Type, "this node carries no LaTeX");
    }
  });
}

}  // namespace

const OptText& latex_of(const Expression& e) { return latex_of_node(e); }
const OptText& latex_of(const Condition& c) { return latex_of_node(c); }

Expression with_latex(const Expression& e, OptText latex) {
  return with_latex_of_node(e, std::move(latex));
}
Condition with_latex(const Condition& c, OptText latex) {
  return with_latex_of_node(c, std::move(latex));
}

}  // namespace vn
