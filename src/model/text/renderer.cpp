#include "model/text/renderer.hpp"

#include <utility>
#include <vector>

#include "model/expression/arithmetic.hpp"
#include "model/expression/visit.hpp"
#include "model/text/latex_text.hpp"
#include "model/text/message_text.hpp"

namespace vn {

namespace {

class Renderer;

void append_verbatim(std::string& out, std::string_view name) { out += name; }

// What one text form writes where the forms differ, so that no writer asks which form it is in.
struct Form {
  const char* Token::* token;  // which of a sub-kind row's tokens this form writes
  // Operands written as the constructor calls that rebuild them ("Placeholder(name='n', ndim=0)",
  // a reduction's index as its Element), and sums with their structure kept: only a -1
  // coefficient folds into " - ". Otherwise operands are written by name and every negative
  // coefficient or literal of a sum folds into " - ".
  bool constructors = false;
  bool user_latex = false;                  // a node's own LaTeX stands for all it would write
  bool brackets_logarithm_operand = false;  // the operand of a logarithm is always bracketed
  bool brackets_negative_literal = false;   // "(-2) \cdot x": a sign is never a subtraction
  // "x^{y + 1}": the exponent is a group of its own, so it is never bracketed.
  bool braced_exponent = false;
  // A subscripted variable whose text holds "_" is braced, "{x_1}_{i}": its own subscript and
  // the new one would be a double subscript.
  bool braces_subscripted_underscore = false;
  const char* open = "(";
  const char* close = ")";  // also closes the length of an array
  const char* subscript_open = "[";
  const char* subscript_close = "]";
  const char* length_open = "len(";  // then the array, length_axis, the axis, close
  const char* length_axis = ", ";
  void (*name)(std::string& out, std::string_view name) = &append_verbatim;  // a symbol's name
  void (Renderer::*reduction)(const ReductionOp& r) = nullptr;
};

// What the renderer remembers of a node while it writes the node's children: its node kind and
// its sub-kind (zero for kinds without one).
struct RenderKey {
  NodeKind node;
  uint8_t kind = 0;
  friend bool operator==(const RenderKey&, const RenderKey&) = default;
};

template <class Record>
RenderKey key_of_record(const Record&) {
  return {Record::kKind};
}

template <class Record>
  requires requires(const Record& r) { r.kind; }
RenderKey key_of_record(const Record& record) {
  return {Record::kKind, static_cast<uint8_t>(record.kind)};
}

template <class Tree>
RenderKey key_of(const Tree& tree) {
  return visit(tree, [](const auto& record) { return key_of_record(record); });
}

constexpr RenderKey kAdd{NodeKind::CommutativeOp, static_cast<uint8_t>(CommutativeKind::Add)};
constexpr RenderKey kMul{NodeKind::CommutativeOp, static_cast<uint8_t>(CommutativeKind::Mul)};
constexpr RenderKey kPow{NodeKind::BinaryOp, static_cast<uint8_t>(BinaryKind::Pow)};
constexpr RenderKey kMod{NodeKind::BinaryOp, static_cast<uint8_t>(BinaryKind::Mod)};
// Pushed where a child must never be bracketed: no child is bracketed under a number.
constexpr RenderKey kNeutral{NodeKind::NumberLit};

bool is_logarithm(RenderKey key) {
  return key.node == NodeKind::UnaryOp && (key.kind == static_cast<uint8_t>(UnaryKind::Ln) ||
                                           key.kind == static_cast<uint8_t>(UnaryKind::Log10) ||
                                           key.kind == static_cast<uint8_t>(UnaryKind::Log2));
}

bool is_negative_literal(const Expression& e) {
  const NumberLit* n = e.get_if<NumberLit>();
  return n && n->value.is_negative();
}

bool is_minus_one_literal(const Expression& e) {
  const NumberLit* n = e.get_if<NumberLit>();
  return n && n->value.is_minus_one();
}

// Writes expressions and conditions as text in one form. Parentheses are decided only from a
// child's key and its parent's key on the context stack, so every writer stays local.
class Renderer {
 public:
  explicit Renderer(RenderMode mode);

  std::string take() { return std::move(out_); }

  // Writes a sub-expression of the node on top of the context, parenthesised when the rule
  // says so.
  void write_child(const Expression& e);
  // Writes a condition without a key of its own: its operands are judged against the parent.
  void write_condition(const Condition& c);
  // Writes a node with the writer of its kind: no key, no parentheses.
  void write_direct(const Expression& e);

  // The three layouts of a reduction: "sum(Element(...), x)", "sum(i in [0..n) s.t. c, x)" and
  // "\sum_{\substack{i = 0\\c}}^{n - 1} x".
  void write_reduction_call(const ReductionOp& r);
  void write_reduction_text(const ReductionOp& r);
  void write_reduction_formula(const ReductionOp& r);

  // Puts a key on the context for as long as it lives.
  class Context {
   public:
    Context(Renderer& renderer, RenderKey key) : stack_(renderer.context_) {
      stack_.push_back(key);
    }
    ~Context() { stack_.pop_back(); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

   private:
    std::vector<RenderKey>& stack_;
  };

 private:
  const char* token(const Token& t) const { return t.*form_.token; }
  bool parenthesised(RenderKey child) const;
  void write_text_suffix(const OptText& latex, const OptText& description);
  void write_children(std::span<const Expression> children, const char* separator);
  void write_product(CommutativeOp::Terms::iterator first, CommutativeOp::Terms::iterator end);
  void write_sum(const CommutativeOp& sum);
  void write_set(const Element& element);
  void write_index_set(const Element& index);
  void write_formula_condition(const ReductionOp& r, const char* close);

  void write(const NumberLit& n);
  void write(const Placeholder& p);
  void write_declaration_text(const Placeholder& p);
  void write(const Element& e);
  void write(const DecisionVar& v);
  void write_declaration_text(const DecisionVar& v);
  void write(const Subscript& s);
  void write(const ArrayLength& a);
  void write(const UnaryOp& u);
  void write(const BinaryOp& b);
  void write(const CommutativeOp& c);
  void write(const ReductionOp& r);
  void write(const ComparisonOp& c);
  void write(const LogicalOp& l);

  // Writes the declaration's text, or copies it when it was the last one written: a long sum
  // names one variable in every term, and its constructor call is longer than the term.
  template <class Declaration>
  void write_declaration(const Declaration& declaration);

  const Form& form_;
  const uintptr_t depth_limit_ = DepthGuard::limit();
  std::string out_;
  std::vector<RenderKey> context_;
  const Node* last_declaration_ = nullptr;
  size_t last_declaration_at_ = 0, last_declaration_length_ = 0;
};

// Indexed by RenderMode.
constexpr Form kForms[] = {
    {.token = &Token::str, .reduction = &Renderer::write_reduction_text},
    {.token = &Token::repr,
     .constructors = true,
     .length_open = "ArrayLength(array=",
     .length_axis = ", axis=",
     .reduction = &Renderer::write_reduction_call},
    {.token = &Token::latex,
     .user_latex = true,
     .brackets_logarithm_operand = true,
     .brackets_negative_literal = true,
     .braced_exponent = true,
     .braces_subscripted_underscore = true,
     .open = "\\left(",
     .close = "\\right)",
     .subscript_open = "_{",
     .subscript_close = "}",
     .length_open = "\\mathrm{len}\\left(",
     .name = &append_math_name,
     .reduction = &Renderer::write_reduction_formula},
};

Renderer::Renderer(RenderMode mode) : form_(kForms[static_cast<int>(mode)]) {}

bool Renderer::parenthesised(RenderKey child) const {
  if (context_.empty()) return false;
  const RenderKey parent = context_.back();
  const bool bracket_all = form_.brackets_logarithm_operand && is_logarithm(parent);
  const bool any_binary = parent.node == NodeKind::BinaryOp;
  const bool any_reduction = parent.node == NodeKind::ReductionOp;
  if (child == kAdd) return any_binary || any_reduction || parent == kMul || bracket_all;
  if (child == kMul) return any_binary || bracket_all;
  if (child == kMod) return any_binary || any_reduction || parent == kMul || bracket_all;
  if (child == kPow) return parent == kPow || any_reduction || bracket_all;
  if (child.node == NodeKind::ReductionOp) return parent == kPow || bracket_all;
  return false;
}

void Renderer::write_child(const Expression& e) {
  if (form_.user_latex) {
    if (const OptText& latex = latex_of(e)) {
      out_ += *latex;
      return;
    }
  }
  // A number has no children and is never bracketed: it needs no key and no guard.
  if (const NumberLit* n = e.get_if<NumberLit>()) return write(*n);
  const RenderKey key = key_of(e);
  const bool brackets = parenthesised(key);
  if (brackets) out_ += form_.open;
  {
    Context context(*this, key);
    write_direct(e);
  }
  if (brackets) out_ += form_.close;
}

void Renderer::write_direct(const Expression& e) {
  DepthGuard guard(depth_limit_);
  visit(e, [this](const auto& record) { write(record); });
}

void Renderer::write_condition(const Condition& c) {
  DepthGuard guard(depth_limit_);
  visit(c, [this](const auto& record) { write(record); });
}

template <class Declaration>
void Renderer::write_declaration(const Declaration& declaration) {
  if (&declaration == last_declaration_) {
    // Appended from its own earlier copy: grow first, since appending from itself could read
    // storage the growth has freed.
    out_.reserve(out_.size() + last_declaration_length_);
    out_.append(out_, last_declaration_at_, last_declaration_length_);
    return;
  }
  const size_t at = out_.size();
  write_declaration_text(declaration);
  last_declaration_ = &declaration;
  last_declaration_at_ = at;
  last_declaration_length_ = out_.size() - at;
}

void Renderer::write_text_suffix(const OptText& latex, const OptText& description) {
  if (latex) out_ += ", latex='" + *latex + "'";
  if (description) out_ += ", description='" + *description + "'";
}

void Renderer::write_children(std::span<const Expression> children, const char* separator) {
  for (size_t i = 0; i < children.size(); ++i) {
    if (i > 0) out_ += separator;
    write_child(children[i]);
  }
}

void Renderer::write(const NumberLit& n) {
  if (form_.constructors) {
    out_ += "NumberLit(value=";
    append_number_text(out_, n.value);
    out_ += ")";
    return;
  }
  const bool brackets = form_.brackets_negative_literal && n.value.is_negative();
  if (brackets) out_ += "(";
  append_number_text(out_, n.value);
  if (brackets) out_ += ")";
}

void Renderer::write(const Placeholder& p) {
  if (!form_.constructors) {
    form_.name(out_, p.name);
    return;
  }
  write_declaration(p);
}

void Renderer::write_declaration_text(const Placeholder& p) {
  out_ += "Placeholder(name='";
  out_ += p.name;
  out_ += "', ndim=";
  out_ += std::to_string(p.ndim);
  write_text_suffix(p.latex, p.description);
  out_ += ")";
}

void Renderer::write_set(const Element& element) {
  if (const Range* range = std::get_if<Range>(&element.belong_to)) {
    out_ += "(";
    write_child(range->start);
    out_ += ", ";
    write_child(range->end);
    out_ += ")";
  } else {
    write_direct(std::get<Expression>(element.belong_to));
  }
}

// An element consults its own LaTeX even where it is written direct: as a reduction's index or
// as a subscripted variable.
void Renderer::write(const Element& e) {
  if (form_.user_latex && e.latex) {
    out_ += *e.latex;
    return;
  }
  if (!form_.constructors) {
    form_.name(out_, e.name);
    return;
  }
  out_ += "Element(name='";
  out_ += e.name;
  out_ += "', belong_to=";
  write_set(e);
  write_text_suffix(e.latex, e.description);
  out_ += ")";
}

void Renderer::write(const DecisionVar& v) {
  if (!form_.constructors) {
    form_.name(out_, v.name);
    return;
  }
  write_declaration(v);
}

void Renderer::write_declaration_text(const DecisionVar& v) {
  out_ += row_of(v.kind).class_name;
  out_ += "(name='";
  out_ += v.name;
  out_ += "', shape=[";
  write_children(v.shape, ", ");
  out_ += "]";
  if (v.kind != DecisionVarKind::Binary) {
    for (auto [label, bound] : {std::pair{", lower_bound=", &v.lower_bound},
                                std::pair{", upper_bound=", &v.upper_bound}}) {
      out_ += label;
      // An array bound (a Placeholder or Subscript) is written as itself.
      if (ndim(*bound) > 0) {
        write_direct(*bound);
      } else {
        write_child(*bound);
      }
    }
  }
  write_text_suffix(v.latex, v.description);
  out_ += ")";
}

void Renderer::write(const Subscript& s) {
  const size_t variable = out_.size();
  write_direct(s.variable);
  if (form_.braces_subscripted_underscore && out_.find('_', variable) != std::string::npos) {
    out_.insert(variable, 1, '{');
    out_ += "}";
  }
  out_ += form_.subscript_open;
  write_children(s.subscripts, ", ");
  out_ += form_.subscript_close;
}

void Renderer::write(const ArrayLength& a) {
  out_ += form_.length_open;
  write_direct(a.array);
  out_ += form_.length_axis;
  out_ += std::to_string(a.axis);
  if (form_.constructors) write_text_suffix(a.latex, a.description);
  out_ += form_.close;
}

void Renderer::write(const UnaryOp& u) {
  out_ += token(row_of(u.kind).open);
  write_child(u.operand);
  out_ += token(row_of(u.kind).close);
}

void Renderer::write(const BinaryOp& b) {
  write_child(b.left);
  out_ += token(row_of(b.kind).separator);
  if (b.kind == BinaryKind::Pow && form_.braced_exponent) {
    {
      Context neutral(*this, kNeutral);
      write_child(b.right);
    }
    out_ += "}";  // the row's token opened the group
    return;
  }
  write_child(b.right);
}

// The terms of a product from `first` on, with a leading -1 written as "- ".
void Renderer::write_product(CommutativeOp::Terms::iterator first,
                             CommutativeOp::Terms::iterator end) {
  if (first != end && is_minus_one_literal(*first)) {
    out_ += "- ";
    ++first;
  }
  for (auto term = first; term != end; ++term) {
    if (term != first) out_ += token(row_of(CommutativeKind::Mul).separator);
    write_child(*term);
  }
}

void Renderer::write_sum(const CommutativeOp& sum) {
  bool leading = true;
  for (const Expression& term : sum.terms()) {
    const bool first = std::exchange(leading, false);
    const CommutativeOp* product = term.get_if<CommutativeOp>();
    if (product && product->kind != CommutativeKind::Mul) product = nullptr;
    // A term with LaTeX of its own is written as its text says, sign and all.
    if (form_.user_latex && latex_of(term)) product = nullptr;
    const bool negative_number = !form_.constructors && is_negative_literal(term);
    const bool negative_product =
        product && !product->terms().empty() &&
        (form_.constructors ? is_minus_one_literal(product->terms().front())
                            : is_negative_literal(product->terms().front()));
    if (!negative_number && !negative_product) {
      if (!first) out_ += token(row_of(CommutativeKind::Add).separator);
      write_child(term);
      continue;
    }
    out_ += first ? "- " : " - ";
    if (negative_number) {
      append_number_text(out_, term.as<NumberLit>().value, /*without_minus=*/true);
      continue;
    }
    const Number coefficient = product->terms().front().as<NumberLit>().value;
    if (!coefficient.is_minus_one()) {
      append_number_text(out_, coefficient, /*without_minus=*/true);
      out_ += token(row_of(CommutativeKind::Mul).separator);
    }
    Context context(*this, kMul);
    write_product(std::next(product->terms().begin()), product->terms().end());
  }
}

void Renderer::write(const CommutativeOp& c) {
  if (c.kind == CommutativeKind::Add) return write_sum(c);
  if (c.kind == CommutativeKind::Mul) return write_product(c.terms().begin(), c.terms().end());
  const CommutativeRow& row = row_of(c.kind);
  out_ += token(row.open);
  bool first = true;
  for (const Expression& term : c.terms()) {
    if (!std::exchange(first, false)) out_ += token(row.separator);
    write_child(term);
  }
  out_ += token(row.close);
}

// "i in [0..n)", "i in a[j]": the set as str writes it, whatever the form.
void Renderer::write_index_set(const Element& index) {
  out_ += index.name + " in ";
  if (const Range* range = std::get_if<Range>(&index.belong_to)) {
    out_ += range_text(*range, RenderMode::Str);
    return;
  }
  const Expression& set = std::get<Expression>(index.belong_to);
  const Subscript* s = set.get_if<Subscript>();
  if (!s) {
    out_ += render_root(set, RenderMode::Str);
    return;
  }
  out_ += subscript_text(s->variable);
  out_ += "[";
  for (size_t i = 0; i < s->subscripts.size(); ++i) {
    if (i > 0) out_ += ", ";
    out_ += render_standalone(s->subscripts[i], RenderMode::Str);
  }
  out_ += "]";
}

void Renderer::write(const ReductionOp& r) { (this->*form_.reduction)(r); }

void Renderer::write_reduction_call(const ReductionOp& r) {
  out_ += token(row_of(r.kind).open);
  write_direct(r.index);
  out_ += ", ";
  if (r.condition) {
    write_condition(r.condition);
    out_ += ", ";
  }
  write_child(r.operand);
  out_ += ")";
}

void Renderer::write_reduction_text(const ReductionOp& r) {
  out_ += token(row_of(r.kind).open);
  write_index_set(r.index.as<Element>());
  if (r.condition) {
    out_ += " s.t. ";
    write_condition(r.condition);
  }
  out_ += ", ";
  write_child(r.operand);
  out_ += ")";
}

// The condition as the second line of the index's stack, when there is one.
void Renderer::write_formula_condition(const ReductionOp& r, const char* close) {
  if (!r.condition) return;
  out_ += "\\\\";
  write_condition(r.condition);
  out_ += close;
}

// "\sum_{i = 0}^{n - 1} x_{i}" over a range, "\prod_{e \in E} w_{e}" over an array; a
// condition stacks under the index. The last value of a range is shown, its end less one.
void Renderer::write_reduction_formula(const ReductionOp& r) {
  out_ += token(row_of(r.kind).open);
  out_ += r.condition ? "{\\substack{" : "{";
  write_direct(r.index);
  const Element& index = r.index.as<Element>();
  if (const Range* range = std::get_if<Range>(&index.belong_to)) {
    out_ += " = ";
    write_child(range->start);
    write_formula_condition(r, "}");
    out_ += "}^{";
    {
      Context neutral(*this, kNeutral);
      write_child(subtraction(range->end, number_lit(Number(int64_t{1}))));
    }
    out_ += "}";
  } else {
    out_ += " \\in ";
    // An array set is written by its name, whatever LaTeX it has.
    const Expression& set = std::get<Expression>(index.belong_to);
    if (const Element* parent = set.get_if<Element>()) {
      form_.name(out_, parent->name);
    } else {
      write_direct(set);
    }
    write_formula_condition(r, "}}");
    if (!r.condition) out_ += "}";
  }
  out_ += " ";
  write_child(r.operand);
}

void Renderer::write(const ComparisonOp& c) {
  write_child(c.left);
  out_ += token(row_of(c.kind).separator);
  write_child(c.right);
}

// "and", "or" and "xor" have no agreed order among themselves, so a term of another kind is
// bracketed to read as it was built: "a < 1 or (b >= 2 xor a != b)".
void Renderer::write(const LogicalOp& l) {
  const char* separator = token(row_of(l.kind).separator);
  for (size_t i = 0; i < l.terms.size(); ++i) {
    if (i > 0) out_ += separator;
    const Condition& term = l.terms[i];
    const bool brackets = term.is<LogicalOp>() && term.as<LogicalOp>().kind != l.kind;
    if (brackets) out_ += form_.open;
    write_condition(term);
    if (brackets) out_ += form_.close;
  }
}

template <class Tree, class Write>
std::string render(const Tree& tree, RenderMode mode, Write write) {
  Renderer renderer(mode);
  Renderer::Context context(renderer, key_of(tree));
  (renderer.*write)(tree);
  return renderer.take();
}

}  // namespace

std::string render_root(const Expression& root, RenderMode mode) {
  return render(root, mode, &Renderer::write_direct);
}

std::string render_root(const Condition& root, RenderMode mode) {
  return render(root, mode, &Renderer::write_condition);
}

std::string render_standalone(const Expression& e, RenderMode mode) {
  return render(e, mode, &Renderer::write_child);
}

std::string latex_root(const Expression& root) {
  if (const OptText& latex = latex_of(root)) return *latex;
  return render_root(root, RenderMode::Latex);
}

std::string latex_root(const Condition& root) {
  if (const OptText& latex = latex_of(root)) return *latex;
  return render_root(root, RenderMode::Latex);
}

std::string latex_standalone(const Expression& e) {
  if (const OptText& latex = latex_of(e)) return *latex;
  return render_standalone(e, RenderMode::Latex);
}

std::string display_latex(const Expression& e) {
  if (e.is<NumberLit>()) return render_root(e, RenderMode::Latex);
  return "$$\\displaystyle " + latex_root(e) + "$$";
}

std::string display_latex(const Condition& c) { return "$$\\displaystyle " + latex_root(c) + "$$"; }

std::string range_text(const Range& range, RenderMode mode) {
  const std::string start = render_standalone(range.start, mode);
  const std::string end = render_standalone(range.end, mode);
  if (mode == RenderMode::Repr) return "(" + start + ", " + end + ")";
  return "[" + start + ".." + end + ")";
}

std::string subscript_text(const Expression& subscript) {
  return render_root(subscript, RenderMode::Str);
}

}  // namespace vn
