#pragma once
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Engine/Core/CLibraryRandom.h"

namespace vdtest {

// Stands in for the C library's generator while it lives: its draws are the values given, in turn and then again
// from the first, and it counts them.
class ScriptedCLibraryRandom final : public kesk::orn2::ICLibraryRandom {
public:
    explicit ScriptedCLibraryRandom(std::initializer_list<int> values)
        : ScriptedCLibraryRandom(std::vector<int>(values)) {}
    explicit ScriptedCLibraryRandom(std::vector<int> values) : m_values(std::move(values)) {
        m_previous = kesk::orn2::cLibraryRandom;
        kesk::orn2::cLibraryRandom = this;
    }
    ~ScriptedCLibraryRandom() { kesk::orn2::cLibraryRandom = m_previous; }
    ScriptedCLibraryRandom(const ScriptedCLibraryRandom&) = delete;
    ScriptedCLibraryRandom& operator=(const ScriptedCLibraryRandom&) = delete;

    int draw() override {
        const int value = m_values.empty() ? 0 : m_values[m_draws % m_values.size()];
        ++m_draws;
        return value;
    }
    size_t draws() const { return m_draws; }

private:
    std::vector<int> m_values;
    size_t m_draws = 0;
    kesk::orn2::ICLibraryRandom* m_previous = nullptr;
};

}  // namespace vdtest
