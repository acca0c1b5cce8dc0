#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/problem/problem.hpp"

namespace vn {

// How a problem uses one placeholder: what instance data for it must look like.
struct PlaceholderUse {
  uint64_t ndim = 0;
  // The axes whose length the model reads from the whole array with len_at (ArrayLength). Such
  // an axis must have one length: rows of different lengths there give it none.
  std::set<uint64_t> len_at;
  // Whether the model reads the length of rows one by one (the length of c[i], an element over
  // the rows of c[i]), so that rows of different lengths are meaningful.
  bool jagged = false;
  // The decision variables it bounds; an array bound must have its variable's shape.
  std::vector<std::string> bound_of;
  // The parts that use it: "objective", "constraint <name>", "penalty term <name>".
  std::vector<std::string> used_in;
};

// Everything of a problem that instance data and solutions are checked against.
struct ProblemSymbols {
  std::map<std::string, PlaceholderUse> placeholders;
  std::map<std::string, Expression> decision_variables;  // each a DecisionVar
};

ProblemSymbols symbols_of(const Problem& problem);

}  // namespace vn
