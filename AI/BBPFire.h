#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "AI/BBPPattern.h"

namespace kesk::vd::ai {

class BAPIWFire;
class BotBehaviour;
class Information;
class Weapon;
class WeaponTemplate;
struct MemoryEntry;

// The base of the fire plan builders: what a fire behaviour hands over for one bot (the target's handle and the
// index, in the bot's armament's weapon list, of the weapon it rated best; -1 for none), two flags shared by all
// bots of the builder (each hand-over overwrites them), and the behaviour that owns the builder. A bot's cells are
// read only while its request is raised, so a bot never sees values it was not given. It builds no plan itself.
class BBPFire : public BBPPattern {
public:
    ~BBPFire() override;

    // Stores the choice for the bot and raises its request.
    virtual void setTarget(Bot* bot, uint32_t target, int32_t weaponIndex, bool firstFlag, bool secondFlag) = 0;
    // 2 ground gunner, 3 artillery driver, 4 aircraft, 5 soldier, 6 guided weapons; 0 for this base.
    virtual int32_t getFireType() const { return 0; }

    void setBehaviour(BotBehaviour* behaviour) { m_behaviour = behaviour; }
    BotBehaviour* getBehaviour() const { return m_behaviour; }
    // The handed-over target and weapon index of the bot; c_noHandle and -1 for a row beyond the cells.
    uint32_t getTarget(Bot* bot);
    int32_t getWeaponIndex(Bot* bot);
    bool getFirstFlag() const { return m_firstFlag; }
    bool getSecondFlag() const { return m_secondFlag; }

    // The fire builder a pattern key names ("BBPFire2d", "BBPFire2dDriver", "BBPFire3d", "BBPFireGuided",
    // "BBPFireInfantery"); null, with a warning, for any other key.
    static PlanGenerator* build(const std::string& generatorClass, uint8_t behaviourId);

protected:
    BBPFire(int32_t behaviourId, const char* builder);

    // The bot's target and weapon index, its request raised.
    void store(Bot* bot, uint32_t target, int32_t weaponIndex);
    // The bot's running plan when it is a fire plan of this builder's behaviour for the target in the mode; null
    // otherwise. A builder may compare more of the wrapper.
    BAPIWFire* runningFirePlan(Bot* bot, uint32_t target, int32_t mode);
    // Before a build: the bot's debugger, its current plan and its plan variables go.
    static void releaseForBuild(Bot* bot);
    // The weapon's line of fire at the target is open: at the point on it the bot's record remembers, or at its
    // position without a record, looking past the bot's own object and the target's.
    static bool hasOpenLine(Information& own, Information& target, const MemoryEntry* record, Weapon& weapon);
    // The drive that brings a mobile bot (Mobile and ControlInfo knowledge) within the weapon's reach of the target,
    // `dist` away: to 0.75 x dist or 0.95 of the reach, whichever is nearer, following the target when its ground is
    // passable; else to the first passable point from it towards the bot, arriving a tenth into the range band.
    BAPStatement* approachMove(Bot* bot, Information& own, Information& target, const WeaponTemplate& ranges,
                               float dist);
    void storeFlags(bool firstFlag, bool secondFlag) {
        m_firstFlag = firstFlag;
        m_secondFlag = secondFlag;
    }

private:
    std::unique_ptr<uint32_t[]> m_targets;
    std::unique_ptr<int32_t[]> m_weaponIndexes;
    bool m_firstFlag = false;
    bool m_secondFlag = false;
    BotBehaviour* m_behaviour = nullptr;
};

}  // namespace kesk::vd::ai
