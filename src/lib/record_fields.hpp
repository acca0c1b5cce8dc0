#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "lib/expression_object.hpp"
#include "lib/py/convert.hpp"

namespace vn::bind {

// A getter generated from a pointer to a record's field: `field_getter<&Placeholder::name>`
// reads the field of the object's node and converts it by its type, so a class table lists
// its fields instead of writing one adapter per getter.

inline py::Ref field_value(const std::string& text) { return py::from_text(text); }
inline py::Ref field_value(uint64_t count) { return py::from_count(count); }
inline py::Ref field_value(const OptText& text) { return py::from_optional_text(text); }
inline py::Ref field_value(const Expression& e) { return wrap(e); }
// A reduction without a condition reads None.
inline py::Ref field_value(const Condition& c) { return c ? wrap(c) : py::Ref::borrow(Py_None); }

namespace fields_detail {

template <class>
struct MemberOf;
template <class Record, class Field>
struct MemberOf<Field Record::*> {
  using type = Record;
};

// What a Python object of the record's class holds: the handle of a node record, or the value
// itself (a Range).
template <class Record>
struct HeldBy {
  using type = Record;
};
template <class Record>
  requires std::is_base_of_v<Node, Record>
struct HeldBy<Record> {
  using type = std::conditional_t<is_condition_kind(Record::kKind), Condition, Expression>;
};

template <auto Member, class Record = typename MemberOf<decltype(Member)>::type,
          class Held = typename HeldBy<Record>::type>
py::Ref read(const Held& held) {
  if constexpr (std::is_same_v<Held, Record>) {
    return field_value(held.*Member);
  } else {
    return field_value(held.template as<Record>().*Member);
  }
}

}  // namespace fields_detail

template <auto Member>
PyGetSetDef field_getter(const char* name, const char* doc = nullptr) {
  using Record = typename fields_detail::MemberOf<decltype(Member)>::type;
  using Held = typename fields_detail::HeldBy<Record>::type;
  return py::getter<Held, &fields_detail::read<Member>>(name, doc);
}

}  // namespace vn::bind
