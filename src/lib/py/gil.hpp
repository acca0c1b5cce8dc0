#pragma once

#include "lib/py/ref.hpp"

namespace vn::py {

// The interpreter lock given up for a scope, so that other threads run Python meanwhile; it is
// taken back as the scope ends, whatever is thrown through it.
class Unlocked {
 public:
  Unlocked() : state_(PyEval_SaveThread()) {}
  ~Unlocked() { PyEval_RestoreThread(state_); }
  Unlocked(const Unlocked&) = delete;
  Unlocked& operator=(const Unlocked&) = delete;

 private:
  PyThreadState* state_;
};

// The interpreter lock taken for a scope, by a thread that gave it up in an Unlocked scope.
class Locked {
 public:
  Locked() : state_(PyGILState_Ensure()) {}
  ~Locked() { PyGILState_Release(state_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  PyGILState_STATE state_;
};

// Runs `work` without the interpreter lock. `work` must touch no Python object and no model
// node: what it reads was copied or lowered beforehand.
template <class F>
decltype(auto) without_lock(F&& work) {
  const Unlocked unlocked;
  return work();
}

// Runs `work` with the interpreter lock, from a thread that gave it up in without_lock.
template <class F>
decltype(auto) with_lock(F&& work) {
  const Locked locked;
  return work();
}

}  // namespace vn::py
