#include "lib/class_registry.hpp"

#include <array>

namespace vn::bind {

namespace {

using Define = py::ClassDef (*)();

// One definition per class, indexed by ClassId; empty where the class is pending.
constexpr std::array<Define, static_cast<size_t>(ClassId::Count)> kDefinitions = {
#define VN_DEFINITION(Name, definition) &define_##definition,
#define VN_PENDING(Name) nullptr,
    VN_FOR_EACH_CLASS(VN_DEFINITION, VN_PENDING)
#undef VN_DEFINITION
#undef VN_PENDING
};

std::array<PyTypeObject*, static_cast<size_t>(ClassId::Count)> created{};

}  // namespace

bool class_defined(ClassId id) { return kDefinitions[static_cast<size_t>(id)] != nullptr; }

PyTypeObject* class_type(ClassId id) {
  PyTypeObject*& type = created[static_cast<size_t>(id)];
  if (!type) type = py::create_class(kDefinitions[static_cast<size_t>(id)]());
  return type;
}

}  // namespace vn::bind
