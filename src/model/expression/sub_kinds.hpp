#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vn {

// The sub-kinds of the node kinds that carry a `kind` field, each enum in the order of the data
// model. Everything else known of a sub-kind sits in its family's row below: its Python class,
// its text tokens and its code in the exchange format. Those orders differ from the enum's (the
// unary classes register as Log2Op, Log10Op, LnOp; the exchange format numbers Log2 before Ln),
// so every pass reads them from the row and never computes them from an enum position.

enum class DecisionVarKind : uint8_t { Binary, Integer, Continuous, SemiInteger, SemiContinuous };
enum class UnaryKind : uint8_t { Abs, Ceil, Floor, Ln, Log10, Log2 };
enum class BinaryKind : uint8_t { Pow, Mod };
enum class CommutativeKind : uint8_t { Add, Mul, Min, Max };
enum class ReductionKind : uint8_t { Sum, Prod };
enum class ComparisonKind : uint8_t {
  Equal,
  NotEqual,
  LessThan,
  LessThanEqual,
  GreaterThan,
  GreaterThanEqual
};
enum class LogicalKind : uint8_t { And, Or, Xor };

// A token as each text form writes it.
struct Token {
  const char* str;
  const char* repr;
  const char* latex;
};

struct DecisionVarRow {
  DecisionVarKind kind;
  const char* class_name;
  const char* lower_noun;  // how the bound messages name the variable
  const char* upper_noun;
  const char* latex_word;  // how the LaTeX glossary of a problem names the kind
  int32_t code;
};

struct UnaryRow {
  UnaryKind kind;
  const char* class_name;
  Token open;
  Token close;
  int32_t code;
};

// The families written as operands with a separator between them.
template <class SubKind>
struct SeparatorRow {
  SubKind kind;
  const char* class_name;
  Token separator;
  int32_t code;
};

using BinaryRow = SeparatorRow<BinaryKind>;
using ComparisonRow = SeparatorRow<ComparisonKind>;
using LogicalRow = SeparatorRow<LogicalKind>;

struct CommutativeRow {
  CommutativeKind kind;
  const char* class_name;
  Token open;
  Token separator;
  Token close;
  int32_t code;
};

struct ReductionRow {
  ReductionKind kind;
  const char* class_name;
  Token open;
  int32_t code;
};

inline constexpr std::array kDecisionVarRows = {
    DecisionVarRow{DecisionVarKind::Binary, "BinaryVar", "", "", "binary", 1},
    DecisionVarRow{DecisionVarKind::Integer, "IntegerVar", "an integer variable",
                   "an integer variable", "integer", 2},
    DecisionVarRow{DecisionVarKind::Continuous, "ContinuousVar", "a continuous variable",
                   "a continuous variable", "continuous", 3},
    // The upper-bound noun of semi-integer variables differs from its lower-bound noun.
    DecisionVarRow{DecisionVarKind::SemiInteger, "SemiIntegerVar", "a semi-integer variable",
                   "a semi-integer integer variable", "semi-integer", 4},
    DecisionVarRow{DecisionVarKind::SemiContinuous, "SemiContinuousVar",
                   "a semi-continuous variable", "a semi-continuous variable", "semi-continuous",
                   5},
};

inline constexpr std::array kUnaryRows = {
    UnaryRow{UnaryKind::Abs, "AbsOp", {"|", "abs(", "\\left| "}, {"|", ")", " \\right|"}, 1},
    UnaryRow{UnaryKind::Ceil,
             "CeilOp",
             {"ceil(", "ceil(", "\\left\\lceil "},
             {")", ")", " \\right\\rceil"},
             2},
    UnaryRow{UnaryKind::Floor,
             "FloorOp",
             {"floor(", "floor(", "\\left\\lfloor "},
             {")", ")", " \\right\\rfloor"},
             3},
    UnaryRow{UnaryKind::Ln, "LnOp", {"ln(", "ln(", "\\ln "}, {")", ")", ""}, 6},
    UnaryRow{UnaryKind::Log10, "Log10Op", {"log10(", "log10(", "\\log_{10} "}, {")", ")", ""}, 5},
    UnaryRow{UnaryKind::Log2, "Log2Op", {"log2(", "log2(", "\\log_{2} "}, {")", ")", ""}, 4},
};

inline constexpr std::array kBinaryRows = {
    BinaryRow{BinaryKind::Pow, "PowOp", {" ** ", " ** ", "^{"}, 1},
    BinaryRow{BinaryKind::Mod, "ModOp", {" % ", " % ", " \\bmod "}, 2},
};

// Sums and products are written term by term (signs, coefficients); their tokens are the plain
// separators.
inline constexpr std::array kCommutativeRows = {
    CommutativeRow{
        CommutativeKind::Add, "AddOp", {"", "", ""}, {" + ", " + ", " + "}, {"", "", ""}, 1},
    CommutativeRow{
        CommutativeKind::Mul, "MulOp", {"", "", ""}, {" * ", " * ", " \\cdot "}, {"", "", ""}, 2},
    CommutativeRow{CommutativeKind::Min,
                   "MinOp",
                   {"min(", "min(", "\\min\\left("},
                   {", ", ", ", ", "},
                   {")", ")", "\\right)"},
                   3},
    CommutativeRow{CommutativeKind::Max,
                   "MaxOp",
                   {"max(", "max(", "\\max\\left("},
                   {", ", ", ", ", "},
                   {")", ")", "\\right)"},
                   4},
};

inline constexpr std::array kReductionRows = {
    ReductionRow{ReductionKind::Sum, "SumOp", {"sum(", "sum(", "\\sum_"}, 1},
    ReductionRow{ReductionKind::Prod, "ProdOp", {"prod(", "prod(", "\\prod_"}, 2},
};

// Comparisons share the code space of the binary operators in the exchange format.
inline constexpr std::array kComparisonRows = {
    ComparisonRow{ComparisonKind::Equal, "EqualOp", {" == ", " == ", " = "}, 3},
    ComparisonRow{ComparisonKind::NotEqual, "NotEqualOp", {" != ", " != ", " \\neq "}, 4},
    ComparisonRow{ComparisonKind::LessThan, "LessThanOp", {" < ", " < ", " < "}, 5},
    ComparisonRow{ComparisonKind::LessThanEqual, "LessThanEqualOp", {" <= ", " <= ", " \\leq "}, 6},
    ComparisonRow{ComparisonKind::GreaterThan, "GreaterThanOp", {" > ", " > ", " > "}, 7},
    ComparisonRow{
        ComparisonKind::GreaterThanEqual, "GreaterThanEqualOp", {" >= ", " >= ", " \\geq "}, 8},
};

// Logical operators share the code space of the commutative operators in the exchange format.
inline constexpr std::array kLogicalRows = {
    LogicalRow{LogicalKind::And, "AndOp", {" and ", " & ", " \\land "}, 5},
    LogicalRow{LogicalKind::Or, "OrOp", {" or ", " | ", " \\lor "}, 6},
    LogicalRow{LogicalKind::Xor, "XorOp", {" xor ", " ^ ", " \\oplus "}, 7},
};

namespace sub_kinds_detail {

// Every enumerator has exactly one row, at its own position.
template <class Rows>
constexpr bool complete(const Rows& rows, size_t enumerators) {
  if (rows.size() != enumerators) return false;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (static_cast<size_t>(rows[i].kind) != i) return false;
  }
  return true;
}

}  // namespace sub_kinds_detail

static_assert(sub_kinds_detail::complete(kDecisionVarRows, 5));
static_assert(sub_kinds_detail::complete(kUnaryRows, 6));
static_assert(sub_kinds_detail::complete(kBinaryRows, 2));
static_assert(sub_kinds_detail::complete(kCommutativeRows, 4));
static_assert(sub_kinds_detail::complete(kReductionRows, 2));
static_assert(sub_kinds_detail::complete(kComparisonRows, 6));
static_assert(sub_kinds_detail::complete(kLogicalRows, 3));

// The rows of a family, by its sub-kind enum (an enum without rows does not compile). The
// primary refers to a named null so that clang, which binds no reference to a temporary here,
// builds it too.
template <class SubKind>
inline constexpr std::nullptr_t kNoRows = nullptr;
template <class SubKind>
inline constexpr auto& kRowsOf = kNoRows<SubKind>;
template <>
inline constexpr auto& kRowsOf<DecisionVarKind> = kDecisionVarRows;
template <>
inline constexpr auto& kRowsOf<UnaryKind> = kUnaryRows;
template <>
inline constexpr auto& kRowsOf<BinaryKind> = kBinaryRows;
template <>
inline constexpr auto& kRowsOf<CommutativeKind> = kCommutativeRows;
template <>
inline constexpr auto& kRowsOf<ReductionKind> = kReductionRows;
template <>
inline constexpr auto& kRowsOf<ComparisonKind> = kComparisonRows;
template <>
inline constexpr auto& kRowsOf<LogicalKind> = kLogicalRows;

template <class SubKind>
constexpr const auto& row_of(SubKind kind) {
  return kRowsOf<SubKind>[static_cast<size_t>(kind)];
}

}  // namespace vn
