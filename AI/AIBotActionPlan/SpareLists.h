#pragma once
#include <cstddef>
#include <vector>

namespace kesk::vd::ai {

// The lists of plan nodes that went, kept for the next ones: bots build their plans again and again, each time
// with nodes of a few entries, and a list taken from here has room for them without a heap call.
template <typename T>
class SpareLists {
public:
    // An empty list, with the room of the one given last when there is one, else with room for a few entries:
    // grown one by one, a list would cost a heap call for each doubling.
    std::vector<T> take() {
        if (m_spares.empty()) {
            std::vector<T> list;
            list.reserve(c_leastRoom);
            return list;
        }
        std::vector<T> list = std::move(m_spares.back());
        m_spares.pop_back();
        return list;
    }
    // Keeps the list's storage, emptied; one without storage, or one past the most kept, is let go.
    void give(std::vector<T>& list) {
        if (list.capacity() == 0 || m_spares.size() >= c_mostSpares) return;
        list.clear();
        m_spares.push_back(std::move(list));
    }
    size_t size() const { return m_spares.size(); }

    static constexpr size_t c_leastRoom = 8;
    // More than the nodes of every bot's plan.
    static constexpr size_t c_mostSpares = 1024;

private:
    std::vector<std::vector<T>> m_spares;
};

}  // namespace kesk::vd::ai
