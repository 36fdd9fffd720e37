/*
 * Hands ammunition, health and repairs to soldiers and vehicles in reach, from stocks that refill
 * over time. The template holds the settings and entry lists; the depot holds vectors indexed by
 * the same entry numbers. In a networked game update measures the game time passed and calls
 * workStep, which refills the stocks, works out what is due and then walks the players and the
 * root vehicles. giveAmmo, giveHealth and repair serve one object at a time and charge the stocks
 * as they go, so a short stock serves whoever the walk meets first.
 */
#include "Engine/World/Vehicles/SupplyDepot.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Engine/Core/CLibraryRandom.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/IArmor.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/Weapons/FireArms.h"

namespace kesk::orn2::world {

namespace supplydepot {
namespace {

// The simulation's ticks a second, as the phase of a new depot is drawn in.
constexpr int c_tickRate = 30;

bool isOfClass(IObject* object, uint32_t classId) {
    return object && object->m_template && object->m_template->getClassId() == classId;
}

IArmor* ownArmorOf(IObject* object) {
    return static_cast<IArmor*>(static_cast<IBase*>(object->getComponent(IID_IArmor, IID_IArmor)));
}

bool gameIsServer() { return simpleObjectGame && simpleObjectGame->isNetworked(); }

double gameTime() { return simpleObjectGame ? simpleObjectGame->getGameTime() : 0.0; }

}  // namespace
}  // namespace supplydepot

using namespace supplydepot;

IBase* SupplyDepotTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new SupplyDepotTemplate(), interfaceId);
}

IObjectTemplate* SupplyDepotTemplate::queryClass(uint32_t classId) {
    if (classId == CID_SupplyDepotTemplate) return this;
    return SimpleObjectTemplate::queryClass(classId);
}

IObject* SupplyDepotTemplate::createObject() { return new SupplyDepot(this); }

// The amount is both the starting stock and the ceiling for refills. An amount of -1 converts
// exactly to -1.0f, the value the depot compares with to know an endless stock. A rate of 4 gives
// a period of 0.25 seconds a round.
void SupplyDepotTemplate::addAmmoType(int32_t type, int32_t amount, float rate, float refill) {
    const auto stock = static_cast<float>(amount);
    // No period for a rate that hands nothing: the entry's clock only falls.
    const float period = rate > 0.0f ? 1.0f / rate : 0.0f;
    m_ammo.push_back({type, stock, stock, rate, period, refill});
}

void SupplyDepotTemplate::addVehicleType(const std::string& templateName, int32_t amount, float repairAmount,
                                         float refill) {
    const auto stock = static_cast<float>(amount);
    m_vehicles.push_back({templateName, stock, stock, repairAmount, refill});
}

void SupplyDepotTemplate::setHealth(int32_t amount, float rate, float refill) {
    m_healthRate = rate;
    m_healthRefill = refill;
    m_healthInitialStock = m_healthMaxStock = static_cast<float>(amount);
}

bool SupplyDepotTemplate::hasAmmoType(int32_t type) const {
    return std::any_of(m_ammo.begin(), m_ammo.end(), [type](const AmmoEntry& e) { return e.type == type; });
}

// The command names must stay the same as those registered at the end of the file, or a saved
// script could not be read back. The defaults compared with here must likewise match the initial
// values in the header.
bool SupplyDepotTemplate::saveAsScript(io::IStream* out) {
    if (!SimpleObjectTemplate::saveAsScript(out)) return false;
    std::ostringstream text;
    if (m_radius != 2.0f) text << "ObjectTemplate.radius " << m_radius << '\n';
    if (m_team != 0) text << "ObjectTemplate.team " << m_team << '\n';
    if (!m_workOnSoldiers) text << "ObjectTemplate.workOnSoldiers 0\n";
    if (m_workOnVehicles) text << "ObjectTemplate.workOnVehicles 1\n";
    for (const AmmoEntry& e : m_ammo)
        text << "ObjectTemplate.addAmmoType " << e.type << ' ' << e.initialStock << ' ' << e.rate << ' ' << e.refill
             << '\n';
    for (const VehicleEntry& e : m_vehicles)
        text << "ObjectTemplate.addVehicleType " << e.templateName << ' ' << e.initialStock << ' ' << e.repairAmount
             << ' ' << e.refill << '\n';
    text << "ObjectTemplate.setHealth " << m_healthInitialStock << ' ' << m_healthRate << ' ' << m_healthRefill
         << '\n';
    return writeScript(out, text.str());
}

// The stock, clock and due vectors take their sizes from the template as it is now. workStep
// indexes them by the template's lists, so entries have to be added before a depot is created.
SupplyDepot::SupplyDepot(SupplyDepotTemplate* objectTemplate)
    : SimpleObject(objectTemplate), m_depotTemplate(objectTemplate), m_team(objectTemplate->m_team) {
    m_ammoDue.assign(objectTemplate->m_ammo.size(), 0);
    for (const auto& entry : objectTemplate->m_vehicles) {
        IObjectTemplate* named = objectTemplateManager ? objectTemplateManager->getTemplate(entry.templateName) : nullptr;
        // An unknown name still takes its place, as -1, which keeps the ids in step with the
        // vehicle entries and their stocks.
        m_vehicleTemplateIds.push_back(named ? static_cast<int32_t>(named->getId()) : -1);
    }
    restock();
    if (gameIsServer()) {
        drawPhase();
        setFlags(hasUpdate, visible);
    }
}

SupplyDepot::~SupplyDepot() {
    if (objectManager) objectManager->removeSupplyDepot(this);
}

void SupplyDepot::restock() {
    const SupplyDepotTemplate* t = m_depotTemplate;
    m_ammoStock.clear();
    for (const auto& entry : t->m_ammo) m_ammoStock.push_back(entry.initialStock);
    m_ammoClock.assign(t->m_ammo.size(), 0.0f);
    // Health is counted in whole points, unlike the other stocks, so the starting amount is
    // rounded.
    m_healthStock = static_cast<int32_t>(std::lround(t->m_healthInitialStock));
    m_vehicleStock.clear();
    for (const auto& entry : t->m_vehicles) m_vehicleStock.push_back(entry.initialStock);
    m_healthEnabled = t->m_healthRate != 0.0f;
    m_hasVehicleEntries = !t->m_vehicles.empty();
}

// The phase is one of thirty steps from 0 to 29/30 of a second: a draw of 45 leaves 15 and gives
// 0.5.
void SupplyDepot::drawPhase() {
    m_lastWorkTime = static_cast<float>(drawCLibraryRandom() % c_tickRate) / static_cast<float>(c_tickRate);
}

void SupplyDepot::reset() {
    restock();
    drawPhase();
}

void SupplyDepot::init() {
    SimpleObject::init();
    if (objectManager) objectManager->addSupplyDepot(this);
}

void SupplyDepot::kill() {
    if (objectManager) {
        objectManager->cancelMessages(this);
        objectManager->removeSupplyDepot(this);
    }
    SimpleObject::kill();
}

void SupplyDepot::update(float, uint32_t) {
    const double now = gameTime();
    const double elapsed = now - m_lastWorkTime;
    if (elapsed <= m_depotTemplate->m_workInterval) return;
    workStep(static_cast<float>(elapsed));
    m_lastWorkTime = static_cast<float>(now);
}

bool SupplyDepot::isCarrierDestroyed() {
    IArmor* armor = nearestArmor(this);
    return armor && armor->isDestroyed();
}

void SupplyDepot::workStep(float dt) {
    if (isCarrierDestroyed()) return;
    const SupplyDepotTemplate* t = m_depotTemplate;
    m_ammoDueFlag = false;
    for (size_t i = 0; i < t->m_ammo.size(); ++i) {
        const auto& entry = t->m_ammo[i];
        if (m_ammoStock[i] != -1.0f) m_ammoStock[i] = std::min(m_ammoStock[i] + dt * entry.refill, entry.maxStock);
        // An empty entry, or one whose clock has not run out, keeps what was due in the step before.
        if (m_ammoStock[i] == 0.0f) continue;
        m_ammoClock[i] -= dt;
        if (m_ammoClock[i] >= 0.0f) continue;
        // A clock below zero tells how long rounds have been owed. At rate 4 a step of 0.6 seconds
        // takes the clock from 0 to -0.6, which yields int(2.4) = 2 rounds and puts it back to
        // -0.1. The next such step starts from there, reaches -0.7 and again yields 2, leaving
        // -0.2.
        const auto rounds = static_cast<int32_t>(-m_ammoClock[i] * entry.rate);
        m_ammoDue[i] = rounds;
        if (rounds > 0) {
            m_ammoClock[i] += static_cast<float>(rounds) * entry.period;
            m_ammoDueFlag = true;
        }
    }
    if (t->m_workOnSoldiers) {
        if (m_healthEnabled) {
            if (m_healthStock != -1)
                m_healthStock = std::min(m_healthStock + static_cast<int32_t>(dt * t->m_healthRefill),
                                         static_cast<int32_t>(t->m_healthMaxStock));
            // This is what each soldier in reach may get, not a share: a rate of 10 over 0.6
            // seconds offers 6 points to each.
            m_healthDue = dt * t->m_healthRate;
        }
        serveSoldiers();
    }
    if (t->m_workOnVehicles) {
        if (m_hasVehicleEntries)
            for (size_t i = 0; i < t->m_vehicles.size(); ++i)
                if (m_vehicleStock[i] != -1.0f)
                    m_vehicleStock[i] = std::min(m_vehicleStock[i] + dt * t->m_vehicles[i].refill,
                                                 t->m_vehicles[i].maxStock);
        serveVehicles();
    }
}

// Walks the players rather than the objects, so only the body of a living player is served. The
// reach includes its edge, and soldiers on foot skip the test against the depot's own root.
void SupplyDepot::serveSoldiers() {
    if (!playerManager) return;
    const Vec3 at = getPosition();
    const float reach = m_depotTemplate->m_radius;
    IObject* ownRoot = getRootObject(this);
    for (IPlayer* player : playerManager->getPlayers()) {
        IPlayerGameState* state = player ? player->getGameState() : nullptr;
        IObject* soldier = state && state->isAlive() ? player->getDefaultVehicle() : nullptr;
        if (!soldier) continue;
        // A soldier inside a vehicle is served only by a depot of that vehicle.
        if (soldier->m_parent && getRootObject(soldier) != ownRoot) continue;
        if (!serves(state->getTeam())) continue;
        if (distance(at, soldier->getPosition()) > reach) continue;
        if (m_ammoDueFlag) giveAmmo(soldier);
        if (m_healthEnabled) giveHealth(soldier);
    }
}

// Objects with a parent are passed over, so a vehicle is served once through its root and not
// again for a control object mounted on it. The team is that of the control object found from the
// root.
void SupplyDepot::serveVehicles() {
    if (!objectManager) return;
    const Vec3 at = getPosition();
    const float reach = m_depotTemplate->m_radius;
    for (const auto& [id, object] : objectManager->getPlayerControlObjects()) {
        if (!object || object->m_parent) continue;
        IPlayerControlObject* control = findControlObjectAbove(object);
        if (!control || !serves(control->getTeam())) continue;
        // Soldiers belong to serveSoldiers; without this test a depot working on both would serve
        // them twice a step.
        if (!object->m_template || isOfClass(object, CID_VDSoldierTemplate)) continue;
        if (distance(at, object->getPosition()) > reach) continue;
        if (m_ammoDueFlag) giveAmmo(object);
        if (m_hasVehicleEntries) repair(object);
    }
}

// Goes through the weapons of every control part, so one vehicle can draw on an entry several
// times in a step, each time from what the weapon before it left.
void SupplyDepot::giveAmmo(IObject* object) {
    IPlayerControlObject* control = findControlObjectAbove(object);
    if (!control) return;
    const auto& entries = m_depotTemplate->m_ammo;
    for (const auto& [positionId, part] : control->getControlParts()) {
        if (!part) continue;
        for (IObject* weapon : part->getWeapons()) {
            if (!isOfClass(weapon, CID_HandFireArmsTemplate) && !isOfClass(weapon, CID_FireArmsTemplate)) continue;
            auto* arms = dynamic_cast<FireArms*>(weapon);
            if (!arms) continue;
            for (size_t i = 0; i < entries.size(); ++i) {
                // Nothing due serves every weapon, with no rounds: the weapon only tells of its ammunition.
                if (m_ammoDue[i] != 0 && arms->getAmmoType() != entries[i].type) continue;
                if (m_ammoStock[i] == -1.0f) {
                    arms->addAmmo(m_ammoDue[i]);
                } else if (m_ammoStock[i] > static_cast<float>(m_ammoDue[i])) {
                    // addAmmo returns the rounds the weapon did not take, and only the rest is
                    // charged: with 100 in stock, 5 due and 2 returned, the stock falls to 97.
                    const int32_t left = arms->addAmmo(m_ammoDue[i]);
                    m_ammoStock[i] -= static_cast<float>(m_ammoDue[i] - left);
                } else {
                    // Too little for a full share, so the whole rounds left are offered and what
                    // comes back is the new stock: 4 offered and 1 returned leaves 1.
                    m_ammoStock[i] = static_cast<float>(arms->addAmmo(static_cast<int32_t>(m_ammoStock[i])));
                }
            }
        }
    }
}

void SupplyDepot::giveHealth(IObject* soldier) {
    // The class test first: it is cheaper than the cast, and only a soldier's body is healed.
    IArmor* armor = isOfClass(soldier, CID_VDSoldierTemplate) ? ownArmorOf(soldier) : nullptr;
    auto* body = armor ? dynamic_cast<SimpleObject*>(soldier) : nullptr;
    if (!body) return;
    if (m_healthStock == -1) {
        body->addDamage(-m_healthDue);
        return;
    }
    const float missing = armor->getMaxHitPoints() - armor->getHitPoints();
    const auto stock = static_cast<float>(m_healthStock);
    if (stock > m_healthDue) {
        // The charge is limited to the missing health and cut to whole points: with 20 in stock, 6
        // due and 2.5 missing, it is 2 and the stock falls to 18.
        const float used = std::min(m_healthDue, missing);
        body->addDamage(-m_healthDue);
        m_healthStock -= static_cast<int32_t>(used);
    } else {
        // The whole stock heals; it is charged only for what the soldier could take.
        const float used = std::min(stock, missing);
        body->addDamage(-stock);
        m_healthStock -= static_cast<int32_t>(used);
    }
}

void SupplyDepot::repair(IObject* vehicle) {
    if (!vehicle->m_template) return;
    if (isOfClass(vehicle, CID_PlayerControlObjectTemplate))
        if (IPlayerControlObject* control = findControlObjectAbove(vehicle); control && control->getTimeToLive() == 0.0f)
            return;
    const auto templateId = static_cast<int32_t>(vehicle->m_template->getId());
    // Only vehicles named by the template are repaired. The position found also indexes the entry
    // and its stock, and when a name is listed twice the first entry is the one used.
    const auto found = std::find(m_vehicleTemplateIds.begin(), m_vehicleTemplateIds.end(), templateId);
    if (found == m_vehicleTemplateIds.end()) return;
    const auto i = static_cast<size_t>(found - m_vehicleTemplateIds.begin());
    IArmor* armor = ownArmorOf(vehicle);
    if (!armor) return;
    const float amount = m_depotTemplate->m_vehicles[i].repairAmount;
    if (m_vehicleStock[i] == -1.0f) {
        armor->repair(amount);
        return;
    }
    const float missing = armor->getMaxHitPoints() - armor->getHitPoints();
    // The last of the stock is offered whole but charged only for the damage present: with 30 in
    // stock, an amount of 50 and 10 missing, 20 remain.
    if (m_vehicleStock[i] <= amount) {
        const float used = std::min(m_vehicleStock[i], missing);
        armor->repair(m_vehicleStock[i]);
        m_vehicleStock[i] -= used;
    } else {
        const float used = std::min(amount, missing);
        armor->repair(amount);
        m_vehicleStock[i] -= used;
    }
}

namespace supplydepot {
namespace {

using T = SupplyDepotTemplate;

constexpr auto& depot = activeTemplateOf<T, CID_SupplyDepotTemplate>;

// The console objects below are built during static initialisation, so gameTemplateCommand has to
// work that early. Each of them takes a row of its own.
ConsoleObjectList& at(int32_t row) { return gameTemplateCommand(GTFSupplyDepot, row); }

ConsoleField<&T::m_radius> s_radius(at(1), "radius", &depot);
ConsoleField<&T::m_team> s_team(at(2), "team", &depot);
ConsoleMethod<&T::addAmmoType> s_addAmmoType(at(3), "addAmmoType", &depot);
ConsoleMethod<&T::addVehicleType> s_addVehicleType(at(4), "addVehicleType", &depot);
ConsoleMethod<&T::setHealth> s_setHealth(at(5), "setHealth", &depot);
ConsoleField<&T::m_workOnVehicles> s_workOnVehicles(at(6), "workOnVehicles", &depot);
ConsoleField<&T::m_workOnSoldiers> s_workOnSoldiers(at(7), "workOnSoldiers", &depot);

}  // namespace
}  // namespace supplydepot

}  // namespace kesk::orn2::world
