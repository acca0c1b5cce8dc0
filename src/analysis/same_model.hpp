#pragma once

#include "model/problem/problem.hpp"

namespace vn {

// Structural equality of model objects, built on that of trees: names, senses, trees and forall
// lists, entry by entry in order; a problem's constraints and penalty terms in name order.
bool is_same(const ForallList& a, const ForallList& b);
bool is_same(const Constraint& a, const Constraint& b);
bool is_same(const CustomPenaltyTerm& a, const CustomPenaltyTerm& b);
bool is_same(const Problem& a, const Problem& b);

}  // namespace vn
