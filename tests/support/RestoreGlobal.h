#pragma once

namespace vdtest {

// Holds a global's value from its construction and puts it back at its end: a fixture or a benchmark that sets
// process-wide pointers leaves them as it found them, whatever ran before it and runs after.
template <typename T>
class RestoreGlobal {
public:
    explicit RestoreGlobal(T& global) : m_global(global), m_saved(global) {}
    RestoreGlobal(T& global, T value) : RestoreGlobal(global) { global = value; }
    ~RestoreGlobal() { m_global = m_saved; }
    RestoreGlobal(const RestoreGlobal&) = delete;
    RestoreGlobal& operator=(const RestoreGlobal&) = delete;

private:
    T& m_global;
    T m_saved;
};

}  // namespace vdtest
