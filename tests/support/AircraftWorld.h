#pragma once
// An aircraft in the AI's view of a world (see GroundMoveWorld.h: ground at 10, no water in reach): a body whose
// AI template has physical, mobile (top speed 60), armament (no weapons until a test lists them) and 3-D
// control-info plug-ins, the control's turn, pitch, roll and throttle on inputs 0 to 3, flown by a plan bot that
// has taken off; and the AI clock at frames of 0.1.
#include <cstdint>
#include <memory>
#include <string>

#include "AI/AITemplate.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/FakeBot.h"
#include "support/GroundMoveWorld.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"

namespace testsupport {

// The 3-D controls on inputs 0 to 3, climbing and banking as far as the law lets them (1.0).
inline std::shared_ptr<kesk::vd::ai::AITemplateControlInfo3d> flightControls() {
    namespace io = kesk::orn2::io;
    auto controls = std::make_shared<kesk::vd::ai::AITemplateControlInfo3d>();
    controls->m_driveTurnControl.id = io::c_PIYaw;
    controls->m_drivePitchControl.id = io::c_PIPitch;
    controls->m_driveRollControl.id = io::c_PIRoll;
    controls->m_driveThrottleControl.id = io::c_PIThrottle;
    controls->m_maxClimbAngle = 1.0f;
    controls->m_maxRollAngle = 1.0f;
    return controls;
}

class AircraftWorld {
public:
    using Vec3 = kesk::orn2::Vec3;

    explicit AircraftWorld(const Vec3& at = Vec3(100, 100, 100)) {
        kesk::vd::ai::AITemplate& kind = g.kind("planeAI", true);
        kind.addPlugIn(controls);
        kind.addPlugIn(std::make_shared<kesk::vd::ai::AITemplateArmament>());
        plane = &g.body("planeAI", at, 1.0f);
        info().getMobile()->getSource().getTemplate().m_maxSpeed = 60.0f;
        bot.handle = g.handle(*plane);
        bot.airborne = true;
    }

    kesk::vd::ai::Information& info() { return *g.info(*plane); }
    // Another body of a kind of its own, with a mobile plug-in; an aircraft when told.
    GroundBody& other(const std::string& name, const Vec3& at, bool flies) {
        kesk::vd::ai::AITemplate& kind = g.kind(name, true);
        if (flies) kind.m_types = int32_t(1u << kesk::vd::ai::ITAir);
        return g.body(name, at, 1.0f);
    }

    GroundMoveWorld g;
    std::shared_ptr<kesk::vd::ai::AITemplateControlInfo3d> controls = flightControls();
    GroundBody* plane = nullptr;
    PlanBot bot;
    FakeAIClock clock;

private:
    vdtest::RestoreGlobal<kesk::vd::ai::IAITimer*> m_keepClock{kesk::vd::ai::aiTimer, &clock};
};

}  // namespace testsupport
