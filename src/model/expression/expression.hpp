#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "model/expression/node.hpp"
#include "model/expression/number.hpp"
#include "model/expression/sub_kinds.hpp"
#include "model/expression/text.hpp"

namespace vn {

// A handle to an immutable expression node of one of the ten expression kinds. Copying it is
// O(1) whatever the tree's size; a tree is never changed after it is built, so a value held by
// one Python object can never be changed through another.
class Expression {
 public:
  Expression() = default;  // the empty handle, for optional slots only
  template <class T>
  Expression(Ref<T> node) : node_(std::move(node)) {}

  NodeKind kind() const { return node_->node_kind(); }
  template <class T>
  bool is() const {
    return node_ && kind() == T::kKind;
  }
  template <class T>
  const T& as() const {
    return static_cast<const T&>(*node_);
  }
  template <class T>
  const T* get_if() const {
    return is<T>() ? static_cast<const T*>(node_.get()) : nullptr;
  }
  const Node* node() const { return node_.get(); }
  explicit operator bool() const { return static_cast<bool>(node_); }

 private:
  Ref<Node> node_;
};

// A handle to a condition: a comparison or a logical combination. Never an expression.
class Condition {
 public:
  Condition() = default;
  template <class T>
  Condition(Ref<T> node) : node_(std::move(node)) {}

  NodeKind kind() const { return node_->node_kind(); }
  template <class T>
  bool is() const {
    return node_ && kind() == T::kKind;
  }
  template <class T>
  const T& as() const {
    return static_cast<const T&>(*node_);
  }
  const Node* node() const { return node_.get(); }
  explicit operator bool() const { return static_cast<bool>(node_); }

 private:
  Ref<Node> node_;
};

struct NumberLit : Node {
  static constexpr NodeKind kKind = NodeKind::NumberLit;
  explicit NumberLit(Number v) : Node(kKind), value(v) {}
  Number value;
};

struct Placeholder : Node {
  static constexpr NodeKind kKind = NodeKind::Placeholder;
  Placeholder(std::string name, uint64_t ndim, OptText latex, OptText description)
      : Node(kKind),
        name(std::move(name)),
        ndim(ndim),
        latex(std::move(latex)),
        description(std::move(description)) {}
  std::string name;
  uint64_t ndim;
  OptText latex;
  OptText description;
};

// The half-open interval [start, end) of an element.
struct Range {
  Expression start;
  Expression end;
};

// What an element ranges over: a range, or an array (a Placeholder, Element or Subscript of
// dimensionality at least one).
using BelongTo = std::variant<Range, Expression>;

struct Element : Node {
  static constexpr NodeKind kKind = NodeKind::Element;
  Element(BelongTo belong_to, std::string name, uint64_t ndim, OptText latex, OptText description)
      : Node(kKind),
        belong_to(std::move(belong_to)),
        name(std::move(name)),
        ndim(ndim),
        latex(std::move(latex)),
        description(std::move(description)) {}
  BelongTo belong_to;
  std::string name;
  uint64_t ndim;
  OptText latex;
  OptText description;
};

// A bound is a scalar expression, or (when its ndim is at least one) a Placeholder or a
// Subscript of a Placeholder giving one bound per entry of the variable.
struct DecisionVar : Node {
  static constexpr NodeKind kKind = NodeKind::DecisionVar;
  DecisionVar(Expression lower_bound, Expression upper_bound, std::string name,
              std::vector<Expression> shape, OptText latex, OptText description,
              DecisionVarKind kind)
      : Node(kKind),
        lower_bound(std::move(lower_bound)),
        upper_bound(std::move(upper_bound)),
        name(std::move(name)),
        shape(std::move(shape)),
        latex(std::move(latex)),
        description(std::move(description)),
        kind(kind) {}
  Expression lower_bound;
  Expression upper_bound;
  std::string name;
  std::vector<Expression> shape;
  OptText latex;
  OptText description;
  DecisionVarKind kind;
};

// An immutable list of expressions that keeps up to two items in place, and longer lists in an
// array of their own, in the same bytes: subscripts are nearly always one or two, and a
// subscript is built for every term of a loop-built sum, so the saved allocation and bytes count.
class ExpressionList {
 public:
  ExpressionList() {}
  ExpressionList(std::vector<Expression> items);  // lists are gathered as vectors
  explicit ExpressionList(Expression only) : size_(1) {
    new (&inline_[0]) Expression(std::move(only));
  }
  ExpressionList(const ExpressionList& other) : ExpressionList(other.to_vector()) {}
  ExpressionList& operator=(const ExpressionList&) = delete;
  ~ExpressionList();

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Expression& operator[](size_t i) const { return data()[i]; }
  const Expression* begin() const { return data(); }
  const Expression* end() const { return data() + size_; }
  operator std::span<const Expression>() const { return {begin(), end()}; }
  std::vector<Expression> to_vector() const { return {begin(), end()}; }

 private:
  static constexpr size_t kInline = 2;
  const Expression* data() const { return size_ <= kInline ? inline_ : heap_; }

  union {
    Expression inline_[kInline];  // the first `size_` constructed
    Expression* heap_;
  };
  uint32_t size_ = 0;
};

// `variable` is a Placeholder, Element, DecisionVar or Subscript.
struct Subscript : Node {
  static constexpr NodeKind kKind = NodeKind::Subscript;
  Subscript(Expression variable, std::vector<Expression> subscripts, uint64_t ndim)
      : Node(kKind), variable(std::move(variable)), subscripts(std::move(subscripts)), ndim(ndim) {}
  Subscript(Expression variable, Expression subscript, uint64_t ndim)
      : Node(kKind), variable(std::move(variable)), subscripts(std::move(subscript)), ndim(ndim) {}
  Expression variable;
  ExpressionList subscripts;
  uint64_t ndim;
};

// `array` is a Placeholder, Element or Subscript with ndim greater than `axis`.
struct ArrayLength : Node {
  static constexpr NodeKind kKind = NodeKind::ArrayLength;
  ArrayLength(Expression array, uint64_t axis, OptText latex, OptText description)
      : Node(kKind),
        array(std::move(array)),
        axis(axis),
        latex(std::move(latex)),
        description(std::move(description)) {}
  Expression array;
  uint64_t axis;
  OptText latex;
  OptText description;
};

struct UnaryOp : Node {
  static constexpr NodeKind kKind = NodeKind::UnaryOp;
  UnaryOp(Expression operand, OptText latex, UnaryKind kind)
      : Node(kKind), operand(std::move(operand)), latex(std::move(latex)), kind(kind) {}
  Expression operand;
  OptText latex;
  UnaryKind kind;
};

struct BinaryOp : Node {
  static constexpr NodeKind kKind = NodeKind::BinaryOp;
  BinaryOp(Expression left, Expression right, OptText latex, BinaryKind kind)
      : Node(kKind),
        left(std::move(left)),
        right(std::move(right)),
        latex(std::move(latex)),
        kind(kind) {}
  Expression left;
  Expression right;
  OptText latex;
  BinaryKind kind;
};

// A block of a term list, shared by every list that contains it: up to 32 terms (a leaf, or a
// list's open last block), or up to 32 blocks one level down.
struct TermBuffer : Node {
  static constexpr NodeKind kKind = NodeKind::TermBuffer;
  TermBuffer() : Node(kKind) {}
  mutable std::vector<Expression> items;
};

// An immutable sequence of expressions. Up to two terms, what a binary operator builds, are held
// in the list itself. A longer list is a 32-way trie of full blocks followed by an open block,
// the tail. Appending to a list whose view ends where its tail ends grows the tail in place,
// which nobody else can see, so a sum built term by term in a loop costs O(n) in all; any other
// append copies at most the tail and one path of the trie, so a long sum used again as an
// operand costs O(log n). Access is by index only: a tail may move when another list sharing it
// grows.
class TermList {
 public:
  TermList() = default;
  explicit TermList(std::vector<Expression> items);
  explicit TermList(Expression first)
      : slots_{std::move(first), Expression()},
        size_(1),
        number_literals_(slots_[0].is<NumberLit>()) {}
  TermList(Expression first, Expression second)
      : slots_{std::move(first), std::move(second)},
        size_(2),
        number_literals_(slots_[0].is<NumberLit>() || slots_[1].is<NumberLit>()) {}

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Expression& operator[](size_t i) const {
    if (size_ > kInline) {
      const size_t tail_start = tail_start_of(size_);
      return i >= tail_start ? block(slots_[1]).items[i - tail_start] : in_trie(i);
    }
    const Expression* items = slots_;
    return items[i];
  }
  const Expression& back() const { return (*this)[size_ - 1]; }
  // Whether any item is a number literal: sums and products keep their number aside, so only
  // lists rebuilt from arbitrary terms hold one.
  bool holds_number_literal() const { return number_literals_; }

  TermList appended(Expression term) const;
  std::vector<Expression> to_vector() const;

 private:
  static constexpr uint32_t kInline = 2;
  static constexpr unsigned kBits = 5;
  static constexpr size_t kBlock = size_t{1} << kBits;

  // A longer list keeps the trie's root (empty while all items fit the tail) in the first slot
  // and its tail in the second, and the number of inner levels above the trie's leaves.
  TermList(Expression root, Expression tail, uint32_t size, bool number_literals, uint8_t levels)
      : slots_{std::move(root), std::move(tail)},
        size_(size),
        number_literals_(number_literals),
        levels_(levels) {}
  // Where the tail starts: the trie holds only full blocks, and the tail at least one item.
  static size_t tail_start_of(size_t size) {
    return size <= kBlock ? 0 : ((size - 1) >> kBits) << kBits;
  }
  static const TermBuffer& block(const Expression& e) {
    return static_cast<const TermBuffer&>(*e.node());
  }
  const Expression& in_trie(size_t i) const;

  Expression slots_[kInline];
  uint32_t size_ = 0;
  bool number_literals_ = false;
  uint8_t levels_ = 0;
};

// A sum, product, minimum or maximum. The terms in order are `body`, with `constant` placed
// last for a sum and first for a product: it is set exactly when that end term is a number
// literal. Keeping the number aside lets "x + ... + 3" and "3 * x * ..." grow at their open
// end in O(1). Lists rebuilt from arbitrary terms may hold a number literal elsewhere too
// (`literal_in_body`); the operators never build one.
struct CommutativeOp : Node {
  static constexpr NodeKind kKind = NodeKind::CommutativeOp;
  CommutativeOp(TermList body, Expression constant, OptText latex, CommutativeKind kind)
      : Node(kKind),
        kind(kind),
        body(std::move(body)),
        constant(std::move(constant)),
        latex(std::move(latex)) {}

  // The terms in order, read by iteration: how they are stored is this record's own affair.
  class Terms {
   public:
    class iterator {
     public:
      using value_type = Expression;
      using difference_type = std::ptrdiff_t;
      iterator() = default;
      iterator(const CommutativeOp* op, size_t position) : op_(op), position_(position) {}
      const Expression& operator*() const { return op_->term(position_); }
      const Expression* operator->() const { return &**this; }
      iterator& operator++() {
        ++position_;
        return *this;
      }
      iterator operator++(int) {
        iterator before = *this;
        ++position_;
        return before;
      }
      friend bool operator==(const iterator& a, const iterator& b) {
        return a.position_ == b.position_;
      }

     private:
      const CommutativeOp* op_ = nullptr;
      size_t position_ = 0;
    };

    explicit Terms(const CommutativeOp& op) : op_(&op) {}
    iterator begin() const { return {op_, 0}; }
    iterator end() const { return {op_, size()}; }
    size_t size() const { return op_->body.size() + (op_->constant ? 1 : 0); }
    bool empty() const { return size() == 0; }
    const Expression& front() const { return *begin(); }
    std::vector<Expression> to_vector() const { return {begin(), end()}; }

   private:
    const CommutativeOp* op_;
  };
  Terms terms() const { return Terms(*this); }

  CommutativeKind kind;  // first, where it fits in the spare bytes of the node's header
  TermList body;
  Expression constant;
  OptText latex;

  bool literal_in_body() const { return body.holds_number_literal(); }

 private:
  const Expression& term(size_t position) const {
    if (!constant) return body[position];
    if (kind == CommutativeKind::Mul) return position == 0 ? constant : body[position - 1];
    return position == body.size() ? constant : body[position];
  }
};

// `index` is an Element; `condition` may be empty.
struct ReductionOp : Node {
  static constexpr NodeKind kKind = NodeKind::ReductionOp;
  ReductionOp(Expression index, Condition condition, Expression operand, OptText latex,
              ReductionKind kind)
      : Node(kKind),
        index(std::move(index)),
        condition(std::move(condition)),
        operand(std::move(operand)),
        latex(std::move(latex)),
        kind(kind) {}
  Expression index;
  Condition condition;
  Expression operand;
  OptText latex;
  ReductionKind kind;
};

struct ComparisonOp : Node {
  static constexpr NodeKind kKind = NodeKind::ComparisonOp;
  ComparisonOp(Expression left, Expression right, OptText latex, ComparisonKind kind)
      : Node(kKind),
        left(std::move(left)),
        right(std::move(right)),
        latex(std::move(latex)),
        kind(kind) {}
  Expression left;
  Expression right;
  OptText latex;
  ComparisonKind kind;
};

struct LogicalOp : Node {
  static constexpr NodeKind kKind = NodeKind::LogicalOp;
  LogicalOp(std::vector<Condition> terms, OptText latex, LogicalKind kind)
      : Node(kKind), terms(std::move(terms)), latex(std::move(latex)), kind(kind) {}
  std::vector<Condition> terms;
  OptText latex;
  LogicalKind kind;
};

// Every kind has a checked constructor beside its record (`make_placeholder`, `make_subscript`,
// `make_comparison`, ...): it raises the documented errors, and the binding builds through it.
// These two build a record unchecked, for passes that rebuild nodes from parts already checked
// once, such as a replacement or a reader of stored models.
template <class T, class... Args>
Expression make_expression(Args&&... args) {
  return Expression(make_node<T>(std::forward<Args>(args)...));
}
template <class T, class... Args>
Condition make_condition(Args&&... args) {
  return Condition(make_node<T>(std::forward<Args>(args)...));
}

// A new handle to a record that a pass met by its reference: records are only ever built
// behind handles, so this adds a count to a node that is alive.
template <class Record>
Expression expression_of(const Record& record) {
  return Expression(Ref<Record>(&record));
}

// A number literal. Small integers (indices, coefficients, the -1 of negation) share one node
// each, since literals are immutable like every node.
Expression number_lit(Number v);

// Dimensionality by kind: stored for placeholders, elements and subscripts, the shape's
// length for decision variables, zero for everything else.
uint64_t ndim(const Expression& e);

// The user LaTeX of a node (empty for kinds that carry none).
const OptText& latex_of(const Expression& e);
const OptText& latex_of(const Condition& c);

// A copy of the node with its user LaTeX replaced; the children stay shared. Only kinds that
// carry LaTeX may be given.
Expression with_latex(const Expression& e, OptText latex);
Condition with_latex(const Condition& c, OptText latex);

}  // namespace vn
