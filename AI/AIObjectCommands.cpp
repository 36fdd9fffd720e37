// The AI's command on the world's "Object": the AI side of the active object, read and set. "Object.aiSide" is
// found only while the active object has an AI component.
#include "AI/AIObject.h"
#include "AI/Module.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Object/IObjectManager.h"

namespace kesk::vd::ai {

namespace objectcommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleProperty;

orn2::ConsoleObjectList& list = aiCommandGroup(ACGObject);

// The active object's AI component, and the sides it keeps records for.
AIObject* activeObjectAIObject() {
    return aiObjectOf(orn2::world::objectManager ? orn2::world::objectManager->getActiveObject() : nullptr);
}
struct SideCommands {
    int32_t get() { return activeObjectAIObject()->getId(); }
    void set(int32_t side) {
        if (side < 0 || side >= AIObject::c_sideCount) {
            VD_LOG(orn2::c_DTWarning) << "AI::Object.aiSide " << side << " is outside the sides 0 to "
                           << AIObject::c_sideCount - 1;
            return;
        }
        activeObjectAIObject()->setSide(side);
    }
};
SideCommands s_sideCommands;
SideCommands* sideCommands() { return activeObjectAIObject() ? &s_sideCommands : nullptr; }

ConsoleCategory s_object("Object", orn2::c_fullAccess);
ConsoleProperty<&SideCommands::get, &SideCommands::set> s_aiSide(list, "aiSide", &sideCommands);

}  // namespace
}  // namespace objectcommands

}  // namespace kesk::vd::ai
