// Keeps a test's changes to a global from reaching the next test.
#pragma once

#include <cstring>

// Copies the global when made, writes the copy back when destroyed; serves
// plain values and arrays alike.
template <typename T> class RestoreOnExit {
  public:
    explicit RestoreOnExit(T& global) : global_(global) {
        std::memcpy(&saved_, &global, sizeof(T));
    }
    ~RestoreOnExit() { std::memcpy(&global_, &saved_, sizeof(T)); }
    RestoreOnExit(const RestoreOnExit&) = delete;
    RestoreOnExit& operator=(const RestoreOnExit&) = delete;

  private:
    T& global_;
    T saved_;
};
