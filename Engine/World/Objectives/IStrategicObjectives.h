#pragma once
#include <string>

namespace kesk::orn2::world {

// What the objectives of an AI level tell the AI's strategic planner: each open objective, by its template's name,
// adds the weight of its strategic area, and leaves it again once accomplished or gone. The AI's strategic-object
// registry sets the holder while it exists.
class IStrategicObjectives {
public:
    virtual ~IStrategicObjectives() = default;
    virtual void addObjective(const std::string& templateName) = 0;
    virtual void removeObjective(const std::string& templateName) = 0;
};

inline IStrategicObjectives* strategicObjectives = nullptr;

}  // namespace kesk::orn2::world
