/*
 * Keeps a player's name, seat, statistics and replicated state, and exchanges that state as a mask
 * followed by the marked fields. When sending, takeSnapshot copies the members into the next ring
 * record through fillRecord and marks what differs from the record before; writeState then sends
 * the marked fields of the newest record. When receiving, readState decodes into a ring record and
 * applyRecord copies marked fields back to the members. Writer and reader walk the same
 * c_stateFields table, so its order and ranges are the protocol. setVehicle chooses the object
 * that handleInput feeds and the parts that carry this player's id.
 */
#include "Game/Players/VDPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/Core/IStream.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/File/System.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/Object/ObjectMessages.h"
#include "Engine/World/Player.h"

namespace kesk::vd {

using orn2::IBase;
using orn2::queryAs;
using orn2::world::IObject;
using orn2::world::IPlayerControlObject;
using orn2::world::ScoreCounter;

// Shared by all players. A failed write adds nothing here, while readState counts the bits it
// consumed even when it then drops the record.
uint64_t VDPlayer::s_replicatedBits = 0;
uint64_t VDPlayer::s_receivedBits = 0;

namespace {

using orn2::world::c_messageEntered;
using orn2::world::c_messageEntering;
using orn2::world::c_messageLeaving;
using orn2::world::c_messageLeft;

// Ranged sends a value between the field's low and high. Bool and Signed16 have a fixed form on
// the wire, so their bounds serve only the clamp in fillRecord.
enum class Coding : uint8_t { Ranged, Bool, Signed16 };

// One field of the replicated state, in wire order: its mask bit, its range and whether a change of it alone
// sets the bit. The spawn group is compared before its range test; the camera byte rides with the view mode.
struct StateField {
    uint32_t bit;
    int32_t VDPlayerRecord::* value;
    Coding coding;
    // Both ends of a Ranged field must use the same bounds, because the reader passes them to
    // readRanged to decode the value.
    int32_t low;
    int32_t high;
    bool compared;
};

using R = VDPlayerRecord;
// Adding, moving or re-ranging a row changes the wire format for both directions at once, so both
// peers need the same table. The two VPViewMode rows share one bit and are sent or skipped
// together.
constexpr StateField c_stateFields[] = {
    {VPSpawnGroup, &R::spawnGroup, Coding::Ranged, 0, 127, false},
    {VPFlagCarrier, &R::flagCarrier, Coding::Bool, 0, 1, true},
    {VPDeaths, &R::deaths, Coding::Ranged, 0, 255, true},
    {VPKills, &R::kills, Coding::Ranged, 0, 255, true},
    {VPCaptures, &R::captures, Coding::Ranged, 0, 255, true},
    {VPDefences, &R::defences, Coding::Ranged, 0, 255, true},
    {VPObjectives, &R::objectives, Coding::Ranged, 0, 255, true},
    {VPObjectiveTKs, &R::objectiveTKs, Coding::Ranged, 0, 255, true},
    {VPAttacks, &R::attacks, Coding::Ranged, 0, 255, true},
    {VPTKs, &R::tks, Coding::Ranged, 0, 255, true},
    {VPScore, &R::score, Coding::Signed16, -32767, 32767, true},
    {VPThirdByte, &R::thirdByte, Coding::Bool, 0, 1, true},
    {VPFirstByte, &R::firstByte, Coding::Bool, 0, 1, true},
    {VPSecondByte, &R::secondByte, Coding::Bool, 0, 1, true},
    {VPValue16, &R::value16, Coding::Ranged, 0, 1023, true},
    {VPRespawn, &R::respawnSeconds, Coding::Ranged, 0, 127, true},
    {VPViewMode, &R::viewMode, Coding::Ranged, 0, 18, true},
    {VPViewMode, &R::cameraByte, Coding::Bool, 0, 1, false},
    {VPOutOfArea, &R::outOfAreaSeconds, Coding::Ranged, 0, 255, true},
    {VPFirstPlaces, &R::firstPlaces, Coding::Ranged, 0, 255, true},
    {VPSecondPlaces, &R::secondPlaces, Coding::Ranged, 0, 255, true},
    {VPThirdPlaces, &R::thirdPlaces, Coding::Ranged, 0, 255, true},
    {VPKit, &R::kit, Coding::Ranged, 0, 255, true},
};

// With 24 mask bits this is 0xFFFFFF, and VPKit (0x800000) is the highest bit that fits. A state
// bit above it would be cut from the sent mask while writeState still wrote its field, and the
// reader would lose its place.
constexpr uint32_t c_maskLimit = (1u << VDPlayer::c_maskBits) - 1;

// Rounds to the nearest integer; a NaN is 0 and values past the 32-bit range stop at its ends.
int32_t roundedSeconds(float seconds) {
    // A NaN differs from itself. It has to be caught here because clamp would pass it on to
    // lround.
    if (!(seconds == seconds)) return 0;
    // Two billion lies inside the 32-bit range and is exact as a float, whereas 2147483647 would
    // round up to 2147483648 and overflow the cast.
    const float limit = 2.0e9f;
    return static_cast<int32_t>(std::lround(std::clamp(seconds, -limit, limit)));
}

bool isPrintable(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would fail the 0x20 test. As
    // unsigned values they pass, so the bytes of UTF-8 letters are kept.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte != 0x7F;
}

uint32_t templateClassOf(IObject* object) { return object->m_template ? object->m_template->getClassId() : 0; }

// A null object gives null, so callers with no vehicle need only test the result.
orn2::world::IArmor* armorOf(IObject* object) {
    if (!object) return nullptr;
    return static_cast<orn2::world::IArmor*>(
        static_cast<IBase*>(object->getComponent(orn2::world::IID_IArmor, orn2::world::IID_IArmor)));
}

// The first count for a template creates its entry at 0 and raises it to 1. An entry at 65535
// stays there.
void countIn(TemplateTally& tally, uint32_t templateId) {
    uint16_t& count = tally[templateId];
    // A count that wrapped would read as none at all.
    if (count < std::numeric_limits<uint16_t>::max()) ++count;
}

}  // namespace

// The member initialisers have run by now, so the newest record starts from the default state and
// the first snapshot has something valid to compare with.
VDPlayer::VDPlayer() {
    initNetworkState();
    // Players are scoped by the ghosts' own rules, never by a priority of their own.
    m_basePriority = -1.0f;
}

// The class has several interface bases, so each id is answered through one chosen base. Other ids
// give null.
IBase* VDPlayer::queryInterface(uint32_t interfaceId) {
    if (interfaceId == orn2::IID_IBase || interfaceId == orn2::world::IID_IPlayer)
        return orn2::interfaceOf<orn2::world::IPlayer>(this);
    if (interfaceId == orn2::world::IID_INetworkable)
        return orn2::interfaceOf<orn2::world::INetworkable>(static_cast<NetworkableBase*>(this));
    return nullptr;
}

// Dropped bytes leave no gap: a name of A, tab, B becomes AB, and one made only of control bytes
// becomes empty.
std::string printablePlayerName(const std::string& name) {
    std::string clean;
    clean.reserve(name.size());
    for (char c : name)
        if (isPrintable(c)) clean.push_back(c);
    return clean;
}

void VDPlayer::setName(const std::string& name) {
    const std::string clean = printablePlayerName(name);
    // The manager's rename stores the name through this call again.
    if (m_renaming || !orn2::world::playerManager) {
        m_name = clean;
        return;
    }
    // The cleaned name is looked up, since that is the one to be stored; two names that differ
    // only in control bytes therefore collide.
    orn2::world::IPlayer* holder = orn2::world::playerManager->findPlayerByName(clean);
    // A refused name leaves the old one in place, and the caller gets no sign of it.
    if (holder && holder != this) return;
    // If this player is itself the holder, the manager's rename is skipped and just the stored
    // spelling changes.
    if (!holder) {
        // The flag sends the nested setName call down the direct path above; without it that call
        // would start the lookup and rename again.
        m_renaming = true;
        orn2::world::playerManager->renamePlayer(this, clean);
        m_renaming = false;
    }
    m_name = clean;
}

uint32_t VDPlayer::setFlags(const orn2::world::PlayerFlag& flag) {
    // Clearing comes last, so a bit named in both set and clear ends up off. Flags 1 with set 2
    // and clear 1 become 2.
    m_flags = (m_flags | flag.set) & ~flag.clear;
    return m_flags;
}

bool VDPlayer::hasFlags(const orn2::world::PlayerFlag& flag) const {
    // Each bit in set must be on and each bit in clear off. A flag with both at 0 matches any
    // player.
    return (m_flags & flag.set) == flag.set && (m_flags & flag.clear) == 0;
}

void VDPlayer::setId(int32_t id) {
    if (m_id == -1) m_id = id;
}

void VDPlayer::handleInput(const PlayerInput& input) {
    // Input without a vehicle is dropped. The default vehicle, and one whose camera has no toggled
    // mouse look, get the input unchanged.
    if (!m_vehicle) return;
    if (m_vehicle == m_defaultVehicle || !m_camera || !m_camera->isToggleMouseLook()) {
        m_vehicle->handleInput(input);
        return;
    }
    // A mouse-look camera takes either the look axes or the steering axes, never both.
    PlayerInput steered = input;
    // The present bit is tested before the value, and the button counts as held above one half.
    const bool mouseLook =
        steered.isInputSet(orn2::io::c_PIMouseLook) && steered.m_values[orn2::io::c_PIMouseLook] > 0.5f;
    const uint32_t yawPitchRoll[] = {orn2::io::c_PIYaw, orn2::io::c_PIPitch, orn2::io::c_PIRoll};
    const uint32_t lookAxes[] = {orn2::io::c_PIMouseLookX, orn2::io::c_PIMouseLookY};
    // Only the value is cleared. The present bit stays, so the vehicle reads a centred axis
    // instead of a missing one.
    auto zero = [&steered](uint32_t id) {
        if (steered.isInputSet(id)) steered.m_values[id] = 0.0f;
    };
    // While the button is held, yaw, pitch and roll are centred and the mouse turns the view;
    // otherwise the look axes are centred and steering goes through.
    if (mouseLook)
        for (uint32_t id : yawPitchRoll) zero(id);
    else
        for (uint32_t id : lookAxes) zero(id);
    m_vehicle->handleInput(steered);
}

bool VDPlayer::setVehicle(IObject* object, int32_t inputId) {
    // Repeating the current seat must do nothing, or the vehicle would get leaving and entering
    // messages for a player who never moved. This function returns true on every path.
    if (object == m_vehicle && inputId == m_vehicleInputId) return true;
    if (!object && !m_vehicle) return true;
    IObject* target = queryAs<IObject>(object, orn2::world::IID_IObject);
    IPlayerControlObject* control = orn2::world::findControlObjectAbove(target);
    // The player goes to its seat by id: a pointer does not fit the message's argument.
    const auto argument = static_cast<uint32_t>(m_id);
    // A control object without cameras is treated like none, which also keeps the front() call
    // below valid.
    if (control && !control->getCameras().empty()) {
        // The old vehicle hears of the departure while m_vehicle still points at it.
        if (m_vehicle) {
            m_vehicle->handleMessage(c_messageLeaving, argument);
            m_vehicle->handleMessage(c_messageLeft, argument);
        }
        // Seat and input id are stored before the entering messages, so a handler that finds the
        // player by id already sees the new ones. The camera is set after those messages.
        m_vehicleInputId = inputId;
        m_vehicle = target;
        m_vehicle->handleMessage(c_messageEntering, argument);
        m_vehicle->handleMessage(c_messageEntered, argument);
        m_camera = control->getCameras().front();
    } else {
        // This path sends no messages; it just drops the pointers.
        m_vehicle = nullptr;
        m_camera = nullptr;
    }
    m_vehicleInputId = inputId;
    // The old parts are released before the new ones are claimed. In the opposite order, a part
    // belonging to both would end with no controlling player.
    clearControlledParts();
    if (m_vehicle) collectControlledParts(m_vehicle);
    return true;
}

// Controlling player -1 marks a part as nobody's. The list holds plain pointers and is emptied
// here, so a second call does nothing.
void VDPlayer::clearControlledParts() {
    for (IObject* part : m_controlledParts)
        if (auto* networkable = orn2::world::networkableObjectOf(part)) networkable->setControllingPlayer(-1);
    m_controlledParts.clear();
}

// The object passed in is taken whatever its class; the class test applies to children. The walk
// does not go below a child that fails it, so a soldier under such a child is not collected.
void VDPlayer::collectControlledParts(IObject* object) {
    if (object->m_networkable) {
        if (auto* networkable = orn2::world::networkableObjectOf(object)) networkable->setControllingPlayer(m_id);
        m_controlledParts.push_back(object);
    }
    // A soldier below is steered with the vehicle, and so is a flag that is no seat of its own.
    for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling) {
        const uint32_t classId = templateClassOf(child);
        if (classId == orn2::world::CID_VDSoldierTemplate ||
            (classId == orn2::world::CID_FlagTemplate &&
             !child->queryInterface(orn2::world::IID_IPlayerControlObject)))
            collectControlledParts(child);
    }
}

void VDPlayer::setTeam(int32_t team) {
    // Compared before the store, so setting the same team again keeps the chosen spawn group.
    if (team != m_team) m_spawnGroup = 0;
    m_team = team;
}

void VDPlayer::setFreeCamera(IObject* object) {
    if (IPlayerControlObject* control = orn2::world::findControlObjectAbove(object)) control->enter(this, false);
    // Stored even when no control object was found and nothing was entered.
    m_freeCamera = object;
}

void VDPlayer::setJoined(bool joined) {
    m_joined = joined;
    // Leaving keeps the time of the last join.
    if (joined) m_joinedTime = orn2::io::getSystemTime();
}

// A step longer than the rest stops at 0: 0.05 left minus 0.1 gives 0, not a negative time.
void VDPlayer::tickCountdown(float dt) { m_hitIndicationTime = std::max(0.0f, m_hitIndicationTime - dt); }

// Clears the round's half of each tally pair. The totals, the place counts and the player's team,
// kit and seat are not touched.
void VDPlayer::resetRoundStatistics() {
    m_roundStats = {};
    m_roundVehiclesDestroyed.clear();
    m_roundBulletsFired.clear();
    m_roundBulletsGivingDamage.clear();
    // The two times return to the values they are declared with, so they read as long past instead
    // of as time zero.
    m_lastKitPickupTime = -99999.0;
    m_lastVehicleUseTime = -99999.0f;
    m_outOfAreaTime = 0.0f;
    m_areaValues[0] = 0;
}

// Each event is counted twice, for the round and for good, because resetRoundStatistics empties
// just the round tally.
void VDPlayer::countVehicleDestroyed(uint32_t templateId) {
    countIn(m_roundVehiclesDestroyed, templateId);
    countIn(m_totalVehiclesDestroyed, templateId);
}

void VDPlayer::countBulletFired(uint32_t templateId) {
    countIn(m_roundBulletsFired, templateId);
    countIn(m_totalBulletsFired, templateId);
}

void VDPlayer::countBulletGivingDamage(uint32_t templateId) {
    countIn(m_roundBulletsGivingDamage, templateId);
    countIn(m_totalBulletsGivingDamage, templateId);
}

void VDPlayer::setVehicleHp(float hitPoints) {
    if (orn2::world::IArmor* armor = armorOf(m_vehicle)) armor->setHitPoints(hitPoints);
}

float VDPlayer::getVehicleHp() {
    orn2::world::IArmor* armor = armorOf(m_vehicle);
    // A negative result keeps a missing armour apart from an armour at 0 hit points.
    return armor ? armor->getHitPoints() : -1.0f;
}

void VDPlayer::debugStats() {
    // The tallies are looked up and nothing is shown: this server has no screen for them.
    if (!orn2::world::objectTemplateManager) return;
    for (const TemplateTally* tally : {&m_roundVehiclesDestroyed, &m_roundBulletsFired, &m_roundBulletsGivingDamage})
        for (const auto& entry : *tally) orn2::world::objectTemplateManager->getTemplateById(entry.first);
}

bool VDPlayer::saveAsScript(orn2::io::IStream* out) {
    if (!out) return false;
    const std::string className = orn2::world::playerManager
                                      ? orn2::world::playerManager->getPlayerClassName(getClassId())
                                      : std::string("UnknownPlayerClass");
    std::string text = "VDPlayer.create " + className + " " + orn2::world::playerNameAsArgument(m_name) + "\n";
    // These lines depend on the bits given to setFlags. The values set by setAi and setNetwork are
    // separate members and are not consulted.
    if (hasFlags(orn2::world::playerFlagAi)) text += "VDPlayer.isAi 1\n";
    if (hasFlags(orn2::world::playerFlagNetwork)) text += "VDPlayer.isNetwork 1\n";
    const auto length = static_cast<uint32_t>(text.size());
    // The whole script goes out in one write, and a short write counts as failure.
    return out->write(text.data(), length) == length;
}

// Leaves the time stamp and team alone; each caller fills those itself.
void VDPlayer::fillRecord(VDPlayerRecord& record) const {
    record.deaths = m_roundStats[orn2::world::SCDeaths];
    record.kills = m_roundStats[orn2::world::SCKills];
    record.captures = m_roundStats[orn2::world::SCCaptures];
    record.defences = m_roundStats[orn2::world::SCDefences];
    record.objectives = m_roundStats[orn2::world::SCObjectives];
    record.objectiveTKs = m_roundStats[orn2::world::SCObjectiveTKs];
    record.attacks = m_roundStats[orn2::world::SCAttacks];
    record.tks = m_roundStats[orn2::world::SCTKs];
    record.score = m_roundStats[orn2::world::SCScore];
    record.firstPlaces = m_placeCounts[0];
    record.secondPlaces = m_placeCounts[1];
    record.thirdPlaces = m_placeCounts[2];
    // Without a camera both view fields are recorded as 0.
    record.viewMode = m_camera ? m_camera->getViewMode() : 0;
    record.cameraByte = m_camera ? m_camera->getUseHudOffset() : false;
    // A group outside 0 to 127 becomes 0 instead of the nearest end. Group 200 is recorded as 0,
    // and takeSnapshot, comparing the member's 200 with that 0, marks it each time.
    record.spawnGroup = m_spawnGroup < 0 || m_spawnGroup > 127 ? 0 : m_spawnGroup;
    record.flagCarrier = m_flagCarrier;
    record.firstByte = m_fireHeld;
    record.secondByte = m_altFireHeld;
    record.thirdByte = m_firstMark.on;
    // The idle value -1 is recorded as 0. A running 4.6 seconds becomes 5, and 0.3 becomes 0.
    record.respawnSeconds = m_respawnCountdown > 0.0f ? roundedSeconds(m_respawnCountdown) : 0;
    // The low 16 bits are taken first and the clamp below then caps them at 1023: 70000 leaves
    // 4464, which is recorded as 1023.
    record.value16 = m_replicatedValue & 0xFFFF;
    record.outOfAreaSeconds = roundedSeconds(m_outOfAreaTime) & 0xFF;
    record.kit = m_kit & 0xFF;
    // A value past its wire range would fail the whole write, and the player's state would stop replicating.
    for (const StateField& field : c_stateFields)
        record.*field.value = std::clamp(record.*field.value, field.low, field.high);
}

// Overwrites the newest record in place without advancing the ring. The team is not in the wire
// table and is set only here; snapshots carry it on from record to record.
bool VDPlayer::initNetworkState() {
    VDPlayerRecord& record = m_ring[m_newest];
    fillRecord(record);
    record.team = m_team;
    return true;
}

void VDPlayer::takeSnapshot(uint32_t& mask) {
    // Bound before the ring index advances, because afterwards m_newest no longer names the record
    // to compare with.
    const VDPlayerRecord& previous = m_ring[m_newest];
    VDPlayerRecord& entry = m_ring[advanceSnapshotIndex()];
    entry.timeStamp = previous.timeStamp;
    entry.team = previous.team;
    fillRecord(entry);
    // Compared before its range test: a group the wire cannot carry is announced on every snapshot.
    if (m_spawnGroup != previous.spawnGroup) mask |= VPSpawnGroup;
    // Bits are only added, so those the caller brought in survive. Clamped values are compared:
    // kills going from 300 to 301 are 255 in both records and set no bit.
    for (const StateField& field : c_stateFields)
        if (field.compared && entry.*field.value != previous.*field.value) mask |= field.bit;
}

bool VDPlayer::writeState(orn2::io::BitStream& stream, uint32_t mask) {
    // The stream may already hold other data, so the traffic count is the distance from this
    // position.
    const uint32_t start = stream.getBitPosition();
    const VDPlayerRecord& record = m_ring[m_newest];
    // The mask goes first because it alone tells the reader which fields follow. With 0x18 the
    // stream holds the mask, deaths, kills and the joined flag.
    stream.writeBits(mask & c_maskLimit, c_maskBits);
    for (const StateField& field : c_stateFields) {
        if (!(mask & field.bit)) continue;
        const int32_t value = record.*field.value;
        switch (field.coding) {
            case Coding::Ranged:
                stream.writeRanged(static_cast<uint32_t>(value), static_cast<uint32_t>(field.low),
                                   static_cast<uint32_t>(field.high));
                break;
            case Coding::Bool: stream.writeBool(value != 0); break;
            case Coding::Signed16: stream.writeSignedInt(value, 16); break;
        }
    }
    // Sent with every state and without a mask bit, so a change of it marks nothing and travels
    // with the next state written.
    stream.writeBool(m_joined);
    // The error is cleared so that it does not stick to the stream for later writers; the caller
    // learns of it from the false result.
    if (stream.m_errorFlag) {
        stream.m_errorFlag = false;
        stream.m_errorCode = orn2::io::BitStream::ErrorNone;
        return false;
    }
    s_replicatedBits += stream.getBitPosition() - start;
    return true;
}

void VDPlayer::readState(orn2::io::BitStream& stream, float timeStamp, bool reset) {
    // A reset left pending counts the same as one asked for by the caller.
    if (takeResetPending()) reset = true;
    uint32_t previous = 0;
    VDPlayerRecord& entry = m_ring[advanceReadIndex(reset, previous)];
    // Fields absent from the mask keep their last received value by starting from a copy of the
    // previous record.
    if (!reset) entry = m_ring[previous];
    entry.timeStamp = timeStamp;
    const uint32_t start = stream.getBitPosition();
    const uint32_t mask = stream.readBits(c_maskBits);
    for (const StateField& field : c_stateFields) {
        if (!(mask & field.bit)) continue;
        int32_t& value = entry.*field.value;
        switch (field.coding) {
            case Coding::Ranged:
                value = static_cast<int32_t>(
                    stream.readRanged(static_cast<uint32_t>(field.low), static_cast<uint32_t>(field.high)));
                break;
            case Coding::Bool: value = stream.readBool() ? 1 : 0; break;
            case Coding::Signed16: value = stream.readSignedInt(16); break;
        }
    }
    // Held in a local until the error check has passed, so a damaged stream cannot change
    // m_joined.
    const bool joined = stream.readBool();
    s_receivedBits += stream.getBitPosition() - start;
    if (stream.m_errorFlag) {
        // A peer's bad record is dropped; it must not end the process.
        VD_LOG(orn2::c_DTWarning) << "read error";
        stream.m_errorFlag = false;
        stream.m_errorCode = orn2::io::BitStream::ErrorNone;
        // Nothing has been applied to the player's members at this point, so they keep their
        // values from the last good record.
        return;
    }
    m_joined = joined;
    applyRecord(entry, mask);
}

// Only fields marked in the mask are copied. The others may hold older values and must not
// overwrite the members.
void VDPlayer::applyRecord(const VDPlayerRecord& record, uint32_t mask) {
    if (mask & VPSpawnGroup) m_spawnGroup = record.spawnGroup;
    if (mask & VPFlagCarrier) m_flagCarrier = record.flagCarrier != 0;
    if (mask & VPFirstByte) m_fireHeld = record.firstByte != 0;
    if (mask & VPSecondByte) m_altFireHeld = record.secondByte != 0;
    // Pairs each mask bit with its slot in the round statistics. The total statistics are not
    // replicated and stay as they are.
    const struct {
        uint32_t bit;
        ScoreCounter counter;
        int32_t value;
    } counters[] = {
        {VPDeaths, orn2::world::SCDeaths, record.deaths},
        {VPKills, orn2::world::SCKills, record.kills},
        {VPCaptures, orn2::world::SCCaptures, record.captures},
        {VPDefences, orn2::world::SCDefences, record.defences},
        {VPObjectives, orn2::world::SCObjectives, record.objectives},
        {VPObjectiveTKs, orn2::world::SCObjectiveTKs, record.objectiveTKs},
        {VPAttacks, orn2::world::SCAttacks, record.attacks},
        {VPTKs, orn2::world::SCTKs, record.tks},
        {VPScore, orn2::world::SCScore, record.score},
    };
    for (const auto& counter : counters)
        if (mask & counter.bit) m_roundStats[counter.counter] = counter.value;
    if (mask & VPValue16) m_replicatedValue = record.value16;
    // Only whole seconds arrive, so a countdown sent at 4.6 resumes here at 5.0, and a sender's
    // idle -1 arrives as 0.
    if (mask & VPRespawn) m_respawnCountdown = static_cast<float>(record.respawnSeconds);
    // Without a camera the received view mode is not applied. The camera byte needs no bit of its
    // own because it comes under the same one.
    if ((mask & VPViewMode) && m_camera) m_camera->setViewMode(record.viewMode, 0, record.cameraByte != 0);
    if (mask & VPOutOfArea) m_outOfAreaTime = static_cast<float>(record.outOfAreaSeconds);
    if (mask & VPFirstPlaces) m_placeCounts[0] = record.firstPlaces;
    if (mask & VPSecondPlaces) m_placeCounts[1] = record.secondPlaces;
    if (mask & VPThirdPlaces) m_placeCounts[2] = record.thirdPlaces;
    if (mask & VPKit) m_kit = record.kit;
}

// The cast is checked at run time, so a player of another class gives null instead of a wrong
// pointer.
VDPlayer* toVDPlayer(orn2::world::IPlayer* player) { return dynamic_cast<VDPlayer*>(player); }

// This IPlayer is the one of kesk::vd, a separate base of VDPlayer, so it needs its own overload.
VDPlayer* toVDPlayer(IPlayer* player) { return dynamic_cast<VDPlayer*>(player); }

// An id the manager answers with null passes through the cast as null, so callers have one test
// for both cases.
VDPlayer* findVDPlayer(int32_t id) {
    return orn2::world::playerManager ? toVDPlayer(orn2::world::playerManager->getPlayer(id)) : nullptr;
}

orn2::world::IPlayer* findLocalPlayer() {
    return orn2::world::playerManager ? orn2::world::playerManager->getLocalPlayer() : nullptr;
}

}  // namespace kesk::vd
