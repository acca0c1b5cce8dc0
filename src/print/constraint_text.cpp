/*
 * Writes a constraint as a dict-like text: its relation rendered as a root in Str mode, then, only
 * when the forall list is non-empty, each item as its element's bare name or as a (name,
 * condition) pair.
 */
#include "print/constraint_text.hpp"

#include "model/text/renderer.hpp"

namespace vn {

std::string constraint_text(const Constraint& constraint) {
  std::string text = "{'expression': " + render_root(relation_of(constraint), RenderMode::Str);
  if (!constraint.forall.empty()) {
    text += ", 'forall': [";
    for (size_t i = 0; i < constraint.forall.size(); ++i) {
      const ForallItem& item = constraint.forall[i];
      if (i > 0) text += ", ";
      const std::string& name = item.element.as<Element>().name;
      if (!item.condition) {
        text += name;
        continue;
      }
      text += "(" + name + ", " + render_root(item.condition, RenderMode::Str) + ")";
    }
    text += "]";
  }
  return text + "}";
}

}  // namespace vn
