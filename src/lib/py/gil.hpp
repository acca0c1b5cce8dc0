#pragma once

#include <exception>
#include <utility>

#include "lib/py/ref.hpp"

namespace vn::py {

// Runs `work` without the interpreter lock, so that other threads run Python meanwhile; the lock
// is taken back before anything `work` throws goes on. `work` must touch no Python object and
// no model node: what it reads was copied or lowered beforehand.
template <class F>
decltype(auto) without_lock(F&& work) {
  PyThreadState* state = PyEval_SaveThread();
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      PyEval_RestoreThread(state);
    } else {
      decltype(auto) result = work();
      PyEval_RestoreThread(state);
      return result;
    }
  } catch (...) {
    PyEval_RestoreThread(state);
    throw;
  }
}

// Runs `work` with the interpreter lock, from a thread that gave it up in without_lock.
template <class F>
decltype(auto) with_lock(F&& work) {
  const PyGILState_STATE state = PyGILState_Ensure();
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      PyGILState_Release(state);
    } else {
      decltype(auto) result = work();
      PyGILState_Release(state);
      return result;
    }
  } catch (...) {
    PyGILState_Release(state);
    throw;
  }
}

}  // namespace vn::py
