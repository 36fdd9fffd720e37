#pragma once
// Bots and the places they could change to: real bots (tests/support/BehaviourFixture.h) in fake soldiers and cars
// of the sample level's top speeds (soldier 5, jeep 20, aircraft 60) with a battle strength of 10 against infantry,
// and vehicles a player may take (`ChangeSeat`: occupied, team and last exit as the test sets them), entered in
// the information grids as the world would when they move, with a gunner seat or a hot engine where asked.
#include <memory>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Information.h"
#include "AI/VDEnvironment.h"
#include "AI/VehicleChangeHelper.h"
#include "Engine/Core/Mat4.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/VehicleParts/Engine.h"
#include "support/BehaviourFixture.h"

namespace vdtest {

// A vehicle or seat a player may take.
class ChangeSeat final : public playertest::LoggedObject, public kesk::orn2::world::IPlayerControlObject {
public:
    explicit ChangeSeat(kesk::orn2::world::IObjectTemplate* objectTemplate)
        : LoggedObject(objectTemplate, "vehicle", nullptr) {
        m_cameras = {&m_camera};
    }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == kesk::orn2::world::IID_IPlayerControlObject)
            return static_cast<kesk::orn2::world::IPlayerControlObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    bool isOccupied() override { return occupied; }
    int32_t getTeam() override { return team; }
    double getLastExitTime() override { return lastExit; }
    float getRadius() override { return radius; }
    // A player seated here looks through it.
    const std::vector<kesk::orn2::world::ICameraObject*>& getCameras() override { return m_cameras; }

    bool occupied = false;
    int32_t team = 0;
    double lastExit = -1.0;
    float radius = 0.0f;

private:
    playertest::FakeCamera m_camera;
    std::vector<kesk::orn2::world::ICameraObject*> m_cameras;
};

class VehicleChangeFixture : public BehaviourFixture {
public:
    // Combat 50 (half of 10 squared, no enemy presence) at 0.5 + 0.15, speed 4 × 20 at 0.5, health whole.
    static constexpr float c_whole = 50.0f * 0.65f + 80.0f * 0.5f;

protected:
    static constexpr int32_t c_strength = 10;

    void SetUp() override {
        using namespace kesk::vd::ai;
        BehaviourFixture::SetUp();
        // Two sides, so that the grids hold what each side knows.
        m_settings->setNSides(2);
        struct Kind {
            const char* name;
            float speed;
            uint32_t types;
        };
        for (const Kind& k : {Kind{"carAI", 20.0f, (1u << ITGround) | (1u << ITMobile)},
                              Kind{"planeAI", 60.0f, (1u << ITAir) | (1u << ITMobile)},
                              Kind{"soldierAI", 5.0f, (1u << ITSoldier) | (1u << ITMobile)}}) {
            AITemplate& made = *m_templates.findTemplate(k.name);
            auto mobile = std::make_shared<AITemplateMobile>();
            mobile->m_maxSpeed = k.speed;
            made.addPlugIn(mobile);
            made.addPlugIn(std::make_shared<AITemplateControlInfo>());
            made.m_types = int32_t(k.types);
            unitOf(made).m_battleStrength[CSTInfantry] = c_strength;
        }
        // A gun position of a car: strong against infantry, of no use without a driver.
        m_templates.create("gunnerAI");
        AITemplate& gunner = *m_templates.findTemplate("gunnerAI");
        gunner.addPlugIn(std::make_shared<AITemplatePhysical>());
        auto unit = std::make_shared<AITemplateUnit>();
        unit->m_equipmentType = 0;
        unit->m_battleStrength[CSTInfantry] = 100;
        gunner.addPlugIn(unit);
        gunner.addPlugIn(std::make_shared<AITemplateArmament>());
        gunner.m_secondary = true;
        m_main->advanceTime(100.0f);
    }
    void TearDown() override {
        for (kesk::orn2::world::IObject* engine : m_engines) engine->release();
        if (m_motor) m_motor->release();
        // Seats before the vehicles they sit under, all while the AI is there.
        while (!m_vehicles.empty()) m_vehicles.pop_back();
        BehaviourFixture::TearDown();
    }

    static kesk::vd::ai::AITemplateUnit& unitOf(kesk::vd::ai::AITemplate& made) {
        return *static_cast<kesk::vd::ai::AITemplateUnit*>(made.getPlugIn(kesk::vd::ai::AIObjectPlugInType::Unit));
    }

    // A free vehicle of the AI template at the position, of the side, known to the grids.
    ChangeSeat& vehicle(const std::string& aiTemplate, const kesk::orn2::Vec3& at, int32_t side = 0) {
        m_vehicles.push_back(std::make_unique<ChangeSeat>(&m_vehicleTemplate));
        ChangeSeat& made = *m_vehicles.back();
        made.setPosition(at);
        m_main->attachAIData(&made, aiTemplate);
        kesk::vd::ai::aiObjectOf(&made)->setSide(side);
        if (kesk::vd::ai::vdEnvironment) kesk::vd::ai::vdEnvironment->objectMoved(*kesk::vd::ai::aiObjectOf(&made));
        return made;
    }
    // A gunner seat under the vehicle.
    ChangeSeat& gunnerSeat(ChangeSeat& vehicle) {
        m_vehicles.push_back(std::make_unique<ChangeSeat>(&m_vehicleTemplate));
        ChangeSeat& made = *m_vehicles.back();
        vehicle.addChild(&made);
        made.setPosition(vehicle.getPosition());
        m_main->attachAIData(&made, "gunnerAI");
        kesk::vd::ai::aiObjectOf(&made)->setSide(kesk::vd::ai::aiObjectOf(&vehicle)->getId());
        return made;
    }
    // A bot of side 1 in the seat, its soldier (of its own) standing by.
    kesk::vd::ai::BotMain& seatedIn(ChangeSeat& seat) {
        seat.occupied = true;
        seat.team = int32_t(c_side);
        m_stanceSeats.push_back(std::make_unique<StanceSeat>(&m_soldierTemplate));
        kesk::orn2::world::IObject* soldier = m_stanceSeats.back().get();
        soldier->setPosition(seat.getPosition());
        m_main->attachAIData(soldier, "soldierAI");
        kesk::vd::ai::aiObjectOf(soldier)->setSide(int32_t(c_side));
        kesk::vd::VDPlayer* player = newPlayer();
        player->setVehicle(&seat, 0);
        player->setDefaultVehicle(soldier);
        player->setAlive(true);
        kesk::vd::ai::BotMain& made = makeBot(player);
        made.updateVehicle(nullptr);
        made.setupBehaviours();
        m_bot = &made;
        return made;
    }
    kesk::vd::ai::Information* info(kesk::orn2::world::IObject& object) {
        return m_table.resolve(kesk::vd::ai::aiObjectOf(&object)->getInformationHandle(int32_t(c_side)));
    }
    uint32_t handleOf(kesk::orn2::world::IObject& object) {
        return kesk::vd::ai::aiObjectOf(&object)->getInformationHandle(int32_t(c_side));
    }
    // An engine of that heat under the vehicle.
    void heat(ChangeSeat& vehicle, float heat) {
        namespace world = kesk::orn2::world;
        if (!m_motor)
            m_motor = dynamic_cast<world::EngineTemplate*>(world::EngineTemplate::create(world::IID_IObjectTemplate, 0));
        ASSERT_NE(m_motor, nullptr);
        auto* engine = dynamic_cast<world::Engine*>(m_motor->createObject());
        ASSERT_NE(engine, nullptr);
        engine->m_heat = heat;
        vehicle.addChild(engine);
        m_engines.push_back(engine);
    }
    // Turned about its forward axis by a quarter: lying on its side.
    static void layOnItsSide(kesk::orn2::world::IObject& object) {
        kesk::orn2::Mat4 t = kesk::orn2::Mat4::fromRows(kesk::orn2::Vec3(0, -1, 0), kesk::orn2::Vec3(1, 0, 0),
                                                        kesk::orn2::Vec3(0, 0, 1));
        t.setRow(3, object.getPosition());
        object.setTransform(t);
    }
    float score(kesk::vd::ai::Information* option, bool check, const kesk::vd::ai::ChangeShares& shares = {},
                const kesk::vd::ai::CombatStrengths& strengths = {},
                const kesk::vd::ai::CombatStrengths& presence = {}) {
        return kesk::vd::ai::VehicleChangeHelper::scoreOption(m_bot, option, strengths, presence, check, own(*m_bot),
                                                              shares.combat, shares.travel, int32_t(c_side));
    }

    kesk::vd::ai::BotMain* m_bot = nullptr;
    DamageableTemplate m_vehicleTemplate{"changeVehicle", 37999};
    std::vector<std::unique_ptr<ChangeSeat>> m_vehicles;
    std::vector<kesk::orn2::world::IObject*> m_engines;
    kesk::orn2::world::EngineTemplate* m_motor = nullptr;
};

}  // namespace vdtest
