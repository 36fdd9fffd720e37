#pragma once
#include <string>

namespace kesk::orn2::world {

// What the objectives of an AI level tell the AI's strategic planner: each open objective, by its template's name,
// adds the weight of its strategic area, and leaves it again once accomplished or gone. The AI sets the holder
// while its strategic object manager exists; until the strategic AI is built nothing listens.
class IStrategicObjectives {
public:
    virtual ~IStrategicObjectives() = default;
    virtual void addObjective(const std::string& templateName) = 0;
    virtual void removeObjective(const std::string& templateName) = 0;
};

inline IStrategicObjectives* strategicObjectives = nullptr;

}  // namespace kesk::orn2::world
