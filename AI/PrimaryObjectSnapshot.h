#pragma once
// Where the enabled primary AI objects stand at one moment, binned into a grid of cells over their ground
// positions, so that many rectangle questions in a row cost one walk of the living objects plus the objects each
// rectangle's cells hold, not a walk per question. It keeps the objects themselves, so it is good only while none
// of them moves, goes or is made: its holder takes it anew each time the world may have changed. Once its tables
// have grown, taking it and asking it allocate nothing.
#include <cstdint>
#include <vector>

#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

class AIObject;

class PrimaryObjectSnapshot {
public:
    // Whether the rectangle questions see the object at all: primary, with an owner that is not disabled.
    static bool counts(const AIObject& object);

    // Walks the living objects now and bins those that count by their ground position (x, z).
    void take();
    // Forgets the objects; the tables keep their room.
    void drop();
    bool isTaken() const { return m_taken; }

    // Appends the objects whose ground position, when taken, lay in the rectangle from the corner to its mirror
    // through the centre, edges inside, in the order of the living list. Nothing while not taken.
    void collectInRectangle(const orn2::Vec2& corner, const orn2::Vec2& centre, std::vector<AIObject*>& out);

private:
    struct Entry {
        float x;
        float z;
        uint32_t order;  // place in the living list's walk, which the answers keep
    };

    // The column (or row) of a coordinate: monotonic, so a point between two bounds lies between their cells.
    static int32_t cellOf(float value, float min, float scale, int32_t count);

    bool m_taken = false;
    std::vector<AIObject*> m_objects;  // by order
    std::vector<Entry> m_loose;        // in the walk's order, before binning
    std::vector<int32_t> m_cellOfLoose;
    std::vector<Entry> m_entries;  // by cell, each cell's in the walk's order
    std::vector<uint32_t> m_cellStart;
    std::vector<uint32_t> m_found;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    float m_minX = 0.0f;
    float m_minZ = 0.0f;
    float m_scaleX = 0.0f;  // cells per unit; 0 puts everything in the first column
    float m_scaleZ = 0.0f;
};

}  // namespace kesk::vd::ai
