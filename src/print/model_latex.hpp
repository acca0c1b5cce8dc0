#pragma once

#include <string>

#include "model/problem/problem.hpp"

namespace vn {

// The LaTeX that notebooks display for the model objects: an `array` of four centred columns.
// A problem is always twelve lines (name, objective, constraints, penalty terms, the header of
// the glossary, one block per decision-variable kind, the end), empty blocks as empty lines;
// a constraint or penalty term is its own row between the array's two ends.
std::string problem_latex(const Problem& problem);
std::string constraint_latex(const Constraint& constraint);
std::string custom_penalty_term_latex(const CustomPenaltyTerm& term);

}  // namespace vn
