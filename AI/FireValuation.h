#pragma once
// What the fire behaviours (the rifle and cannon ones of the ground, the unarmed wish and the air fire) value their
// candidates with alike: the time-stamp cells of the targets, the radio's say, the danger a target has put the bot in, the
// orders that weigh a target, the bot's weapons and their scores, the engagement of a target by its motion, the
// strategic area the bot is sent to, and the walk over a unit and its parts.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class AIObject;
class AIStrategicArea;
class Bot;
class IPIArmament;
class IPIMobile;
class IPIUnit;
class Information;
class Weapon;
class WeaponTemplate;

// What the factories of the fire behaviours warn of when a key names a plan builder of another family.
inline constexpr char c_fireWithoutGenerator[] = "A fire behaviour needs a fire plan generator: built without one";

// A target chosen before stays until another is worth this many times as much.
inline constexpr float c_fireKeepFactor = 1.2f;
// A unit whose strength against the bot does not pass the bot's threshold is worth this share.
inline constexpr float c_fireThreatFactor = 0.33f;

// The AI time cells of the targets, one per handle: a cell is made holding -10000.0, and the cells of handles
// that no longer resolve go at most once a minute of AI time.
class FireStamps {
public:
    static constexpr float c_freshStamp = -10000.0f;
    static constexpr float c_purgeInterval = 60.0f;

    // The handle's cell, made when it has none; it stays where it is until purged.
    float* findOrCreateValue(uint32_t handle);
    // Purges when more than a minute has passed since the last purge.
    void purgeIfDue(float now);
    size_t size() const { return m_cells.size(); }
    float getLastPurgeTime() const { return m_lastPurge; }

private:
    // A map's values stay where they are until erased, so a cell's address is handed out as it is.
    std::map<uint32_t, float> m_cells;
    float m_lastPurge = 0.0f;
};

// The AI time; 0 without a timer.
float fireNow();
// Null for a handle that does not resolve or without a handle table.
Information* resolveFireHandle(uint32_t handle);
// (1 + fire) × (1 + cover me) × (1 − hold fire), each the bot row's level of the message; 1 without a radio.
float fireRadioFactor(uint32_t row);
// 1.5 for a danger the target has just put the bot in, down to 1.0 from 30 s on; 1.0 without one.
float fireDangerFactor(Bot& bot, uint32_t handle, float now);
// The unit's battle strength against a combat-strength type; 0 for a type out of range.
int32_t battleStrength(const IPIUnit& unit, int32_t type);
// The category weight of a type (the settings', or the defaults without settings); 0 for a type out of range.
float categoryWeight(int32_t type);
// The "maxSpeed" of the mobile template; 0 for no mobile knowledge.
float templateMaxSpeed(const IPIMobile* mobile);
// A target at all: it resolves, is of another side, has physical knowledge, is neither of low priority,
// vegetation nor without temperature, and lives. Null otherwise.
Information* fireCandidate(uint32_t handle, int32_t side);

// The first eight weapons of an armament, with their rounds (-1 counts as 65536) and their reach (the largest
// "maxRange" among them, whether they score or not).
class FireWeapons {
public:
    static constexpr uint32_t c_slots = 8;

    explicit FireWeapons(const IPIArmament& armament);
    explicit FireWeapons(const std::vector<Weapon*>& weapons);
    float getReach() const { return m_reach; }
    const WeaponTemplate* getTemplate(int32_t slot) const;
    // The best slot's score against the type, the first of equal ones, with the shots `fired` and `hit` of each
    // slot (none: as if neither); a slot without rounds scores 0, as does one whose "minRange" exceeds
    // `nearest` (negative: no range test). 0, and slot -1, when none scores.
    float best(int32_t type, const float* fired, const float* hit, float nearest, int32_t& slot) const;

private:
    const WeaponTemplate* m_templates[c_slots] = {};
    float m_rounds[c_slots] = {};
    size_t m_count = 0;
    float m_reach = 0.0f;
};

// The ground rule of engagement by motion, with `dir` the unit direction from the bot to the target: 1 for a
// target that cannot move, 1 / (speed / 2 + 1) within reach; beyond it 0.25, and less for a target faster than the
// bot by more than 5 at top speed, the more it pulls away and sideways.
float groundEngagement(bool targetMoves, float dist, float reach, const orn2::Vec3& dir,
                       const orn2::Vec3& velocity, const orn2::Vec3& ownVelocity, float theirMaxSpeed,
                       float ownMaxSpeed);

// The engagement of a target by its motion for a bot that may face aircraft: a bot that does not fly gives an
// aircraft 0 beyond half its reach or faster than 15 without anti-aircraft armament, and 1 within 0.9 of its reach
// with it; the ground rule otherwise, with `mobile` the target's mobile knowledge (none: it cannot move).
float fireEngagement(bool ownAir, bool antiAircraft, bool targetAir, const IPIMobile* mobile, float dist,
                     float reach, const orn2::Vec3& dir, const orn2::Vec3& ownVelocity, float ownMaxSpeed);

// The strategic area the side's strategic AI assigned the bot to, when there is one.
class AssignedArea {
public:
    explicit AssignedArea(Bot& bot);
    bool exists() const { return m_area != nullptr; }
    // False without an area.
    bool contains(const orn2::Vec3& position) const;
    // 1.0 without an area or inside it, else 0.75.
    float factor(const orn2::Vec3& position) const;

private:
    const AIStrategicArea* m_area = nullptr;
};

// A unit and its parts in turn, as the side knows them: first the unit itself, then each part of its AI object.
// The ground fire ends the walk at the first part whose information does not resolve; the air fire passes over
// such a part and goes on to the next.
class UnitGroupWalk {
public:
    enum class Unresolved { Ends, Skipped };

    UnitGroupWalk(Information& unit, uint32_t handle, int32_t side, Unresolved unresolved = Unresolved::Ends);
    // The next member and its handle; false once the walk is over.
    bool next(Information*& member, uint32_t& handle);

private:
    Information* m_member;
    uint32_t m_handle;
    AIObject* m_object;
    AIObject* m_part = nullptr;
    int32_t m_walk = -1;
    int32_t m_side;
    Unresolved m_unresolved;
};

}  // namespace kesk::vd::ai
