#pragma once
// Bots at guns (tests/AI/VehicleChangeFixture.h): a tank of the bot's side with a cannon of reach 600 and
// strength 1 against infantry, enemies of side 2 worth 1 against the tank (soldiers, or aircraft a player flies)
// that the bot senses or that only the nearby-enemy query finds, and that query answered by the test. The tank and
// its gun are worth nothing against infantry, so a value stays below the fire curve's top.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/IAIEnvironment.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/VehicleChangeFixture.h"
#include "support/NeutralWeapon.h"
#include "support/NullAIEnvironment.h"
#include "support/PhysicsNodeFake.h"
#include "support/RestoreGlobal.h"

namespace vdtest {

// The world answers the nearby-enemy query with the test's handles and counts the queries; every line of sight
// is blocked once the test says so.
class NearbyEnemies final : public testsupport::NullAIEnvironment {
public:
    bool isLineBlocked(const Vec3&, const Vec3&, const std::vector<AIObject*>&, bool, float, int32_t) override {
        return blocked;
    }
    void getNearbyEnemyInformation(std::vector<uint32_t>& out, Bot*, float radius) override {
        ++queries;
        lastRadius = radius;
        out.insert(out.end(), handles.begin(), handles.end());
    }
    std::vector<uint32_t> handles;
    bool blocked = false;
    int queries = 0;
    float lastRadius = 0.0f;
};

class GunFireFixture : public VehicleChangeFixture {
protected:
    static constexpr uint8_t c_id = 3;
    static constexpr int32_t c_enemySide = int32_t(c_side) + 1;

    void SetUp() override {
        using namespace kesk::vd::ai;
        VehicleChangeFixture::SetUp();
        AITemplate& car = *m_templates.findTemplate("carAI");
        m_carArmament = std::make_shared<AITemplateArmament>();
        car.addPlugIn(m_carArmament);
        unitOf(car).m_battleStrength[CSTInfantry] = 0;
        unitOf(*m_templates.findTemplate("gunnerAI")).m_battleStrength[CSTInfantry] = 0;
        unitOf(*m_templates.findTemplate("soldierAI")).m_battleStrength[CSTInfantry] = 1;
        unitOf(*m_templates.findTemplate("planeAI")).m_battleStrength[CSTInfantry] = 1;
        m_cannon.weaponTemplate.setStrength(CSTInfantry, 1);
        m_cannon.weaponTemplate.m_maxRange = 600.0f;
        m_cannon.ammo = -1;
    }

    // A bot driving a tank of its side at the position, with the weapons (the cannon when none are given).
    kesk::vd::ai::BotMain& tank(const kesk::orn2::Vec3& at = {}, std::vector<kesk::vd::ai::Weapon*> weapons = {}) {
        ChangeSeat& seat = vehicle("carAI", at, int32_t(c_side));
        kesk::vd::ai::BotMain& made = seatedIn(seat);
        if (weapons.empty()) weapons = {&m_cannon};
        own(made)->getArmament()->getSource().setWeapons(std::move(weapons));
        return made;
    }
    // A manned enemy at the position that the bot has not sensed: a soldier, or an aircraft with its pilot.
    uint32_t stranger(const kesk::orn2::Vec3& at, bool aircraft = false) {
        kesk::orn2::world::IObject* object = nullptr;
        if (aircraft) {
            ChangeSeat& plane = vehicle("planeAI", at, c_enemySide);
            plane.occupied = true;
            plane.team = c_enemySide;
            object = &plane;
        } else {
            m_stanceSeats.push_back(std::make_unique<StanceSeat>(&m_soldierTemplate));
            m_stanceSeats.back()->occupied = true;
            object = m_stanceSeats.back().get();
            object->setPosition(at);
            m_main->attachAIData(object, "soldierAI");
            kesk::vd::ai::aiObjectOf(object)->setSide(c_enemySide);
        }
        m_enemies.push_back(object);
        return handleOf(*object);
    }
    // The same enemy, sensed by the bot now.
    uint32_t sensed(kesk::vd::ai::BotMain& bot, const kesk::orn2::Vec3& at, bool aircraft = false) {
        const uint32_t handle = stranger(at, aircraft);
        bot.reportSighting(handle, kesk::orn2::Vec3(), -1, m_table.resolve(handle));
        remember(bot);
        return handle;
    }
    // The bot's memory takes in what it sensed.
    static void remember(kesk::vd::ai::BotMain& bot) {
        double budget = 0.0;
        bot.updateMemory(&budget);
    }
    // Only the query finds these.
    void nearby(std::vector<uint32_t> handles) { m_nearby.handles = std::move(handles); }
    // The last enemy made moves with the velocity (an aircraft's motion, kept while the seats that hold it live).
    void move(const kesk::orn2::Vec3& velocity) {
        testsupport::PhysicsNodeFake& node = m_motion.emplace_back();
        node.setVelocity(velocity);
        node.addRef();
        m_enemies.back()->m_physicsNode = &node;
    }
    // The AI template "emplacementAI": a gun on a fixed mount facing +z that turns 45 degrees either way.
    void fixedMount() {
        using namespace kesk::vd::ai;
        kind("emplacementAI", 0);
        AITemplate& emplacement = *m_templates.findTemplate("emplacementAI");
        emplacement.addPlugIn(std::make_shared<AITemplateArmament>());
        auto mount = std::make_shared<AITemplateControlInfo>();
        mount->setCameraRelativeMinRotationDeg(kesk::orn2::Vec3(-45, -90, 0));
        mount->setCameraRelativeMaxRotationDeg(kesk::orn2::Vec3(45, 90, 0));
        emplacement.addPlugIn(mount);
    }

    std::shared_ptr<kesk::vd::ai::AITemplateArmament> m_carArmament;
    testsupport::NeutralWeapon m_cannon;
    std::vector<kesk::orn2::world::IObject*> m_enemies;
    std::deque<testsupport::PhysicsNodeFake> m_motion;
    NearbyEnemies m_nearby;
    RestoreGlobal<kesk::vd::ai::IAIEnvironment*> m_keepEnvironment{kesk::vd::ai::aiEnvironment, &m_nearby};
};

}  // namespace vdtest
