#pragma once
#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

// What the objective's networkable reads of an objective and hands back to it. The objective classes derive from
// it.
class IObjectiveReplication {
public:
    // From 0 to 1.
    virtual float getProgress() = 0;
    // The progress field itself, as received: nothing is evaluated.
    virtual void setProgress(float progress) = 0;

protected:
    ~IObjectiveReplication() = default;
};

// The object as an objective, null for any other object.
inline IObjectiveReplication* objectiveReplicationOf(IObject* object) {
    return dynamic_cast<IObjectiveReplication*>(object);
}

}  // namespace kesk::orn2::world
