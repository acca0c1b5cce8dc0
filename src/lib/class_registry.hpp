#pragma once

#include <iterator>
#include <string_view>

#include "lib/py/type.hpp"

// Every class of the module, listed once, in registration order. The class ids, the
// declarations of the functions that define the classes and the registration table are all
// generated from this list. A class is listed with the name of its definition function
// (`define_<definition>`, in the file that binds it), or as pending while it is not built yet:
// a pending class keeps its place in the order but is not registered.
#define VN_FOR_EACH_CLASS(DEFINED, PENDING)          \
  DEFINED(DataType, data_type)                       \
  DEFINED(NumberLit, number_lit)                     \
  DEFINED(Placeholder, placeholder)                  \
  DEFINED(Range, range)                              \
  DEFINED(Element, element)                          \
  DEFINED(Subscript, subscript)                      \
  DEFINED(ArrayLength, array_length)                 \
  DEFINED(DummyIndexedVar, dummy_indexed_var)        \
  DEFINED(BinaryVar, binary_var)                     \
  DEFINED(IntegerVar, integer_var)                   \
  DEFINED(ContinuousVar, continuous_var)             \
  DEFINED(SemiIntegerVar, semi_integer_var)          \
  DEFINED(SemiContinuousVar, semi_continuous_var)    \
  DEFINED(AbsOp, abs_op)                             \
  DEFINED(CeilOp, ceil_op)                           \
  DEFINED(FloorOp, floor_op)                         \
  DEFINED(Log2Op, log2_op)                           \
  DEFINED(Log10Op, log10_op)                         \
  DEFINED(LnOp, ln_op)                               \
  DEFINED(AddOp, add_op)                             \
  DEFINED(MulOp, mul_op)                             \
  DEFINED(ModOp, mod_op)                             \
  DEFINED(MinOp, min_op)                             \
  DEFINED(MaxOp, max_op)                             \
  DEFINED(PowOp, pow_op)                             \
  DEFINED(SumOp, sum_op)                             \
  DEFINED(ProdOp, prod_op)                           \
  DEFINED(AndOp, and_op)                             \
  DEFINED(OrOp, or_op)                               \
  DEFINED(XorOp, xor_op)                             \
  DEFINED(EqualOp, equal_op)                         \
  DEFINED(NotEqualOp, not_equal_op)                  \
  DEFINED(LessThanOp, less_than_op)                  \
  DEFINED(LessThanEqualOp, less_than_equal_op)       \
  DEFINED(GreaterThanOp, greater_than_op)            \
  DEFINED(GreaterThanEqualOp, greater_than_equal_op) \
  DEFINED(Problem, problem)                          \
  DEFINED(ProblemSense, problem_sense)               \
  DEFINED(Constraint, constraint)                    \
  DEFINED(ConstraintSense, constraint_sense)         \
  DEFINED(CustomPenaltyTerm, custom_penalty_term)    \
  DEFINED(Evaluation, evaluation)                    \
  DEFINED(Record, record)                            \
  DEFINED(SolvingTime, solving_time)                 \
  DEFINED(SystemTime, system_time)                   \
  DEFINED(MeasuringTime, measuring_time)             \
  DEFINED(SampleSet, sample_set)

namespace vn::bind {

#define VN_CLASS_ID(Name, ...) Name,
enum class ClassId { VN_FOR_EACH_CLASS(VN_CLASS_ID, VN_CLASS_ID) Count };
#undef VN_CLASS_ID

#define VN_DECLARE_DEFINITION(Name, definition) py::ClassDef define_##definition();
#define VN_NOTHING(Name)
VN_FOR_EACH_CLASS(VN_DECLARE_DEFINITION, VN_NOTHING)
#undef VN_DECLARE_DEFINITION
#undef VN_NOTHING

// The class's type object, created on first use and kept for the life of the process.
PyTypeObject* class_type(ClassId id);

// Whether the class is built yet: only built classes are registered.
bool class_defined(ClassId id);

inline bool is_instance(PyObject* object, ClassId id) {
  return class_defined(id) && Py_TYPE(object) == class_type(id);
}

// The class of the given name. Called at compile time, where a name that is not listed does not
// compile.
constexpr ClassId class_named(const char* name) {
  constexpr const char* kNames[] = {
#define VN_CLASS_NAME(Name, ...) #Name,
      VN_FOR_EACH_CLASS(VN_CLASS_NAME, VN_CLASS_NAME)
#undef VN_CLASS_NAME
  };
  for (size_t id = 0; id < std::size(kNames); ++id) {
    if (std::string_view(kNames[id]) == name) return static_cast<ClassId>(id);
  }
  throw "not a class of the module";
}

}  // namespace vn::bind
