#include "lib/expression_object.hpp"

#include <array>

#include "model/expression/visit.hpp"

namespace vn::bind {

namespace {

// The class of each node kind's record; the sub-kind families name theirs in their rows. All
// of it is resolved at compile time, so a class name that is not registered does not compile.
constexpr const char* kRecordNames[] = {
#define VN_NAME(Kind) #Kind,
    VN_FOR_EACH_NODE_KIND(VN_NAME)
#undef VN_NAME
};

template <class Record>
constexpr ClassId kRecordClass = class_named(kRecordNames[static_cast<size_t>(Record::kKind)]);

template <class SubKind>
constexpr auto kSubKindClasses = [] {
  std::array<ClassId, kRowsOf<SubKind>.size()> classes{};
  for (size_t i = 0; i < classes.size(); ++i)
    classes[i] = class_named(kRowsOf<SubKind>[i].class_name);
  return classes;
}();

template <class Record>
ClassId class_of_record(const Record& record) {
  if constexpr (requires { record.kind; }) {
    return kSubKindClasses<decltype(record.kind)>[static_cast<size_t>(record.kind)];
  } else {
    return kRecordClass<Record>;
  }
}

template <class Tree>
py::Ref wrap_tree(Tree tree) {
  const ClassId id = visit(tree, [](const auto& record) { return class_of_record(record); });
  return py::new_object(class_type(id), std::move(tree));
}

}  // namespace

ClassId class_of(const Expression& e) {
  return visit(e, [](const auto& record) { return class_of_record(record); });
}
ClassId class_of(const Condition& c) {
  return visit(c, [](const auto& record) { return class_of_record(record); });
}

py::Ref wrap(Expression expression) { return wrap_tree(std::move(expression)); }
py::Ref wrap(Condition condition) { return wrap_tree(std::move(condition)); }

}  // namespace vn::bind
