// The strategic map's update: 25 phases over as many calls as the budget needs, each loop able to stop between
// two rows or two information handles and to go on there at the next call.
#include <cmath>
#include <new>

#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/IAIEnvironment.h"
#include "AI/IAIInformationGrid.h"
#include "AI/IAITimer.h"
#include "AI/ISAI.h"
#include "AI/Information.h"
#include "AI/SAIMap.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

namespace saimapupdate {
namespace {

constexpr int32_t c_lastPhase = 24;
constexpr float c_securityCertainty = 0.1f;
constexpr float c_statusBand = 0.001f;

// What the side's own grids give up in the collection: knowledge grown too uncertain to keep.
class SecurityPredicate final : public IAIInformationGridPredicate {
public:
    bool accept(Information& information) override { return information.getCertainty() < c_securityCertainty; }
};

// A negative, NaN or too large budget is held to what a 64-bit count of milliseconds can take. A budget under one
// millisecond (the AI's share of a frame on the default quotients) is one: truncated to none, it would let no
// call do anything, and the map would never finish.
uint64_t budgetMs(float budget) {
    const double ms = double(budget) * 1000.0;
    if (!(ms > 0.0)) return 0;
    if (ms < 1.0) return 1;
    if (ms >= 1.8e19) return UINT64_MAX / 2;
    return static_cast<uint64_t>(ms);
}

bool expired(uint64_t deadlineMs) { return aiWallClockMs() >= deadlineMs; }


std::unique_ptr<uint8_t[]> zeroCounts(int32_t cells) {
    std::unique_ptr<uint8_t[]> counts(new (std::nothrow) uint8_t[static_cast<size_t>(cells)]());
    if (!counts) VD_LOG_FATAL << "AI::Allocation failed";
    return counts;
}

}  // namespace
}  // namespace saimapupdate

using namespace saimapupdate;

uint64_t aiWallClockMs() {
    if (!aiTimer) return wallClockMs();
    const double seconds = aiTimer->getWallClock();
    return seconds > 0.0 ? static_cast<uint64_t>(seconds * 1000.0) : 0;
}

bool SAIMap::nextStatus(int32_t previous, float v, bool own, bool enemy, int32_t& next) {
    const bool anyone = own || enemy;
    switch (previous) {
        case StatusMap::Owned:
            if (!anyone) next = v < c_statusBand ? StatusMap::Neutral : StatusMap::Owned;
            else next = v < 0.0f && !own ? StatusMap::Hostile : StatusMap::Owned;
            return true;
        case StatusMap::Hostile:
            if (!anyone) next = v > -c_statusBand ? StatusMap::Neutral : StatusMap::Hostile;
            else next = v > 0.0f && !enemy ? StatusMap::Owned : StatusMap::Hostile;
            return true;
        case StatusMap::Neutral:
            next = v > 0.0f && !enemy ? StatusMap::Owned : v < 0.0f && !own ? StatusMap::Hostile : StatusMap::Neutral;
            return true;
        default:
            return false;
    }
}

template <typename Cell>
bool SAIMap::forRows(uint64_t deadlineMs, const Cell& cell) {
    for (int32_t r = m_updateState.cursor; r < m_yDimension; ++r) {
        if (expired(deadlineMs)) {
            m_updateState.cursor = r;
            return false;
        }
        for (int32_t c = 0; c < m_xDimension; ++c) cell(c, r, static_cast<size_t>(r) * size_t(m_xDimension) + c);
    }
    return true;
}

bool SAIMap::update(ISAI& sai, float budget) {
    SAIMapUpdateState& state = m_updateState;
    if (state.phase < 0 || state.phase > c_lastPhase) return false;
    const uint64_t deadline = aiWallClockMs() + budgetMs(budget);
    const int32_t b = m_current == 0 ? 1 : 0;
    for (;;) {
        if (state.phase == 0) {
            state.cursor = 0;
            state.phase = 1;
            continue;
        }
        if (state.phase == c_lastPhase) {
            state.friendlyCounts.reset();
            state.hostileCounts.reset();
            state.phase = 0;
            m_current = b;
            return true;
        }
        if (!runPhase(sai, b, deadline)) return false;
        ++state.phase;
        state.cursor = 0;
        if (expired(deadline)) return false;
    }
}

bool SAIMap::runPhase(ISAI& sai, int32_t b, uint64_t deadline) {
    SAIMapUpdateState& state = m_updateState;
    switch (state.phase) {
        case 1:
            if (!forRows(deadline, [&](int32_t c, int32_t r, size_t i) {
                    m_temperatures[b][i].reset();
                    m_presenceBalance[b].at(c, r) = 0.0f;
                }))
                return false;
            resetStatistics(m_friendlyStatistics[b], m_hostileStatistics[b]);
            return true;
        case 2:
            return forRows(deadline, [&](int32_t c, int32_t r, size_t) {
                m_friendlyStrength[b].at(c, r) = 0.0f;
                m_hostileStrength[b].at(c, r) = 0.0f;
            });
        case 3:
            // What every side knows is taken as it is; nothing of it is the side's to purge.
            for (const bool units : {true, false})
                if (IAIInformationGrid* grid = aiEnvironment ? aiEnvironment->getInformationGrid(0, units) : nullptr)
                    grid->collect(state.handles, nullptr, nullptr);
            return true;
        case 4: {
            SecurityPredicate security;
            for (const bool units : {true, false})
                if (IAIInformationGrid* grid = aiEnvironment ? aiEnvironment->getInformationGrid(m_side, units)
                                                             : nullptr)
                    grid->collect(state.handles, nullptr, &security);
            return true;
        }
        case 5:
            state.friendlyCounts = zeroCounts(m_xDimension * m_yDimension);
            return true;
        case 6:
            state.hostileCounts = zeroCounts(m_xDimension * m_yDimension);
            return true;
        case 7:
            return contribute(sai, b, deadline);
        case 8:
            return forRows(deadline, [&](int32_t c, int32_t r, size_t i) {
                m_topTemperature[b].at(c, r) = m_temperatures[b][i].temperature[TTNTop];
                m_staticTemperature[b].at(c, r) = m_temperatures[b][i].temperature[TTNStatic];
            });
        case 15:
            return forRows(deadline, [&](int32_t c, int32_t r, size_t i) {
                int32_t next = 0;
                if (nextStatus(m_status[m_current].at(c, r), m_presenceBalance[b].at(c, r),
                               state.friendlyCounts[i] != 0, state.hostileCounts[i] != 0, next))
                    m_status[b].at(c, r) = next;
            });
        case 16:
            return forRows(deadline, [&](int32_t c, int32_t r, size_t i) {
                m_certainty[b].at(c, r) = m_temperatures[b][i].multiplier[TTNTop];
            });
        case 23:
            sai.completeStatistics(m_friendlyStatistics[b], m_hostileStatistics[b]);
            return true;
        default:
            return smoothPhase(b, deadline);
    }
}

bool SAIMap::smoothPhase(int32_t b, uint64_t deadline) {
    // Phases 9 to 22 but 15 and 16, in pairs: the layer into the scratch grid (odd), then the scratch grid back.
    Layer* layer = nullptr;
    switch (m_updateState.phase) {
        case 9: case 10: layer = &m_topTemperature[b]; break;
        case 11: case 12: layer = &m_staticTemperature[b]; break;
        case 13: case 14: layer = &m_presenceBalance[b]; break;
        case 17: case 18: layer = &m_certainty[b]; break;
        case 19: case 20: layer = &m_friendlyStrength[b]; break;
        case 21: case 22: layer = &m_hostileStrength[b]; break;
        default: return true;
    }
    const bool intoScratch = m_updateState.phase % 2 == 1;
    return intoScratch ? smoothGrid(*layer, m_scratch, deadline, m_updateState.cursor, &aiWallClockMs)
                       : smoothGrid(m_scratch, *layer, deadline, m_updateState.cursor, &aiWallClockMs);
}

bool SAIMap::contribute(ISAI& sai, int32_t b, uint64_t deadline) {
    SAIMapUpdateState& state = m_updateState;
    for (size_t i = static_cast<size_t>(state.cursor); i < state.handles.size(); ++i) {
        if (expired(deadline)) {
            state.cursor = static_cast<int32_t>(i);
            return false;
        }
        Information* information = resolveInformation(state.handles[i]);
        if (!information || information->hasType(ITNoTemperature)) continue;
        // Only knowledge that is certainly gone is left out here; a part must be at all certain.
        if (information->getCertainty() == 0.0f) continue;
        addInformation(*information, sai, b);
        if (AIObject* object = information->getObject())
            object->forEachPartInformation(m_side, [&](Information& part) {
                if (!part.hasType(ITNoTemperature) && part.getCertainty() > 0.0f) addInformation(part, sai, b);
            });
    }
    state.handles.clear();
    return true;
}

}  // namespace kesk::vd::ai
