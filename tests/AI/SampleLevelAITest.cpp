// The AI sample level hosted in this process (HostedAISampleLevel.h): the crates get AI objects, and the AI's line
// and view queries answer the level's real terrain and crates as they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AICollisionHandler.h"
#include "AI/AIConsole.h"
#include "AI/AILandingZoneManager.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/PlanTreePrinter.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AIPlayerRef.h"
#include "AI/BBChange.h"
#include "AI/BBFire.h"
#include "AI/BBMoveTo.h"
#include "AI/BBPChange.h"
#include "AI/BBPFireInfantery.h"
#include "AI/BBPScout.h"
#include "AI/BBPTakeCoverInfantry.h"
#include "AI/BBScout.h"
#include "AI/BBTakeCoverInfantry.h"
#include "AI/BBPGotoWaypoint.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotBehaviour.h"
#include "AI/BotBehaviourManager.h"
#include "AI/BotMain.h"
#include "AI/BotManager.h"
#include "AI/IAISettings.h"
#include "AI/IBotManager.h"
#include "AI/KitTemplate.h"
#include "AI/KitTemplateManager.h"
#include "AI/StrategyManager.h"
#include "AI/WeaponTemplate.h"
#include "AI/WeaponTemplateManager.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/VDEnvironment.h"
#include "Engine/Rend/Frustum.h"
#include "Engine/World/IAIMain.h"
#include "Engine/World/IControlPoint.h"
#include "Engine/World/IObjectSpawner.h"
#include "Engine/World/IControlPointReplication.h"
#include "Engine/World/Objectives/ControlPointTemplate.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/PortalManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/Setup.h"
#include "support/NetTestClient.h"
#include "support/RecordingAIDebugRenderer.h"
#include "support/SensingWorld.h"
#include "support/NeutralSimpleObjectGame.h"
#include "support/ServerProcess.h"
#include "HostedAISampleLevel.h"

namespace samplelevelaitest {
namespace {

using kesk::orn2::Frustum;
using kesk::orn2::Mat4;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using namespace kesk::vd::ai;

class Checks {
public:
    void expect(bool holds, const std::string& what) {
        if (!holds) m_failures << what << "\n";
    }
    bool passed() const { return m_failures.str().empty(); }
    std::string failures() const { return m_failures.str(); }

private:
    std::ostringstream m_failures;
};

// A level view from the eye along the direction (x, z) on the ground plane.
Frustum levelView(const Vec3& eye, float dx, float dz) {
    const Vec3 forward(dx, 0.0f, dz);
    const Vec3 right(dz, 0.0f, -dx);
    Mat4 m = Mat4::fromRows(right, Vec3(0, 1, 0), forward);
    m.setRow(3, eye);
    Frustum view;
    view.setPerspective(1.2f, 1.0f, 0.5f, 200.0f);
    view.setTransform(m);
    return view;
}

std::vector<AIObject*> aiObjectsOf(const std::string& templateName, Checks& check) {
    std::vector<AIObject*> found;
    for (const auto& [id, object] : kesk::orn2::world::objectManager->getAllObjects()) {
        if (!object->m_template || object->m_template->getName() != templateName) continue;
        AIObject* ai = aiObjectOf(object);
        check.expect(ai != nullptr, "a " + templateName + " without an AI object");
        if (!ai) continue;
        found.push_back(ai);
        // The level's AI script made the template of a body that gives cover.
        const bool plugIns = ai->getPlugIn(AIObjectPlugInType::Physical) && ai->getPlugIn(AIObjectPlugInType::Cover) &&
                             !ai->getPlugIn(AIObjectPlugInType::Mobile) && !ai->getPlugIn(AIObjectPlugInType::Unit);
        check.expect(plugIns, "a " + templateName + " whose AI object is not a physical body with cover");
    }
    return found;
}

// The mode's script hands the sample assault kit out to both teams, or no soldier of either spawns with the rifle.
void expectAssaultKitsHanded(kesk::vd::GameServer& game, Checks& check) {
    for (int32_t team : {1, 2}) {
        const auto* handed = game.getPickupRules().findKitTemplate(team, kesk::vd::KTAssault);
        check.expect(handed && handed->getName() == "sample_assault",
                     "team " + std::to_string(team) + " is handed no sample_assault kit");
    }
}

// Holding the middle is what ends the level's conquest rounds. While nobody holds it no ticket goes; once team 1
// holds it, team 2 loses one ticket per 12 s (5 a minute at the level's 16 players) and team 1 none. Its capture
// circle takes in nearly all the order points the sides' AIs send their units to in its strategic area (the
// area's corner part, 80 % of each side), so a unit that reached its order stands where it takes the point.
void expectHeldMiddleEndsTheRound(kesk::vd::GameServer& game, IObject& point, const AIStrategicArea& middle,
                                  Checks& check) {
    kesk::vd::Combat& combat = game.getCombat();
    const auto tickets = [](int32_t team) { return kesk::orn2::world::scoreManager->getTeamScore(team).tickets; };
    for (int32_t team : {1, 2}) combat.setCurrentNumberOfTickets(team, 100);
    combat.updateTicketRules(12.5f);
    check.expect(tickets(1) == 100 && tickets(2) == 100, "tickets went while nobody held the middle: " +
                                                             std::to_string(tickets(1)) + " " + std::to_string(tickets(2)));
    auto* held = kesk::orn2::world::controlPointReplicationOf(&point);
    check.expect(held != nullptr, "the middle is no control point");
    if (!held) return;
    held->setTeam(1);
    held->setHeld(true);
    combat.updateTicketRules(12.5f);
    check.expect(tickets(1) == 100 && tickets(2) == 99, "12.5 s of a held middle left the tickets at " +
                                                            std::to_string(tickets(1)) + " " + std::to_string(tickets(2)));

    const auto* shape = dynamic_cast<const kesk::orn2::world::ControlPointTemplate*>(point.m_template);
    check.expect(shape != nullptr, "the middle has no control point template");
    if (!shape) return;
    const Vec3 at = point.getPosition();
    int32_t inside = 0;
    constexpr int32_t c_draws = 1000;
    for (int32_t i = 0; i < c_draws; ++i) {
        Vec2 order;
        middle.getRandomPosition(1, 0.8f, order);
        inside += std::hypot(order.x - at.x, order.y - at.z) <= shape->m_radius;
    }
    check.expect(inside >= c_draws * 85 / 100,
                 std::to_string(inside) + " of " + std::to_string(c_draws) + " order points in the capture circle");
}

// The checks on the hosted level; false with the failures on the error stream.
bool checkLevel(kesk::vd::GameServer& game) {
    Checks check;
    // The level places its two crates, cubes of side 2, at 480/34.7/500 and 520/34.4/500, and a rock that names
    // no AI template. A crate is cover only where it stands on the ground: each one's foot lies within a few
    // centimetres of the ground under its centre, neither buried nor floating.
    const std::vector<AIObject*> levelCrates = aiObjectsOf("crate", check);
    check.expect(levelCrates.size() == 2, "level crates with AI objects: " + std::to_string(levelCrates.size()));
    for (const AIObject* crate : levelCrates) {
        const Vec3 at = crate->getPosition();
        const float foot = at.y - 1.0f - vdEnvironment->getHeight(at.x, at.z);
        check.expect(std::fabs(foot) < 0.1f, "a level crate's foot " + std::to_string(foot) + " off the ground at " +
                                                 std::to_string(at.x) + "/" + std::to_string(at.z));
    }
    for (const auto& [id, object] : kesk::orn2::world::objectManager->getAllObjects())
        if (object->m_template && object->m_template->getName() == "rock")
            check.expect(aiObjectOf(object) == nullptr, "the rock names no AI template, yet has an AI object");

    // A third crate of the level's kind set down on the hill, just above its highest point under the crate.
    VDEnvironment& env = *vdEnvironment;
    float top = -1e9f;
    for (float x = 490; x <= 510; x += 0.5f)
        for (float z = 514; z <= 526; z += 0.5f) top = std::max(top, env.getHeight(x, z));
    const float y = top + 1.0f;
    check.expect(game.spawnObjectAt("crate", Vec3(500, y, 520), Vec3()), "the third crate was not made");
    kesk::orn2::world::objectManager->updateCullers();
    const std::vector<AIObject*> allCrates = aiObjectsOf("crate", check);
    AIObject* placed = nullptr;
    for (AIObject* crate : allCrates)
        if (crate->getPosition().z > 510.0f) placed = crate;
    check.expect(placed != nullptr, "the third crate has no AI object");

    // The level's landing zone, whose landing edge lies on ground the soldiers' search type accepts.
    AILandingZone* shore = aiLandingZoneManager ? aiLandingZoneManager->findZone("Shore") : nullptr;
    check.expect(shore != nullptr, "no landing zone Shore");
    Vec2 landing;
    check.expect(shore && shore->getRandomLandingPoint(0, landing, 10.0f), "no landing point for the soldiers");
    check.expect(!shore || std::fabs(landing.x - 890.0f) < 0.01f, "a landing point off the landing edge");

    struct Line {
        const char* name;
        Vec3 from, to;
        bool excludePlaced;
        bool reduced;
        bool blocked;
    };
    const Line lines[] = {
        {"through the placed crate", Vec3(490, y, 520), Vec3(510, y, 520), false, false, true},
        {"through the placed crate, reduced", Vec3(490, y, 520), Vec3(510, y, 520), false, true, true},
        {"through the placed crate, excluded", Vec3(490, y, 520), Vec3(510, y, 520), true, false, false},
        {"through the placed crate, excluded, reduced", Vec3(490, y, 520), Vec3(510, y, 520), true, true, false},
        {"over the placed crate", Vec3(490, y + 3.0f, 520), Vec3(510, y + 3.0f, 520), false, false, false},
        {"beside the placed crate", Vec3(490, y, 526), Vec3(510, y, 526), false, false, false},
        {"through a level crate", Vec3(470, 34.7f, 500), Vec3(490, 34.7f, 500), false, false, true},
        {"past a level crate", Vec3(470, 34.7f, 505), Vec3(490, 34.7f, 505), false, false, false},
        {"down into the hill", Vec3(500, y + 30.0f, 440), Vec3(500, env.getHeight(500, 400) - 30.0f, 400), false, false, true},
        {"high over the level", Vec3(100, 300, 100), Vec3(900, 300, 900), false, false, false},
    };
    for (const Line& line : lines) {
        std::vector<AIObject*> exclude;
        if (line.excludePlaced) exclude.push_back(placed);
        const bool blocked = env.isLineBlocked(line.from, line.to, exclude, line.reduced, 1.0f, 0);
        check.expect(blocked == line.blocked, std::string("line ") + line.name + (blocked ? " blocked" : " clear"));
    }

    struct View {
        const char* name;
        Frustum frustum;
        size_t levelCrates;
    };
    const View views[] = {
        {"towards both level crates", levelView(Vec3(500, 37, 440), 0, 1), 2},
        {"away from them", levelView(Vec3(500, 37, 440), 0, -1), 0},
        {"along their row from the west", levelView(Vec3(460, 35, 500), 1, 0), 2},
        {"from between them, west", levelView(Vec3(500, 35, 500), -1, 0), 1},
        {"from between them, east", levelView(Vec3(500, 35, 500), 1, 0), 1},
    };
    for (const View& view : views) {
        std::vector<AIObject*> seen;
        env.getObjectsInFrustum(seen, view.frustum, nullptr);
        size_t seenCrates = 0;
        for (AIObject* object : seen) seenCrates += std::count(levelCrates.begin(), levelCrates.end(), object);
        check.expect(seenCrates == view.levelCrates,
                     std::string("view ") + view.name + ": " + std::to_string(seenCrates) + " level crates");
    }

    // The level's AI script gives its soldiers' interpreter the trigger entries, the pose, the infantry moves and the
    // mouse-law aim and look and the scout's sense at every level of detail, and runs the other kinds its idle,
    // waypoint, fire, cover, change and scout plans build by their own steps; the aim's and look's own steps would
    // fail every plan that aims.
    const int32_t soldiers = aiSettings ? aiSettings->getVehicleType("Soldier") : -1;
    check.expect(soldiers == 0, "the soldiers' vehicle type: " + std::to_string(soldiers));
    auto* interpreter = soldiers >= 0 ? dynamic_cast<BAPInterpreter*>(aiSettings->getInterpreter(uint32_t(soldiers)))
                                      : nullptr;
    check.expect(interpreter != nullptr, "no interpreter of entries for the soldiers");
    struct KindEntry {
        uint32_t kind;
        const char* entry;  // null: the kind runs its own step
    };
    const KindEntry kinds[] = {{BAPSTTrigger, "BAPSTTrigger"},
                               {BAPSTTriggerContinously, "BAPSTTriggerContinously"},
                               {BAPSTSoldierPose, "BAPSTSoldierPose"},
                               {BAPSTMoveTo, "InfanteryMoveTo"},
                               {BAPSTMoveToObject, "InfanteryMoveToObject"},
                               {BAPSTMoveToDirection, "InfanteryMoveToDirection"},
                               {BAPSTAimAt, "MouseTurretAimAt"},
                               {BAPSTLookAt, "MouseTurretLookAt"},
                               {BAPSTSense, "BAPSTSense"},
                               {BAPSTWhile, nullptr},
                               {BAPSTResetControls, nullptr},
                               {BAPSTInfoWrapper, nullptr},
                               {BAPSTSerial, nullptr},
                               {BAPSTParallel, nullptr},
                               {BAPSTIf, nullptr},
                               {BAPSTPlanEnd, nullptr},
                               {BAPSTWait, nullptr},
                               {BAPSTAimingWrapper, nullptr},
                               {BAPSTFinishedWrapper, nullptr},
                               {BAPSTWeaponWrapper, nullptr},
                               {BAPSTTurn, nullptr},
                               {BAPSTChangeWeapon, nullptr},
                               {BAPSTEvaluate, nullptr},
                               {BAPSTNotifyBot, nullptr},
                               {BAPSTUpdateVehicle, nullptr},
                               {BAPSTICChangeVehicle, nullptr},
                               {BAPSTICTurnLock, nullptr},
                               {BAPSTICScout, nullptr}};
    for (uint32_t level = 0; interpreter && aiConsole && level < BAPInterpreter::c_levelCount; ++level) {
        uint32_t mask = 0;
        for (const KindEntry& k : kinds) {
            mask |= 1u << k.kind;
            const BAPEntry* expected = k.entry ? aiConsole->findEntry(k.entry) : nullptr;
            check.expect(!k.entry || expected, std::string("no entry named ") + (k.entry ? k.entry : ""));
            check.expect(interpreter->getEntry(k.kind, level) == expected,
                         std::string(k.entry ? k.entry : "an own step") + " is not what runs kind " +
                             std::to_string(k.kind) + " at level " + std::to_string(level));
        }
        check.expect(interpreter->getLevelMask(level) == mask, "other kinds enabled at level " + std::to_string(level));
    }

    // The soldiers' template walks at its top speed of 5 by its throttle, turned and looking by the mouse-look axes,
    // and their move behaviour has the soldiers' waypoint plan builder and a weight above idle's.
    AITemplate* soldierKind = aiTemplateManager ? aiTemplateManager->findTemplate("USSoldier") : nullptr;
    const auto* mobile =
        soldierKind ? dynamic_cast<const AITemplateMobile*>(soldierKind->getPlugIn(AIObjectPlugInType::Mobile)) : nullptr;
    const auto* control = soldierKind ? dynamic_cast<const AITemplateControlInfo*>(
                                            soldierKind->getPlugIn(AIObjectPlugInType::ControlInfo))
                                      : nullptr;
    check.expect(mobile && mobile->m_maxSpeed == 5.0f, "the soldiers' top speed is not 5");
    check.expect(control && control->m_driveThrottleControl.id == kesk::orn2::io::c_PIThrottle &&
                     control->m_driveTurnControl.id == kesk::orn2::io::c_PIMouseLookX &&
                     control->m_lookHorizontalControl.id == kesk::orn2::io::c_PIMouseLookX &&
                     control->m_lookVerticalControl.id == kesk::orn2::io::c_PIMouseLookY &&
                     control->m_throttleSensitivity == 5.0f && control->m_rollSensitivity == -1.0f &&
                     control->m_rollScale == 4.0f && control->m_pitchSensitivity == -1.0f &&
                     control->m_pitchScale == 4.0f,
                 "the soldiers' controls are not the throttle and the mouse-look axes by the mouse law");
    // A soldier aims with his view, which is also his turn: his fire plan must know that he cannot walk and aim at
    // once, or the walk's claim on the view keeps his trigger from ever being reached.
    check.expect(control && control->getAimControls() == control->getLookControls() &&
                     (control->getDriveControls() & control->getAimControls()) != 0,
                 "the soldiers' aim inputs are not their view's");
    const int32_t moveId = botBehaviourManager ? botBehaviourManager->getBehaviourId("MoveTo") : -1;
    BotBehaviour* move = soldiers >= 0 && moveId >= 0 ? aiSettings->getVehicleBehaviour(soldiers, moveId) : nullptr;
    check.expect(moveId == 1 && dynamic_cast<BBMoveTo*>(move) &&
                     dynamic_cast<BBPGotoWaypointSoldier*>(move->getPlanGenerator()),
                 "the soldiers' move is not behaviour 1 with the soldiers' waypoint builder");
    // Their fight: fire, cover and the change of vehicle, each with its own plan builder, weighed by the level's
    // modifiers so that fire wins over an ordered walk (which bids twice its weight) and the change stays below it.
    const auto behaviourOf = [&](const char* name) -> BotBehaviour* {
        const int32_t id = botBehaviourManager ? botBehaviourManager->getBehaviourId(name) : -1;
        return soldiers >= 0 && id >= 0 ? aiSettings->getVehicleBehaviour(soldiers, id) : nullptr;
    };
    BotBehaviour* fire = behaviourOf("Fire");
    BotBehaviour* cover = behaviourOf("TakeCover");
    BotBehaviour* change = behaviourOf("Change");
    check.expect(fire && fire->getId() == 2 && dynamic_cast<BBFireInfantery*>(fire) &&
                     dynamic_cast<BBPFireInfantery*>(fire->getPlanGenerator()),
                 "the soldiers' fire is not behaviour 2 with the infantry fire builder");
    check.expect(cover && cover->getId() == 3 && dynamic_cast<BBTakeCoverInfantry*>(cover) &&
                     dynamic_cast<BBPTakeCoverInfantry*>(cover->getPlanGenerator()),
                 "the soldiers' cover is not behaviour 3 with the infantry take-cover builder");
    // Without a search radius a soldier finds no cover object at all.
    check.expect(mobile && mobile->m_coverSearchRadius == 30.0f, "the soldiers' cover search radius is not 30");
    check.expect(change && change->getId() == 4 && dynamic_cast<BBChange*>(change) &&
                     dynamic_cast<BBPChange*>(change->getPlanGenerator()),
                 "the soldiers' change is not behaviour 4 with the change builder");
    // With nothing else to do a soldier looks round; idle is weighed below what that bids, or he never turns.
    BotBehaviour* scout = behaviourOf("Scout");
    check.expect(scout && scout->getId() == 5 && dynamic_cast<BBScout*>(scout) &&
                     dynamic_cast<BBPScoutInfantery*>(scout->getPlanGenerator()),
                 "the soldiers' look round is not behaviour 5 with the infantry scout builder");
    const float* weighed = move ? move->getModifiers() : nullptr;
    check.expect(weighed && weighed[0] == 0.05f && weighed[1] == 2.0f && weighed[2] == 8.0f && weighed[3] == 5.0f &&
                     weighed[4] == 1.5f && weighed[5] == 1.0f,
                 "the behaviours' weights differ from the level's script");
    // Without a battle strength no soldier is worth a shot, and without a strength against soldiers the rifle is
    // never chosen to fire at one.
    const auto* unit =
        soldierKind ? dynamic_cast<const AITemplateUnit*>(soldierKind->getPlugIn(AIObjectPlugInType::Unit)) : nullptr;
    check.expect(unit && unit->m_battleStrength[CSTInfantry] == 10 && unit->m_battleStrength[CSTLightArmour] == 2,
                 "the soldiers' battle strengths differ from the level's script");
    // Without strategic strengths a side's AI cannot split its soldiers between attack and defence by its
    // strategy's aggression, and a defending side sends none of them out.
    check.expect(unit && unit->m_strategicStrength[0] == 10 && unit->m_strategicStrength[1] == 10,
                 "the soldiers' strategic strengths differ from the level's script");
    // A medic weighs a wounded friend by the friend's temperature: a soldier of none is never healed.
    check.expect(soldierKind && soldierKind->m_basicTemp == 1.0f, "the soldiers' temperature is not the script's 1");
    // The game fills the teams with bots up to the script's count.
    check.expect(aiSettings && aiSettings->getMaxNBots() == 8, "the level's bot count is not 8");

    // The AI records of the soldier's rifle and kit, as their object templates have them.
    const WeaponTemplate* rifle = weaponTemplateManager ? weaponTemplateManager->findTemplate("sample_rifle") : nullptr;
    check.expect(rifle != nullptr, "no weapon template sample_rifle");
    if (rifle) {
        check.expect(rifle->m_exitVelocity == 100.0f && rifle->m_minRange == 0.0f && rifle->m_maxRange == 100.0f &&
                         rifle->m_soundSphereRadius == 0.0f,
                     "the rifle's velocity or ranges differ from its templates'");
        check.expect(rifle->m_weaponFire.id == kesk::orn2::io::c_PIFire &&
                         rifle->m_weaponActivate.id == kesk::orn2::io::c_PIMenuSelect3,
                     "the rifle's inputs are not its item key and fire");
        check.expect(rifle->getStrength(CSTInfantry) == 10 && rifle->getStrength(CSTLightArmour) == 1,
                     "the rifle's strengths differ from the level's script");
    }
    const KitTemplate* kit = kitTemplateManager ? kitTemplateManager->findTemplate("sample_assault") : nullptr;
    check.expect(kit && kit->getType() == kesk::vd::KTAssault, "no assault kit template sample_assault");
    expectAssaultKitsHanded(game, check);

    // The two strategies the level's AI script defines for the sides' strategic AIs, with the values it gave.
    const Strategy* defend = strategyManager ? strategyManager->findStrategy("Defend") : nullptr;
    const Strategy* attack = strategyManager ? strategyManager->findStrategy("Attack") : nullptr;
    check.expect(defend && attack, "the level's strategies Defend and Attack are not both there");
    if (defend && attack) {
        check.expect(strategyManager->listStrategies() == "Attack\nDefend\n", "strategies besides the level's");
        check.expect(defend->getNumberOfDefences() == 2 && defend->getNumberOfAttacks() == 1 &&
                         defend->getStrategicObjectsModifier(SOTBase, StatusMap::Owned) == 2.0f,
                     "Defend differs from the level's script");
        check.expect(attack->getNumberOfAttacks() == 2 && attack->getAggression() == 0.8f &&
                         attack->getTreeModifier(TTNHostile) == 1.5f &&
                         attack->getStrategicObjectsModifier(SOTControlPoint, StatusMap::Neutral) == 2.0f,
                     "Attack differs from the level's script");
        // Each scored by its own prerequisite: on even tickets attacking fits (its constant, and a quotient of 1
        // that is no more), defending does not.
        const Prerequisite* defendWhen = strategyManager->findPrerequisite("DefendWhenAhead");
        const Prerequisite* attackWhen = strategyManager->findPrerequisite("AttackWhenNotAhead");
        check.expect(defend->getPrerequisite() == defendWhen && attack->getPrerequisite() == attackWhen &&
                         defendWhen && attackWhen,
                     "the strategies do not name their prerequisites");
        float even[c_statisticsEntries] = {};
        even[StrategyCondition::CTTicket] = 100.0f;
        even[StrategyCondition::CTUnitConstant] = 1.0f;
        check.expect(attack->computeScore(even, even, nullptr, 1) == 1.5f &&
                         defend->computeScore(even, even, nullptr, 1) == 0.0f,
                     "the prerequisites do not score even tickets as the script means");
    }

    // The strategic areas: each base held by its team from the start, the middle neutral, linked through the
    // middle, and each rectangle over the control point of its part of the level, which the static objects
    // placed after the script.
    const AIStrategicObjectManager* areas = aiStrategicObjectManager;
    check.expect(areas && areas->listAreas() == "Base1\nBase2\nMiddle\n",
                 "the level's areas: " + (areas ? areas->listAreas() : std::string("no registry")));
    const AIStrategicArea* base1 = areas ? areas->findArea("Base1") : nullptr;
    const AIStrategicArea* base2 = areas ? areas->findArea("Base2") : nullptr;
    const AIStrategicArea* middle = areas ? areas->findArea("Middle") : nullptr;
    if (base1 && base2 && middle) {
        check.expect(base1->getSide() == 1 && base2->getSide() == 2 && middle->getSide() == 0 &&
                         middle->getStatus(1) == StatusMap::Neutral,
                     "the areas' sides differ from the script's");
        check.expect(middle->isNeighbour(base1) && middle->isNeighbour(base2) && base1->isNeighbour(middle) &&
                         base2->isNeighbour(middle) && !base1->isNeighbour(base2),
                     "the areas are not linked through the middle");
        const uint32_t baseMask = (1u << SOTBase) | (1u << SOTSoldierSpawner) | (1u << SOTControlPoint);
        check.expect(base1->getObjectTypeFlags() == baseMask && base2->getObjectTypeFlags() == baseMask &&
                         middle->getObjectTypeFlags() == ((1u << SOTCentre) | (1u << SOTControlPoint)),
                     "the areas' types differ from the script's");
        const auto& points = kesk::orn2::world::objectManager->getControlPoints();
        const auto pointTeam = [&](const AIStrategicArea* area) {
            const int32_t index = vdEnvironment ? vdEnvironment->findControlPoint(area->getTopLeftCorner(),
                                                                                  area->getPosition(1))
                                                : -1;
            auto* point = index >= 0 ? dynamic_cast<kesk::orn2::world::IControlPoint*>(
                                           points[size_t(index)]->queryInterface(kesk::orn2::world::IID_IControlPoint))
                                     : nullptr;
            return point ? point->getTeam() : -1;
        };
        check.expect(pointTeam(base1) == 1 && pointTeam(base2) == 2 && pointTeam(middle) == 0,
                     "an area's rectangle misses its control point: " + std::to_string(pointTeam(base1)) + " " +
                         std::to_string(pointTeam(base2)) + " " + std::to_string(pointTeam(middle)));
        const int32_t middleIndex =
            vdEnvironment ? vdEnvironment->findControlPoint(middle->getTopLeftCorner(), middle->getPosition(1)) : -1;
        if (middleIndex >= 0) expectHeldMiddleEndsTheRound(game, *points[size_t(middleIndex)], *middle, check);
    }

    if (!check.passed()) std::cerr << check.failures();
    return check.passed();
}

// The ground at (x, z), and whether the straight line between two points 1.5 above it stays at least 1 above the
// ground all the way (open), or dips 3 below it somewhere (a hill between).
struct Ground {
    VDEnvironment& env;
    Vec3 at(float x, float z) const { return Vec3(x, env.getHeight(x, z) + 1.5f, z); }
    // Whether `fits` holds at a point of the map's rows (every 50 from 100 to 900) along one of the four axes; it
    // stops at the first.
    bool anyRow(const std::function<bool(float x, float z, const Vec3& direction)>& fits) const {
        for (float z = 100; z <= 900; z += 50)
            for (float x = 100; x <= 900; x += 50)
                for (const Vec3& direction : {Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(-1, 0, 0), Vec3(0, 0, -1)})
                    if (fits(x, z, direction)) return true;
        return false;
    }
    float leastClearance(const Vec3& a, const Vec3& b) const {
        float least = 1e9f;
        for (int i = 1; i < 100; ++i) {
            const Vec3 p = kesk::orn2::add(a, kesk::orn2::scale(kesk::orn2::sub(b, a), float(i) / 100.0f));
            least = std::min(least, p.y - env.getHeight(p.x, p.z));
        }
        return least;
    }
};

// A bot's body: a crate of the level's kind (or another template) set down at the point, of the side, looking along
// the direction.
IObject* bodyAt(kesk::vd::GameServer& game, const Vec3& at, int32_t side, const Vec3& toward,
                const std::string& templateName = "crate") {
    if (!game.spawnObjectAt(templateName, at, Vec3())) return nullptr;
    kesk::orn2::world::objectManager->updateCullers();
    IObject* found = nullptr;
    for (const auto& [id, object] : kesk::orn2::world::objectManager->getAllObjects())
        if (aiObjectOf(object) && kesk::orn2::distance(object->getPosition(), at) < 0.01f) found = object;
    if (!found) return nullptr;
    aiObjectOf(found)->setSide(side);
    Vec3 forward = kesk::orn2::sub(toward, at);
    forward.y = 0.0f;
    forward = kesk::orn2::scale(forward, 1.0f / kesk::orn2::length(forward));
    Mat4 m = Mat4::fromRows(Vec3(forward.z, 0, -forward.x), Vec3(0, 1, 0), forward);
    m.setRow(3, at);
    found->setTransform(m);
    return found;
}

// A bot of the side in the player's body, entered into the manager, seeing 500 far.
BotMain& addBot(BotManager& manager, botsenses::SensingPlayer& player, IObject* body, uint32_t side) {
    auto* ref = new AIPlayerRef(&player);
    ref->setViewDistance(500.0f);
    auto* bot = new BotMain(ref, manager.getBotCount(), nullptr, 1.0f, 0, 0.5f, nullptr, nullptr,
                            new BehaviourRecord, nullptr, side, nullptr, nullptr);
    bot->setAIHandle(aiObjectOf(body)->getInformationHandle(int32_t(side)));
    manager.enterBot(std::unique_ptr<Bot>(bot), true);
    return *bot;
}

// Two bots of opposite sides on the level's terrain see each other across open ground, and one loses the other
// once it stands behind a hill; the lines they test are drawn in the colours of their answers.
bool checkSight(kesk::vd::GameServer& game) {
    Checks check;
    Ground ground{*vdEnvironment};
    // Along a row of the map: a first point, one 30 on with open ground between, and one farther on in the same
    // direction with a hill between.
    Vec3 a, b, c;
    const bool found = ground.anyRow([&](float x, float z, const Vec3& direction) {
        const auto along = [&](float d) { return ground.at(x + d * direction.x, z + d * direction.z); };
        a = along(0);
        b = along(30);
        if (ground.leastClearance(a, b) < 1.0f) return false;
        for (float d = 60; d <= 400; d += 10) {
            c = along(d);
            if (ground.leastClearance(a, c) < -2.0f) return true;
        }
        return false;
    });
    check.expect(found, "no open ground and hill along a row of the level");
    if (found)
        std::cerr << "bots at " << a.x << "/" << a.y << "/" << a.z << " and " << b.x << "/" << b.y << "/" << b.z
                  << ", the second then behind the hill at " << c.x << "/" << c.y << "/" << c.z << "\n";
    IObject* seer = found ? bodyAt(game, a, 1, b) : nullptr;
    IObject* seen = found ? bodyAt(game, b, 2, a) : nullptr;
    auto* manager = dynamic_cast<BotManager*>(botManager);
    check.expect(seer && seen && manager, "the bodies or the bot manager are missing");
    if (!check.passed()) {
        std::cerr << check.failures();
        return false;
    }
    botsenses::SensingPlayer seerPlayer(100, seer), seenPlayer(101, seen);
    BotMain& seerBot = addBot(*manager, seerPlayer, seer, 1);
    BotMain& seenBot = addBot(*manager, seenPlayer, seen, 2);
    manager->action(0.0);
    testsupport::RecordingAIDebugRenderer renderer;
    manager->setShowBotSense(true);
    const auto senses = [&](int calls) {
        for (int i = 0; i < calls; ++i)
            for (BotMain* bot : {&seerBot, &seenBot}) {
                double budget = 1.0;
                bot->sense(&budget);
                budget = 1.0;
                bot->updateMemory(&budget);
            }
    };
    senses(3);
    const uint32_t seenHandle = aiObjectOf(seen)->getInformationHandle(1);
    const uint32_t seerHandle = aiObjectOf(seer)->getInformationHandle(2);
    check.expect(seerBot.getMemoryEntry(seenHandle) && !seerBot.getMemoryEntry(seenHandle)->lost,
                 "across open ground the first bot does not see the second");
    check.expect(seenBot.getMemoryEntry(seerHandle) != nullptr, "the second bot does not see the first");
    check.expect(seerBot.getEnemyEntries().size() == 1, "the first bot's enemies: " +
                                                            std::to_string(seerBot.getEnemyEntries().size()));
    const auto drawn = [&](uint32_t colour) {
        return std::count_if(renderer.lines.begin(), renderer.lines.end(),
                             [&](const testsupport::RecordingAIDebugRenderer::Line& line) {
                                 return line.colour == colour && line.seconds == 1.0f / 30.0f;
                             });
    };
    check.expect(drawn(16711680u) > 0, "no clear line drawn");

    // The second goes behind the hill.
    renderer.lines.clear();
    Mat4 behind = seen->getTransform();
    behind.setRow(3, c);
    seen->setTransform(behind);
    senses(2);
    const kesk::vd::ai::MemoryEntry* entry = seerBot.getMemoryEntry(seenHandle);
    check.expect(entry && entry->lost, "behind the hill the second bot is not lost to the first");
    check.expect(drawn(255u) > 0, "no blocked line drawn");
    check.expect(drawn(16711680u) == 0, "a clear line drawn through the hill");
    manager->setShowBotSense(false);
    manager->reset();

    if (!check.passed()) std::cerr << check.failures();
    return check.passed();
}

// A bot's serial plan on the level's terrain, waiting until its target is visible and in front and then pulling
// the trigger, through its vehicle kind's interpreter: while the target stands behind a crate of the level's kind
// the plan waits; once the target steps out beside the crate the bot sees it and presses.
bool checkTriggerWaitsBehindACrate(kesk::vd::GameServer& game) {
    constexpr uint32_t c_fire = kesk::orn2::io::c_PIFire;
    constexpr float c_aside = 14.0f;
    Checks check;
    Ground ground{*vdEnvironment};
    // Open ground along a row of the map from the bot to the target 30 on, and to where the target steps out.
    Vec3 a, b, out;
    const bool found = ground.anyRow([&](float x, float z, const Vec3& direction) {
        a = ground.at(x, z);
        b = ground.at(x + 30 * direction.x, z + 30 * direction.z);
        out = ground.at(b.x + c_aside * direction.z, b.z - c_aside * direction.x);
        return ground.leastClearance(a, b) >= 1.0f && ground.leastClearance(a, out) >= 1.0f;
    });
    check.expect(found, "no open ground along a row of the level");
    // The bot in the level's soldier, whose unit makes it of the soldiers' kind; its target a crate.
    IObject* me = found ? bodyAt(game, a, 1, b, "USSoldier") : nullptr;
    IObject* target = found ? bodyAt(game, b, 2, a) : nullptr;
    // The crate halfway, on the line between the two.
    IObject* crate = found ? bodyAt(game, kesk::orn2::scale(kesk::orn2::add(a, b), 0.5f), 0, b) : nullptr;
    auto* manager = dynamic_cast<BotManager*>(botManager);
    check.expect(me && target && crate && manager, "the bodies, the crate or the bot manager are missing");
    if (!check.passed()) {
        std::cerr << check.failures();
        return false;
    }
    std::cerr << "bot at " << a.x << "/" << a.y << "/" << a.z << ", target at " << b.x << "/" << b.y << "/" << b.z
              << ", stepping out to " << out.x << "/" << out.y << "/" << out.z << "\n";
    botsenses::SensingPlayer player(100, me);
    BotMain& bot = addBot(*manager, player, me, 1);
    manager->action(0.0);
    // The level's AI script gives the soldiers their trigger entry.
    auto* interpreter = bot.setupBehaviours() ? dynamic_cast<BAPInterpreter*>(bot.getInterpreter()) : nullptr;
    check.expect(interpreter != nullptr, "the bot's vehicle kind has no interpreter");
    if (!check.passed()) {
        manager->reset();
        std::cerr << check.failures();
        return false;
    }
    for (uint32_t kind : {kesk::vd::ai::BAPSTSerial, kesk::vd::ai::BAPSTWait}) interpreter->activateDefault(kind, 0);
    const uint32_t handle = aiObjectOf(target)->getInformationHandle(1);
    kesk::vd::ai::BAPCombinerSerial plan(
        {new kesk::vd::ai::BAPFlowCWait(new kesk::vd::ai::BAPConAnd({new kesk::vd::ai::BAPConObjectVisible(handle),
                                                                     new kesk::vd::ai::BAPConObjectInFront(handle, 0)}),
                                        -1),
         new kesk::vd::ai::BAPATrigger(c_fire, new kesk::vd::ai::BAPConTrue, new kesk::vd::ai::BAPConFalse,
                                       1u << c_fire, 0, -1)},
        -1);

    int firstPress = -1;
    bool finished = false;
    for (int step = 0; step < 40 && !finished; ++step) {
        if (step == 20) {
            Mat4 stepped = target->getTransform();
            stepped.setRow(3, out);
            target->setTransform(stepped);
        }
        double budget = 1.0;
        bot.sense(&budget);
        budget = 1.0;
        bot.updateMemory(&budget);
        bool ok = true;
        plan.execute(&bot, &ok, &finished);
        check.expect(ok, "the plan failed at step " + std::to_string(step));
        if (firstPress < 0 && bot.getPlayerInput()->m_values[c_fire] == 1.0f) firstPress = step;
        if (step < 20 && bot.getMemoryEntry(handle) && !bot.getMemoryEntry(handle)->lost)
            check.expect(false, "the target was seen through the crate at step " + std::to_string(step));
    }
    check.expect(firstPress >= 20, "pressed while the target stood behind the crate: step " +
                                       std::to_string(firstPress));
    check.expect(firstPress >= 0 && firstPress < 30, "the bot did not press once the target stood in the open");
    manager->reset();
    if (!check.passed()) std::cerr << check.failures();
    return check.passed();
}

// A soldier of the level shot at from 30 m east as he stands on its terrain, the round passing 4 m beside him: his
// own decision step, by the level's behaviours and weights, takes cover. Between the middle's two crates he runs
// behind one, to its far side from the shooter; 45 m from the nearer one, beyond his search radius, he lies down on
// open ground and crawls to lower ground.
bool checkCoverFromAShot(kesk::vd::GameServer& game) {
    Checks check;
    Ground ground{*vdEnvironment};
    std::vector<IObject*> crates;
    for (const auto& [id, object] : kesk::orn2::world::objectManager->getAllObjects())
        if (object->m_template && object->m_template->getName() == "crate" && aiObjectOf(object))
            crates.push_back(object);
    check.expect(crates.size() == 2, "the level has " + std::to_string(crates.size()) + " crates, not 2");
    auto* manager = dynamic_cast<BotManager*>(botManager);
    const int32_t soldiers = aiSettings ? aiSettings->getVehicleType("Soldier") : -1;
    const int32_t coverId = botBehaviourManager ? botBehaviourManager->getBehaviourId("TakeCover") : -1;
    auto* cover = soldiers >= 0 && coverId >= 0
                      ? dynamic_cast<BBTakeCoverInfantry*>(aiSettings->getVehicleBehaviour(soldiers, coverId))
                      : nullptr;
    auto* builder = cover ? dynamic_cast<BBPTakeCoverInfantry*>(cover->getPlanGenerator()) : nullptr;
    check.expect(AIMain::getInstance() && manager && builder && aiCollisionHandler && aiConsole,
                 "the AI, its bot manager, console or collision handler, or the soldiers' infantry cover is missing");
    if (!check.passed()) {
        std::cerr << check.failures();
        return false;
    }
    const struct {
        const char* name;
        float x, z;
        bool behindACrate;
    } cases[] = {{"between the crates", 500, 490, true}, {"45 m from the nearer crate", 440, 480, false}};
    int32_t playerId = 100;
    for (const auto& c : cases) {
        const std::string name = c.name;
        const Vec3 at = ground.at(c.x, c.z), from = ground.at(c.x + 30, c.z);
        IObject* me = bodyAt(game, at, 2, from, "USSoldier");
        IObject* shooter = bodyAt(game, from, 1, at, "USSoldier");
        check.expect(me && shooter, name + ": the soldiers were not made");
        if (!me || !shooter) continue;
        botsenses::SensingPlayer player(playerId++, me), shooterPlayer(playerId++, shooter);
        shooterPlayer.team = 1;
        // As "AI.addBot" with the level's table set and modifiers adds him.
        if (!AIMain::getInstance()->addBot(&player, 2, aiConsole->getPersonalityTableSet("default"),
                                           aiConsole->findBehaviourModifiers("Basic"), nullptr)) {
            check.expect(false, name + ": the bot was not added");
            continue;
        }
        auto& bot = static_cast<BotMain&>(*manager->getLastAddedBot());
        aiCollisionHandler->warnBotsNearShot(&shooterPlayer, aiObjectOf(shooter), ground.at(c.x, c.z - 4), 0);
        check.expect(bot.getFireEvents().size() == 1, name + ": the round passing him left him no fire event");
        double budget = 1.0;
        bot.makeDecision(&budget);
        const auto* plan = dynamic_cast<const BAPIWTakeCover*>(bot.getCurrentPlan());
        check.expect(plan && plan->getBehaviourId() == coverId, name + ": the shot-at soldier does not take cover");
        // Behind an object his pose waits on his line to the danger; on open ground he lies at once.
        std::vector<std::string> texts;
        if (plan) texts = kesk::vd::ai::PlanTreePrinter(bot.getCurrentPlan(), &bot).getTexts();
        const bool objectPlan = std::find(texts.begin(), texts.end(), "BAPSTIf(If)") != texts.end();
        check.expect(!plan || objectPlan == c.behindACrate,
                     name + (c.behindACrate ? ": he does not run behind a crate" : ": he does not lie in the open"));
        const int32_t handle = cover->getCoverHandle(&bot);
        BBPTakeCoverInfantry::Request request;
        check.expect(builder->getRequest(&bot, request), name + ": no cover was asked for");
        const auto crate = std::find_if(crates.begin(), crates.end(), [&](IObject* candidate) {
            return handle >= 0 && aiObjectOf(candidate)->getInformationHandle(2) == uint32_t(handle);
        });
        if (!c.behindACrate) {
            check.expect(handle == -1, name + ": a cover object " + std::to_string(handle) + " beyond his reach");
        } else if (crate == crates.end()) {
            check.expect(false, name + ": the cover " + std::to_string(handle) + " is no crate of the level");
        } else {
            const Vec3 box = (*crate)->getPosition(), spot = request.coverPosition;
            const auto flat = [](const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); };
            std::cerr << name << ": behind the crate at " << box.x << "/" << box.z << ", at " << spot.x << "/"
                      << spot.z << "\n";
            check.expect(spot.x < box.x - 1.0f && flat(spot, from) > flat(box, from) && flat(spot, box) < 4.0f,
                         name + ": the cover spot is not on the crate's far side from the shooter");
        }
        AIMain::getInstance()->removePlayer(&player);
    }
    if (!check.passed()) std::cerr << check.failures();
    return check.passed();
}

IObject* objectOf(const std::string& templateName) {
    for (const auto& [id, object] : kesk::orn2::world::objectManager->getAllObjects())
        if (object->m_template && object->m_template->getName() == templateName) return object;
    return nullptr;
}

// The AI as the portals' update asks for it, set up.
struct ReadyAI final : kesk::orn2::world::IAIMain {
    void objectMoved(kesk::orn2::IBase*) override {}
    bool isInitialized() override { return true; }
};

// The level's room, whose mesh has a doorway in its west wall (x 145, y 39 .. 41, z 849 .. 851), is a sector; a
// visitor the game places is followed in through the doorway and out again by the game's per-tick portal update.
bool checkRoom(kesk::vd::GameServer& game) {
    namespace world = kesk::orn2::world;
    Checks check;
    auto* portals = dynamic_cast<world::PortalManager*>(world::portalManager);
    IObject* room = objectOf("room");
    check.expect(portals && room, "no portal manager or no room");
    if (!check.passed()) {
        std::cerr << check.failures();
        return false;
    }
    check.expect(portals->getSectors().count(room) == 1, "the room is no sector");
    check.expect(world::sectorOf(room) != nullptr, "the room carries no sector component");
    check.expect(objectOf("room_area") != nullptr, "the area was not placed");

    check.expect(game.spawnObjectAt("room_visitor", Vec3(143, 40, 850), Vec3()), "the visitor was not made");
    IObject* visitor = objectOf("room_visitor");
    check.expect(visitor && portals->isPortalPassing(visitor), "the visitor is not followed");
    if (!check.passed()) {
        std::cerr << check.failures();
        return false;
    }
    ReadyAI ready;
    world::IAIMain* saved = world::aiMain;
    world::aiMain = &ready;
    world::objectManager->updateCullers();
    const auto inside = [&] {
        std::vector<IObject*> objects;
        world::sectorOf(room)->getObjects(objects);
        return std::count(objects.begin(), objects.end(), visitor) == 1;
    };
    game.updatePortals(0.03f);
    check.expect(!inside(), "inside before the doorway");
    visitor->setPosition(Vec3(147, 40, 850));
    game.updatePortals(0.03f);
    check.expect(inside(), "not inside after the doorway");
    check.expect(world::portalPassingOf(visitor)->getUserValue() == room, "the visitor does not name the room");
    visitor->setPosition(Vec3(143, 40, 850));
    game.updatePortals(0.03f);
    check.expect(!inside(), "still inside after walking out");
    world::aiMain = saved;
    if (!check.passed()) std::cerr << check.failures();
    return check.passed();
}

// The sample level's four vehicles, each set down on the hosted AI level as the game makes one: each gets the AI
// object of the AI template its template names on this level, a moving body and a unit of the vehicle type of its
// own name, whose controls drive it by the throttle input and steer it by its yaw input (the aircraft's also fly it
// by its pitch and roll inputs, on its tailplane and ailerons), with arms where it carries a gun.
bool checkVehicles(kesk::vd::GameServer& game) {
    Checks check;
    const struct {
        const char* name;
        const char* vehicleType;
        bool steers;
        bool armed;
    } vehicles[] = {{"jeep", "Jeep", true, true},
                    {"tank", "Tank", true, true},
                    {"boat", "Boat", true, false},
                    {"aircraft", "Aircraft", true, false}};
    float x = 300.0f;
    for (const auto& v : vehicles) {
        const std::string name = v.name;
        x += 20.0f;
        const float y = vdEnvironment->getHeight(x, 300.0f) + 3.0f;
        check.expect(game.spawnObjectAt(name, Vec3(x, y, 300.0f), Vec3()), name + " was not made");
        AIObject* ai = nullptr;
        for (const auto& [id, object] : kesk::orn2::world::objectManager->getAllObjects())
            if (object->m_template && object->m_template->getName() == name) ai = aiObjectOf(object);
        check.expect(ai != nullptr, name + " has no AI object");
        if (!ai) continue;
        check.expect(ai->getPlugIn(AIObjectPlugInType::Physical) && ai->getPlugIn(AIObjectPlugInType::Mobile),
                     name + " is not a moving body to the AI");
        const auto* unit = dynamic_cast<const AIObjectUnit*>(ai->getPlugIn(AIObjectPlugInType::Unit));
        check.expect(unit && unit->getTemplate().m_equipmentType == aiSettings->getVehicleType(v.vehicleType) &&
                         aiSettings->getVehicleType(v.vehicleType) > 0,
                     name + " is no unit of the vehicle type " + v.vehicleType);
        const auto* controls =
            dynamic_cast<const AIObjectControlInfo*>(ai->getPlugIn(AIObjectPlugInType::ControlInfo));
        check.expect(controls && controls->getTemplate().m_driveThrottleControl.id == kesk::orn2::io::c_PIThrottle,
                     name + " is not driven by its throttle");
        check.expect(controls && (controls->getTemplate().m_driveTurnControl.id == kesk::orn2::io::c_PIYaw) == v.steers,
                     name + (v.steers ? " does not steer by its yaw input" : " steers by an input it lacks"));
        if (name == "aircraft") {
            const auto* flight =
                controls ? dynamic_cast<const AITemplateControlInfo3d*>(&controls->getTemplate()) : nullptr;
            check.expect(flight && flight->m_drivePitchControl.id == kesk::orn2::io::c_PIPitch &&
                             flight->m_driveRollControl.id == kesk::orn2::io::c_PIRoll,
                         "the aircraft is not flown by its pitch and roll inputs");
            check.expect(flight && flight->m_maxClimbAngle > 0.0f && flight->m_maxRollAngle > 0.0f,
                         "the aircraft's flight law may neither climb nor bank it");
        }
        check.expect((ai->getPlugIn(AIObjectPlugInType::Armament) != nullptr) == v.armed,
                     name + (v.armed ? " has no arms" : " has arms it lacks"));
    }
    if (!check.passed()) std::cerr << check.failures();
    return check.passed();
}

// The level keeps a jeep and a tank at each base, each on a spawner of the sample level's kind. Once the first frames
// have made them and let them settle, each stands upright on the ground facing the middle control point, off its
// base's spawn points yet within the reach where a bot on foot at them weighs it whole (35 m), of no team, and known
// to the AI as a unit. The administrator's lines that switch the spawners off leave the level without them.
bool checkBaseVehicles(kesk::vd::GameServer& game, bool switchedOff) {
    Checks check;
    constexpr float tick = 1.0f / 30.0f;
    for (int i = 0; i < int(5.0f / tick); ++i) {
        game.update(1, tick);
        kesk::orn2::world::objectManager->frameUpdateObjects(tick);
    }
    const struct {
        Vec2 points[2];
        int jeeps = 0;
        int tanks = 0;
    } baseOf[] = {{{Vec2(200, 200), Vec2(210, 200)}}, {{Vec2(810, 820), Vec2(820, 820)}}};
    auto bases = std::vector(std::begin(baseOf), std::end(baseOf));
    const auto& all = kesk::orn2::world::objectManager->getAllObjects();
    int made = 0;
    for (const auto& [id, object] : kesk::orn2::world::objectManager->getObjectSpawners()) {
        auto* spawner = dynamic_cast<kesk::orn2::world::IObjectSpawner*>(object);
        const auto found = spawner ? all.find(static_cast<kesk::orn2::world::ObjectId>(spawner->getSpawnedObjectId()))
                                   : all.end();
        if (found == all.end() || found->second->isKilled()) continue;
        IObject* vehicle = found->second;
        ++made;
        const std::string name = vehicle->m_template ? vehicle->m_template->getName() : "?";
        const Vec3 at = kesk::orn2::world::worldPositionOf(vehicle);
        const std::string where = name + " at " + std::to_string(at.x) + "/" + std::to_string(at.z);
        const float clearance = at.y - vdEnvironment->getHeight(at.x, at.z);
        check.expect(clearance > 0.0f && clearance < 2.5f,
                     where + " does not rest on the ground, " + std::to_string(clearance) + " above it");
        check.expect(vehicle->getTransform().row(1).y > 0.95f, where + " does not stand upright");
        // Each faces the middle, where its drivers go first.
        const Vec3 forward = vehicle->getTransform().row(2);
        const float towardMiddle = std::atan2(500.0f - at.z, 500.0f - at.x) - std::atan2(forward.z, forward.x);
        check.expect(std::cos(towardMiddle) > 0.95f, where + " does not face the middle");
        AIObject* ai = aiObjectOf(vehicle);
        check.expect(ai && ai->getPlugIn(AIObjectPlugInType::Unit), where + " is no unit to the AI");
        check.expect(ai && ai->getId() == 0, where + " is of a side");
        bool atABase = false;
        for (auto& base : bases) {
            float nearest = 1e9f;
            float farthest = 0.0f;
            for (const Vec2& point : base.points) {
                const float d = std::hypot(at.x - point.x, at.z - point.y);
                nearest = std::min(nearest, d);
                farthest = std::max(farthest, d);
            }
            if (farthest > 35.0f) continue;
            atABase = true;
            check.expect(nearest > 15.0f, where + " stands " + std::to_string(nearest) + " from a spawn point");
            base.jeeps += name == "jeep";
            base.tanks += name == "tank";
        }
        check.expect(atABase, where + " is not within 35 m of a base's spawn points");
    }
    if (switchedOff) {
        check.expect(made == 0, std::to_string(made) + " vehicles made by switched-off spawners");
    } else {
        for (size_t i = 0; i < bases.size(); ++i)
            check.expect(bases[i].jeeps == 1 && bases[i].tanks == 1,
                         "base " + std::to_string(i + 1) + " keeps " + std::to_string(bases[i].jeeps) + " jeeps and " +
                             std::to_string(bases[i].tanks) + " tanks");
    }
    if (!check.passed()) std::cerr << check.failures();
    return check.passed();
}

TEST(SampleLevelAITest, TheAIsQueriesAnswerTheLevelsTerrainAndCratesAsTheyStand) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkLevel), ::testing::ExitedWithCode(0), "the sample level answered as it stands");
}

// The level's own mode, cooperative, hands out the same kits as its conquest (checked above).
TEST(SampleLevelAITest, TheCooperativeModeHandsBothTeamsTheAssaultKit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedlevel::hostAndCheck("ai_sample", "GPM_COOP", {},
                                          [](kesk::vd::Setup& setup) {
                                              Checks check;
                                              expectAssaultKitsHanded(*setup.getGameServer(), check);
                                              if (!check.passed()) std::cerr << check.failures();
                                              return check.passed();
                                          }),
                ::testing::ExitedWithCode(0), "the sample level answered as it stands");
}

TEST(SampleLevelAITest, BotsSeeEachOtherAcrossOpenGroundAndLoseEachOtherBehindAHill) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkSight), ::testing::ExitedWithCode(0), "the sample level answered as it stands");
}

TEST(SampleLevelAITest, ABotsPlanTriggersOnlyOnceItsTargetStepsOutFromBehindACrate) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkTriggerWaitsBehindACrate), ::testing::ExitedWithCode(0),
                "the sample level answered as it stands");
}

TEST(SampleLevelAITest, AShotAtSoldierTakesCoverBehindACrateOrOnOpenGround) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkCoverFromAShot), ::testing::ExitedWithCode(0),
                "the sample level answered as it stands");
}

TEST(SampleLevelAITest, TheLevelsRoomIsASectorThatAVisitorEntersAndLeaves) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkRoom), ::testing::ExitedWithCode(0), "the sample level answered as it stands");
}

TEST(SampleLevelAITest, TheLevelsVehiclesAreKnownToTheAIAsUnitsOfTheirVehicleTypes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkVehicles), ::testing::ExitedWithCode(0), "the sample level answered as it stands");
}

TEST(SampleLevelAITest, EachBaseKeepsAJeepAndATankOnTheGroundBesideItsSpawnPoints) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(+[](kesk::vd::GameServer& game) { return checkBaseVehicles(game, false); },
                                                  "game.autoSpawnBots 0\n"),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(+[](kesk::vd::GameServer& game) { return checkBaseVehicles(game, true); },
                                                  std::string("game.autoSpawnBots 0\n") +
                                                      vdtest::c_withoutTheAILevelsBaseVehicles),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace samplelevelaitest
