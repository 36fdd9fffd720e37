// The "AILandingZone.*" commands: the AI scripts name the landing zones and edit the active one. The zone commands
// are found only while a zone is active; "activeZone" answers also when none is.
#include <array>

#include "AI/AIConsoleValues.h"
#include "AI/AILandingZoneManager.h"
#include "AI/Module.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"

namespace kesk::vd::ai {

namespace landingzonecommands {
namespace {

using orn2::ConsoleBindingBase;
using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;
using orn2::ConsoleTarget;
using orn2::ConsoleTypes;

orn2::ConsoleObjectList& list = aiCommandGroup(ACGLandingZone);

AILandingZoneManager* zones() { return aiLandingZoneManager; }
AILandingZone* activeZone() { return aiLandingZoneManager ? aiLandingZoneManager->getActiveZone() : nullptr; }

// With no argument the active zone's name; with a name it selects and answers the same: both forms answer.
class ActiveZoneCommand final : public ConsoleBindingBase<AILandingZoneManager> {
public:
    explicit ActiveZoneCommand(orn2::ConsoleObjectList& commands)
        : ConsoleBindingBase<AILandingZoneManager>(commands, orn2::CBKMethod, "activeZone",
                                                   ConsoleTarget<AILandingZoneManager>(&zones), 0, 1, "std::string",
                                                   std::array<const char*, 1>{"std::string"}.data()) {
        setConversion<std::string>(0);
    }

    void* execute() override {
        AILandingZoneManager* manager = m_target.get();
        if (!manager) return nullptr;
        if (m_argumentCount == 0) m_result = manager->getActiveZoneName();
        else if (m_argumentCount == 1) m_result = manager->setActiveZone(argument<std::string>(0));
        else return nullptr;
        m_hasResult = true;
        return &m_result;
    }

    std::string resultToString() override { return m_hasResult ? m_result : std::string(); }

private:
    std::string m_result;
};

constexpr ConsoleTypes c_pos2{"Pos2", {}};
constexpr ConsoleTypes c_createTypes{nullptr, {"std::string", "orn2::Pos2", "orn2::Pos2", "LandingZoneDirection"}};

using Z = AILandingZone;
ConsoleCategory s_landingZone("AILandingZone", orn2::c_fullAccess);
ActiveZoneCommand s_activeZone(list);
ConsoleMethod<&AILandingZoneManager::createLandingZone> s_createLandingZone(list, "createLandingZone", c_createTypes,
                                                                            &zones);
ConsoleMethod<&AILandingZoneManager::listZones> s_listZones(list, "listZones", &zones);
ConsoleProperty<&Z::getMinCorner, &Z::setMinCorner> s_minCorner(list, "minCorner", c_pos2, &activeZone);
ConsoleProperty<&Z::getMaxCorner, &Z::setMaxCorner> s_maxCorner(list, "maxCorner", c_pos2, &activeZone);
ConsoleProperty<&Z::getBeachDirection, &Z::setBeachDirection> s_beachDirection(list, "beachDirection", &activeZone);

}  // namespace
}  // namespace landingzonecommands

}  // namespace kesk::vd::ai
