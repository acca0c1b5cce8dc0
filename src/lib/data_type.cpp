/*
 * Defines the DataType enumeration class through the shared enumeration template and attaches its
 * Python docstring.
 */
#include "lib/class_registry.hpp"
#include "lib/enumeration.hpp"

namespace vn::bind {

namespace {
// These values are what int() returns for each member and what members compare equal to.
constexpr EnumMember kDataTypeMembers[] = {{"FLOAT", 0}, {"INTEGER", 1}};
}

py::ClassDef define_data_type() {
  py::ClassDef def = enumeration<kDataTypeMembers>("DataType");
  def.doc =
      "The type of a number literal: FLOAT or INTEGER. Members compare equal to their integer\n"
      "values and convert with int().\n"
      "\n"
      "Example:\n"
      "    >>> vn.NumberLit(2).dtype, vn.NumberLit(2.5).dtype\n"
      "    (DataType.INTEGER, DataType.FLOAT)";
  return def;
}

}  // namespace vn::bind
