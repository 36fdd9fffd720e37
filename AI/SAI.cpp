/*
 * Runs one side's strategic cycle in slices: each update advances the unit timers, then runs
 * phases until the budget is spent, a phase has to wait or the cycle ends. The phase due next is
 * kept in m_phase, so a later call goes on from there. runPhase handles the phases up to the
 * object pass, and runStep takes the rest from a table that names each step and its successor. The
 * strategy list and the force estimates live beside this state, and a reset clears the scores and
 * estimates but leaves the units and the strategy in force alone.
 */
#include "AI/SAI.h"

#include <algorithm>
#include <new>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/IAISettings.h"
#include "AI/IAITimer.h"
#include "AI/SAIMap.h"
#include "AI/Strategy.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

namespace saicore {
namespace {

// Without a timer every reading is 0, so no time seems to pass and a positive budget is never
// spent.
double wallClock() { return aiTimer ? aiTimer->getWallClock() : 0.0; }
float gameTime() { return aiTimer ? aiTimer->getTime() : 0.0f; }
float frameTime() { return aiTimer ? aiTimer->getFrameTime() : 0.0f; }

void crumb(const char* text) { writeBreadcrumb(text, 0); }

// The strategic AI's picture of the forces: whatever the last cycle left is dropped on a restart.
template <size_t N>
void zero(float (&values)[N]) {
    std::fill(values, values + N, 0.0f);
}

// An index into the map's friendly statistics, not a count: the entry there tells runStep whether
// the side owns an area.
constexpr int32_t c_numberOfFriendlyAreas = 23;

}  // namespace
}  // namespace saicore

using namespace saicore;

// A side outside 0 to 31 gets an empty friendly mask, since a shift by such a number is undefined.
// The hostile mask is bit 2 for side 1 and bit 1 for any other side.
SAI::SAI(int32_t side, int32_t, int32_t, float minX, float minZ, float maxX, float maxZ)
    : m_side(side),
      m_friendlySideMask(side >= 0 && side < 32 ? 1u << side : 0u),
      m_hostileSideMask(side == 1 ? 4u : 2u) {
    m_map.reset(new (std::nothrow) SAIMap(side, 1, 1, minX, minZ, maxX, maxZ, nullptr));
    if (!m_map) VD_LOG_FATAL << "AI::Allocation failed";
    // Sized once the bot capacity is known; before it no unit is ever registered.
    const int32_t capacity = aiSettings ? aiSettings->getMaxNBots() : 0;
    m_units.resize(capacity > 0 ? static_cast<size_t>(capacity) : 0);
}

SAI::~SAI() = default;

std::unique_ptr<SAI> createSAI(int32_t side, int32_t xDimension, int32_t yDimension, float minX, float minZ,
                               float maxX, float maxZ) {
    std::unique_ptr<SAI> made(new (std::nothrow) SAI(side, xDimension, yDimension, minX, minZ, maxX, maxZ));
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

// The entry holds a bare pointer that the defaulted destructor does not delete, so the strategy
// must outlive its use here. Adding puts the first entry in force by index alone, without the work
// selectStrategy does.
void SAI::addStrategy(Strategy* strategy) {
    SAIStrategyEntry entry;
    entry.strategy = strategy;
    m_strategies.push_back(entry);
    m_currentStrategy = 0;
}

// Null while the list is empty; the distribution then uses its default aggression and plans no
// defences or attacks.
Strategy* SAI::getCurrentStrategy() const {
    return m_currentStrategy < m_strategies.size() ? m_strategies[m_currentStrategy].strategy : nullptr;
}

// The vector only carries a pair: the previous score first, the current one second.
orn2::Vec2 SAI::getStrategyHeat(uint32_t index) const {
    if (index >= m_strategies.size()) return orn2::Vec2();
    return orn2::Vec2(m_strategies[index].previousScore, m_strategies[index].score);
}

std::string SAI::listStrategies() const {
    std::string text;
    // Entries without a strategy are left out but still use up their number, so a printed number
    // is also the index getStrategyHeat takes.
    for (size_t i = 0; i < m_strategies.size(); ++i)
        if (const Strategy* strategy = m_strategies[i].strategy)
            text += std::to_string(i) + " " + strategy->getName() + "\n";
    return text;
}

// Looks the group up instead of indexing the map, which would add an entry for each group asked
// about.
int32_t SAI::getPendingSpawns(int32_t spawnGroup) const {
    const auto found = m_pendingSpawns.find(spawnGroup);
    return found == m_pendingSpawns.end() ? 0 : found->second;
}

void SAI::selectBestCells() {
    if (!m_mapUpdateComplete) return;
    // Clearing the flag makes one finished map update good for one ranking; further calls do
    // nothing until the map completes again.
    m_mapUpdateComplete = false;
    findHighestCells(m_map->getTopTemperature(), c_bestCellCount, m_bestCells);
}

bool SAI::reset() {
    for (SAIStrategyEntry& entry : m_strategies) entry.previousScore = entry.score = 0.0f;
    zero(m_enemyStrength);
    zero(m_enemyClassCount);
    zero(m_ownStrength);
    zero(m_ownClassCount);
    m_mapUpdateComplete = false;
    // A time far in the past lets the next strategic step start without waiting: at game time 0
    // with an interval of 10, 1000 seconds seem to have passed.
    m_lastStrategicTime = c_startTime;
    m_phase = PStart;
    m_attackStrength = 0;
    m_defenceStrength = 0;
    m_distributionChanged = true;
    return true;
}

bool SAI::spent(double start, double budget) const { return wallClock() - start > budget; }

void SAI::update(float timeSlice) {
    // A call that waits for the strategic interval checks no budget, so it need not read the wall clock.
    const bool waiting = m_phase == PStrategic && !intervalPassed();
    const double start = waiting ? 0.0 : wallClock();
    // A slice of 0.010 seconds leaves 0.0095 for the phases; a phase is not interrupted by this
    // check, so a long one can overrun it.
    const double budget = c_budgetShare * double(timeSlice);
    crumb("SAIUpdate_4");
    const float step = frameTime();
    // Timers advance even on a call that only waits for the interval, so they follow game frames
    // and not strategic cycles.
    for (const auto& unit : m_units)
        if (unit) unit->timer += step;
    crumb("SAIUpdate_5");
    crumb("SAIUpdate_5_1");
    crumb("SAIUpdate_5_2");
    // True from runPhase means there is a further phase to run now. The end of a cycle answers
    // false, so one call cannot run through a second cycle.
    if (!waiting)
        while (runPhase(start, budget)) {
        }
    crumb("SAIUpdate_6");
}

bool SAI::intervalPassed() const {
    return gameTime() - m_lastStrategicTime > (aiSettings ? aiSettings->getSAIUpdateFrequency() : 0.0f);
}

// The next phase is stored before the budget is checked, so running out of time between phases
// loses nothing. A return of false with the phase unchanged makes the next call enter the same
// phase again.
bool SAI::runPhase(double start, double budget) {
    switch (m_phase) {
        case PStart:
            m_phase = PBegin;
            return true;
        case PBegin:
            m_phase = PUnits;
            break;
        case PUnits:
            updateUnits();
            m_phase = PMap;
            break;
        case PMap: {
            crumb("SAIMap::update Begin");
            // The map keeps its own clock against the whole budget, whatever the steps before it spent.
            m_mapUpdateComplete = updateMap(budget);
            crumb("SAIMap::update End");
            if (!m_mapUpdateComplete) return false;
            m_phase = PStrategic;
            break;
        }
        case PStrategic:
            if (!intervalPassed()) return false;
            // Taken as the step starts, so the interval runs from start to start, however many
            // calls the phases after it need.
            m_lastStrategicTime = gameTime();
            updateUnitStates();
            m_phase = PObjects;
            break;
        case PObjects: {
            crumb("SAI::updateStrategicObjects Begin");
            // Nothing moves, goes or is made while this call assesses areas, so one snapshot of where the objects
            // stand serves them all; a pass resumed at a later call (a later frame) takes its own.
            const VDEnvironment::StillObjects still(vdEnvironment);
            bool through = false;
            while (!through && !(wallClock() > start + budget)) through = updateStrategicObjects();
            crumb("SAI::updateStrategicObjects End");
            if (!through) return false;
            m_phase = PStrategy;
            break;
        }
        default:
            return runStep(start, budget);
    }
    return !spent(start, budget);
}

bool SAI::runStep(double start, double budget) {
    // The phases that run one step between their breadcrumbs. The distribution's end goes to the defence when
    // the side owns an area (the map counts them), else to the no-area pass; the last steps end the cycle.
    struct Step {
        int32_t phase;
        void (SAI::*run)();
        const char* begin;
        const char* end;
        int32_t next;
    };
    // Stands for a successor chosen at run time; it differs from every Phase value.
    static constexpr int32_t c_byOwnedAreas = -1;
    static constexpr Step c_steps[] = {
        {PStrategy, &SAI::chooseStrategy, "SAI::chooseStrategy Begin", "SAI::chooseStrategy End", PTemperatures},
        {PTemperatures, &SAI::modifyStrategicObjectsTemperatures, "SAI::modifyStrategicObjectsTemperatures Begin",
         "SAI::modifyStrategicObjectsTemperatures End", PBotPositions},
        {PBotPositions, &SAI::updateBotPos, "SAI::updateBotPos Begin", "SAI::updateBotPos End", PDistribution},
        {PDistribution, &SAI::updateDistr, "SAI::updateDistr Begin", "SAI::updateDistr End", PResources},
        {PResources, &SAI::distributeResources, "SAI::distributeResources Begin", "SAI::distributeResources End",
         c_byOwnedAreas},
        {PDefence, &SAI::distributeDefence, "SAI::distributeDefence Begin", "SAI::distributeDefence End", PAttack},
        {PAttack, &SAI::distributeAttack, "SAI::distributeAttack Begin", "SAI::distributeAttack End", PArtillery},
        {PArtillery, &SAI::distributeArtillery, "SAI::distributeArtillery Begin", "SAI::distributeArtillery End",
         PStart},
        {PNoArea, &SAI::distributeWNA, "SAI::distributeWNA Begin", "SAI::distributeWNA End", PStart},
    };
    for (const Step& step : c_steps) {
        if (step.phase != m_phase) continue;
        crumb(step.begin);
        (this->*step.run)();
        crumb(step.end);
        // The last step of either branch ends the call even with budget left, so a new cycle
        // begins with the next update.
        if (step.next == PStart) {
            m_phase = PStart;
            return false;
        }
        // With a count of 0 the cycle goes through PNoArea to PStart; with 3 it goes through
        // PDefence, PAttack and PArtillery.
        m_phase = step.next != c_byOwnedAreas ? step.next
                  : m_map->getFriendlyStatistics()[c_numberOfFriendlyAreas] == 0.0f ? PNoArea
                                                                                     : PDefence;
        return !spent(start, budget);
    }
    // Reached only for a phase the table does not hold; the call ends and the phase stays as it
    // is.
    return false;
}

}  // namespace kesk::vd::ai
