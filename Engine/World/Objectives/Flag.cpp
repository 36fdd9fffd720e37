/*
 * Plays capture the flag between a flag and its base. The base creates its flag and, while that
 * flag is home, brings in enemy flags carried by its own team and offers its own to the nearest
 * enemy. Once the flag is away, Flag::update() takes over: it waits while carried, and on the
 * ground it returns the flag or offers it again. Pickups and drops are asked of simpleObjectGame,
 * while attachTo() and detach() do the flag's own part with carrier mark, score and placement. The
 * base's m_flagAtHome decides which of the two update methods acts.
 */
#include "Engine/World/Objectives/Flag.h"

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/IItemContainerObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/Object/SimpleObjectGame.h"

namespace kesk::orn2::world {

namespace flag {
namespace {

IPlayerGameState* stateOf(IPlayer* player) { return player ? player->getGameState() : nullptr; }

bool isAlive(IPlayer* player) {
    IPlayerGameState* state = stateOf(player);
    return state && state->isAlive();
}

void setCarrier(IPlayer* player, bool on) {
    if (IPlayerGameState* state = stateOf(player)) state->setFlagCarrier(on);
}

void score(IPlayer* player, ScoreEventType type) {
    if (simpleObjectGame) simpleObjectGame->handleScoreEvent(player, type, nullptr, -1, -1);
}

enum class Side { SameTeam, OtherTeam };

// The player of the side nearest to the spot among those whose soldier is strictly nearer than the reach; the
// earlier in the list wins a tie. Only living players count where asked.
IPlayer* nearestSoldier(const Vec3& spot, float reach, int32_t team, Side side, bool livingOnly) {
    if (!playerManager) return nullptr;
    IPlayer* best = nullptr;
    // Starting at the reach makes one comparison serve both as range limit and as search for the
    // nearest. With a reach of 5, soldiers at 5 and 4 and 4 give the first of the two at 4.
    float bestDistance = reach;
    for (IPlayer* player : playerManager->getPlayers()) {
        IPlayerGameState* state = stateOf(player);
        if (!state || (livingOnly && !state->isAlive())) continue;
        // The two tests must agree: a team match is kept for SameTeam and dropped for OtherTeam.
        if ((state->getTeam() == team) != (side == Side::SameTeam)) continue;
        IObject* soldier = controlledSoldierOf(player);
        if (!soldier) continue;
        const float d = distance(spot, soldier->getPosition());
        if (d < bestDistance) {
            best = player;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace
}  // namespace flag

IObject* controlledSoldierOf(IPlayer* player) {
    IObject* object = player ? player->getVehicle() : nullptr;
    // A player who controls something other than a soldier gives null, and so neither takes,
    // returns nor brings in a flag until back on foot.
    if (!object || !object->m_template || object->m_template->getClassId() != CID_VDSoldierTemplate) return nullptr;
    return object;
}

IBase* FlagTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new FlagTemplate(), interfaceId);
}

IObjectTemplate* FlagTemplate::queryClass(uint32_t classId) {
    if (classId == CID_FlagTemplate) return this;
    return ItemTemplate::queryClass(classId);
}

IObject* FlagTemplate::createObject() { return new Flag(this); }

// The template is read without a test, so a flag cannot be built without one.
Flag::Flag(FlagTemplate* objectTemplate) : Item(objectTemplate), m_respawnCountdown(objectTemplate->m_timeToReSpawn) {
    setFlags(hasUpdate | ownPhysicsNode, 0);
}

FlagTemplate* Flag::getFlagTemplate() const {
    // The constructor takes nothing else.
    return static_cast<FlagTemplate*>(getItemTemplate());
}

void Flag::init() {
    SimpleObject::init();
    if (objectManager) objectManager->addFlag(this);
}

void Flag::returnHome() {
    // Without a base the flag stays where it lies; only its countdown and its enabled state are
    // renewed.
    if (m_flagBase) m_flagBase->placeFlagAtHome();
    m_respawnCountdown = getFlagTemplate()->m_timeToReSpawn;
    enable();
}

void Flag::update(float dt, uint32_t updateFlags) {
    // A flag at home is left to FlagBase::update(), so the two never offer the same flag in one
    // state.
    if ((updateFlags & c_physicsOnlyUpdate) || !m_flagBase || m_flagBase->isFlagAtHome()) return;
    if (m_parent) {
        // Carrying keeps the countdown full. With a time of 30, a flag picked up after 20 seconds
        // on the ground and dropped again has the whole 30 once more.
        m_respawnCountdown = getFlagTemplate()->m_timeToReSpawn;
        return;
    }
    m_respawnCountdown -= dt;
    if (m_respawnCountdown < 0.0f) {
        returnHome();
        return;
    }
    const Vec3 at = getPosition();
    // The flag's own radius counts on the ground; the base's radius counts at home.
    const float reach = getFlagTemplate()->m_radius;
    // Returns are looked for first: a team mate in reach beats an enemy in reach.
    if (IPlayer* mate = flag::nearestSoldier(at, reach, getTeam(), flag::Side::SameTeam, true)) {
        returnHome();
        flag::score(mate, SEDefence);
        return;
    }
    if (IPlayer* enemy = flag::nearestSoldier(at, reach, getTeam(), flag::Side::OtherTeam, true))
        if (simpleObjectGame) simpleObjectGame->handlePickup(this, enemy, enemy->getVehicle());
}

bool Flag::attachTo(IPlayer* player, IObject* carrier) {
    // A dead player is refused before anything changes, so the flag keeps its place and nobody is
    // marked or scored.
    if (!flag::isAlive(player)) return false;
    const bool taken = Item::attachTo(player, carrier);
    // From here on the base stops offering the flag and no longer accepts captures, and
    // Flag::update() starts to act.
    if (m_flagBase) m_flagBase->setFlagAtHome(false);
    flag::setCarrier(player, true);
    flag::score(player, SEAttack);
    return taken;
}

bool Flag::detach(IPlayer* player, IObject* carrier) {
    const bool let = Item::detach(player, carrier);
    flag::setCarrier(player, false);
    // Needed for the flag of a dead carrier: returnHome() enables it again by itself,
    // layOnGround() does not.
    enable();
    if (flag::isAlive(player)) {
        // Whoever asks for it: a living carrier letting go has brought it home.
        flag::score(player, SEFlagCapture);
        returnHome();
    } else {
        layOnGround(player);
    }
    return let;
}

void Flag::layOnGround(IPlayer* player) {
    // The place comes from what the player controls, or else from the flag's parent. With neither,
    // the flag stays where it is.
    IObject* where = player ? player->getVehicle() : nullptr;
    if (!where) where = m_parent;
    if (!where) return;
    Mat4 transform = where->getTransform();
    Vec3 normal(0.0f, 1.0f, 0.0f);
    const Vec3 position = transform.row(3);
    // Without terrain the height is 0 and the normal stays straight up, so the flag ends at y 1.5.
    // On ground at height 20 it ends at 21.5, with x and z taken from the carrier.
    const float height = geom::terrain ? geom::terrain->getHeightAndNormal(position.x, position.z, normal) : 0.0f;
    transform.setRow(1, normal);
    transform.m[3][1] = height + 1.5f;
    // Only the up axis follows the ground; the two others are made square to it, not normalised again.
    transform.setRow(2, cross(transform.row(0), normal));
    // Uses the row 2 just computed, so the order matters. On flat ground an unrotated carrier's
    // axes come out unchanged; with the normal (0.6, 0.8, 0), row 2 becomes (0, 0, 0.8) and row 0
    // becomes (0.64, -0.48, 0).
    transform.setRow(0, cross(normal, transform.row(2)));
    setTransform(transform);
}

IBase* FlagBaseTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new FlagBaseTemplate(), interfaceId);
}

IObjectTemplate* FlagBaseTemplate::queryClass(uint32_t classId) {
    if (classId == CID_FlagBaseTemplate) return this;
    return SimpleObjectTemplate::queryClass(classId);
}

IObject* FlagBaseTemplate::createObject() { return new FlagBase(this); }

FlagBase::FlagBase(FlagBaseTemplate* objectTemplate) : SimpleObject(objectTemplate) { setFlags(hasUpdate, 0); }

FlagBaseTemplate* FlagBase::getFlagBaseTemplate() const {
    // The constructor takes nothing else.
    return static_cast<FlagBaseTemplate*>(getSimpleTemplate());
}

void FlagBase::moveFlagHome() {
    FlagBaseTemplate* t = getFlagBaseTemplate();
    // The offset is added in world axes, whatever way the base is turned: a base at (100, 20, 50)
    // with location (0, 2, 0) puts the flag at (100, 22, 50). Callers must have checked m_flag.
    m_flag->setPosition(add(getPosition(), t->m_flagLocation));
    Mat4 transform = placementOf(m_flag);
    const Vec3 position = transform.row(3);
    transform.setYawPitchRoll(t->m_flagRotation);
    // The position was saved before the rotation was set and is put back here, so it holds
    // whatever setYawPitchRoll() does to the last row.
    transform.setRow(3, position);
    setObjectTransform(m_flag, transform);
}

void FlagBase::placeFlagAtHome() {
    // The mark is set even when there is no flag yet.
    m_flagAtHome = true;
    if (m_flag) moveFlagHome();
}

void FlagBase::setPosition(const Vec3& position) {
    SimpleObject::setPosition(position);
    // A flag at home moves along with its base; one that is carried or lies on the ground stays
    // where it is.
    if (m_flag && m_flagAtHome) moveFlagHome();
}

void FlagBase::createFlag() {
    FlagBaseTemplate* t = getFlagBaseTemplate();
    // The template is looked up by name only when the flag is made, so it may be defined after the
    // base's template.
    IObjectTemplate* flagTemplate = objectTemplateManager ? objectTemplateManager->getTemplate(t->m_flagTemplate) : nullptr;
    // Broken mod data: the level cannot be played without its flag.
    if (!flagTemplate || flagTemplate->getClassId() != CID_FlagTemplate) {
        VD_LOG_FATAL << "Unable to create FLAG!";
        return;
    }
    IObject* made = simpleObjectGame->createObjectAt(flagTemplate, add(getPosition(), t->m_flagLocation),
                                                     t->m_flagRotation);
    // The cast gives null both for a failed creation and for an object of another class, so one
    // test covers the two.
    m_flag = dynamic_cast<Flag*>(made);
    if (!m_flag) {
        VD_LOG_FATAL << "Unable to create FLAG!";
        return;
    }
    // Without its base Flag::update() does nothing, and the team decides who returns the flag and
    // who may take it.
    m_flag->setFlagBase(this);
    m_flag->setTeam(t->m_team);
}

void FlagBase::update(float, uint32_t updateFlags) {
    if (updateFlags & c_physicsOnlyUpdate) return;
    // Tried again on each full update while there is no flag, and only in a networked game. The
    // test of simpleObjectGame here also covers its use in createFlag().
    if (!m_flag && simpleObjectGame && simpleObjectGame->isNetworked()) createFlag();
    // A team can bring in an enemy flag only while its own is at home.
    if (!m_flag || !m_flagAtHome) return;
    captureByCarriers();
    pickUpByNearestEnemy();
}

void FlagBase::captureByCarriers() {
    if (!playerManager) return;
    FlagBaseTemplate* t = getFlagBaseTemplate();
    const Vec3 at = getPosition();
    for (IPlayer* player : playerManager->getPlayers()) {
        IPlayerGameState* state = player ? player->getGameState() : nullptr;
        if (!state || state->getTeam() != t->m_team || !state->isFlagCarrier()) continue;
        IObject* soldier = controlledSoldierOf(player);
        // The distance must be strictly below the radius, and a NaN distance counts as out of
        // reach.
        if (!soldier || !(distance(at, soldier->getPosition()) < t->m_radius)) continue;
        auto* container = queryAs<IItemContainerObject>(soldier, IID_IItemContainerObject);
        IObject* carried = container ? container->getItem(c_flagItemIndex) : nullptr;
        // A mark without a flag in the slot has nothing to bring home: the mark goes.
        if (!carried) {
            state->setFlagCarrier(false);
            continue;
        }
        // The drop is passed on with the carrier alive or not; Flag::detach() tells the two apart
        // and either scores and sends the flag home or lays it on the ground.
        if (simpleObjectGame) simpleObjectGame->handleDrop(carried, player, soldier);
    }
}

void FlagBase::pickUpByNearestEnemy() {
    FlagBaseTemplate* t = getFlagBaseTemplate();
    // Players are compared with the template's team, which createFlag() also gave the flag.
    IPlayer* enemy = flag::nearestSoldier(getPosition(), t->m_radius, t->m_team, flag::Side::OtherTeam, false);
    if (enemy && simpleObjectGame) simpleObjectGame->handlePickup(m_flag, enemy, enemy->getVehicle());
}

namespace flag {
namespace {

constexpr auto& flagTemplate = activeTemplateOf<FlagTemplate, CID_FlagTemplate>;
constexpr auto& baseTemplate = activeTemplateOf<FlagBaseTemplate, CID_FlagBaseTemplate>;

// The reach of a flag lying away from its base, for returns as well as pickups.
ConsoleField<&FlagTemplate::m_radius> s_radius(gameTemplateCommand(GTFFlag, 1), "radius", &flagTemplate);
// Taken over when the countdown restarts, so a flag already lying on the ground finishes its old
// time.
ConsoleField<&FlagTemplate::m_timeToReSpawn> s_timeToReSpawn(gameTemplateCommand(GTFFlag, 2), "timeToReSpawn",
                                                             &flagTemplate);

ConsoleObjectList& base(int32_t row) { return gameTemplateCommand(GTFFlagBase, row); }

ConsoleField<&FlagBaseTemplate::m_flagTemplate> s_flagTemplate(base(1), "flagTemplate", &baseTemplate);
// One radius for two things: how near an enemy must come to take the flag and how near a carrier
// must come to bring one in.
ConsoleField<&FlagBaseTemplate::m_radius> s_baseRadius(base(2), "radius", &baseTemplate);
// Sets the side of both base and flag: its players bring flags in here, and the others can take
// this one.
ConsoleField<&FlagBaseTemplate::m_team> s_team(base(3), "team", &baseTemplate);
ConsoleMethod<&FlagBaseTemplate::setFlagLocation> s_setFlagLocation(base(4), "setFlagLocation", &baseTemplate);

}  // namespace
}  // namespace flag

}  // namespace kesk::orn2::world
