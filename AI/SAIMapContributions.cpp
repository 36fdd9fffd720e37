// What one information adds to the strategic map's back buffer: temperatures at the nodes its types name, and for
// the side's own and enemy information the presence balance, strengths, unit counts and statistics of its cell.
#include <algorithm>

#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/ISAI.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/SAIMap.h"

namespace kesk::vd::ai {

namespace saimapcontributions {
namespace {

using SC = StrategyCondition;

// Temperature factor for neutral information, and for own or enemy information whose unit is
// missing or has its vehicle untaken: a basic temperature of 40 then enters as 30. Strength sums
// and statistics are not scaled by it.
constexpr float c_unmannedFactor = 0.75f;
constexpr int32_t c_informationTypeBits = 30;
constexpr int32_t c_contributedStrengths = static_cast<int32_t>(c_combatStrengthTypeCount);
constexpr float c_strategicCategories = static_cast<float>(c_strategicStrengthCount);
constexpr int32_t c_heavyArmourClass = CSTHeavyArmour;
constexpr int32_t c_navalArmourClass = CSTNavalArmour;

// The counts reach nextStatus later in the same update, where a unit present on one side bars the
// cell from passing to the other. A null array is skipped.
void countUnit(uint8_t* counts, size_t cell) {
    // Only zero or not is read: saturate, so that 256 units never read as none.
    if (counts && counts[cell] < UINT8_MAX) ++counts[cell];
}

}  // namespace
}  // namespace saimapcontributions

using namespace saimapcontributions;

// Runs for each resolved handle and its parts, after the early phases have reset buffer b.
// Everything here adds to or multiplies what is there, so passing the same information twice in
// one update books it twice.
void SAIMap::addInformation(Information& information, const ISAI& sai, int32_t b) {
    b &= 1;
    int32_t column = 0, row = 0;
    // Off the map nothing is booked, and the information keeps the temperature it had.
    if (!worldToCell(column, row, information.getPosition())) return;
    const size_t cell = static_cast<size_t>(row) * size_t(m_xDimension) + size_t(column);

    const int32_t side = information.getSide();
    // Friendly is tested first, so a side counts as hostile just when it is not friendly; whatever
    // is neither is neutral.
    const bool own = sai.isFriendlySide(side);
    const bool enemy = !own && sai.isHostileSide(side);
    const bool neutral = !own && !enemy;
    // A neutral information warms the side that holds its cell, for the temperatures only.
    const bool bookedOwn = neutral ? m_status[m_current].data[cell] == StatusMap::Owned : own;

    IPIUnit* unit = information.getUnit();
    IPIPhysical* physical = information.getPhysical();
    IPIMobile* mobile = information.getMobile();
    const float factor = !neutral && unit && unit->getSource().isVehicleTaken() ? 1.0f : c_unmannedFactor;
    float s[c_combatStrengthTypeCount] = {};
    float sum = 0.0f;
    if (unit)
        for (int32_t k = 0; k < c_contributedStrengths; ++k) {
            // Negative and NaN strengths both fail the comparison and become 0, so one bad
            // category cannot lower or spoil the sum.
            const float value = unit->getCombatStrength(k);
            s[k] = value > 0.0f ? value : 0.0f;
            sum += s[k];
        }

    Temperature& temperature = m_temperatures[b][cell];
    // Kept so that the information's own share of the top node can be taken as a difference at the
    // end.
    const float before = temperature.temperature[TTNTop];
    // For neutral information this points at the hostile table, so every write to it below must
    // stay behind a check of neutral.
    float* table = own ? m_friendlyStatistics[b] : m_hostileStatistics[b];
    const float sign = own ? 1.0f : -1.0f;
    if (!neutral) {
        if (unit) countUnit(own ? m_updateState.friendlyCounts.get() : m_updateState.hostileCounts.get(), cell);
        (own ? m_friendlyStrength[b] : m_hostileStrength[b]).data[cell] += sum;
        // Security is a product of certainties, taken with or without a unit: two informations at
        // 0.8 and 0.5 scale it by 0.4.
        table[SC::CTSecurity] *= information.getCertainty();
        if (unit) {
            const float attack = unit->getStrategicStrength(0), defence = unit->getStrategicStrength(1);
            table[SC::CTAverageStrategicStrength] += (attack + defence) / c_strategicCategories;
            table[SC::CTAttackStrategicStrength] += attack;
            table[SC::CTDefenceStrategicStrength] += defence;
        }
    }

    const uint32_t types = information.getTypes();
    // Taken ahead of the loop because the airfield and transport cases depend on this other bit.
    const bool naval = (types >> ITNaval) & 1u;
    // Each set bit contributes on its own. An own information that is both air and ground adds 1 +
    // 2 = 3 to the balance, and its anti-air strength twice.
    for (int32_t bit = 0; bit < c_informationTypeBits; ++bit) {
        if (!((types >> bit) & 1u)) continue;
        const float c = information.getCertainty();
        const auto plain = [&](int32_t node) {
            temperature.addAtNode(*m_modifiers, node, factor * information.getBasicTemperature(), c);
        };
        // Hands over the whole strength array with the factor, where plain sends a single basic
        // temperature.
        const auto strength = [&](int32_t node) { temperature.addCombatStrength(*m_modifiers, node, s, factor, c); };
        // Of a node pair the one for the side the information is booked to, fixed or mobile.
        const auto byKind = [&](int32_t ownFixed, int32_t ownMobile, int32_t hostileFixed, int32_t hostileMobile) {
            return bookedOwn ? (mobile ? ownMobile : ownFixed) : (mobile ? hostileMobile : hostileFixed);
        };
        switch (bit) {
            case ITProduction: strength(TTNProduction); break;
            case ITAmmunition: plain(TTNSuppliesAmmunition); break;
            case ITRepair: plain(TTNSuppliesRepair); break;
            case ITAir:
                strength(byKind(TTNFriendAirFixed, TTNFriendAirMobile, TTNHostileAirFixed, TTNHostileAirMobile));
                // Leaves the switch, not the loop: a neutral information has warmed its node here,
                // and its remaining types are still handled.
                if (neutral) break;
                // Presence weighs 1 for air, 2 for ground and 4 for naval, positive for own and
                // negative for enemy. An own ship against one enemy ground unit leaves 4 - 2 = 2
                // in the cell before smoothing, which leans towards the side.
                m_presenceBalance[b].data[cell] += sign * 1.0f;
                table[SC::CTBomber] += s[CSTHeavyArmour];
                table[SC::CTAir] += sum;
                table[SC::CTAntiAir] += s[CSTAir];
                table[SC::CTAntiTank] += s[CSTHeavyArmour];
                break;
            case ITGround:
                strength(byKind(TTNFriendGroundFixed, TTNFriendGroundMobile, TTNHostileGroundFixed,
                                TTNHostileGroundMobile));
                if (neutral) break;
                table[SC::CTAntiAir] += s[CSTAir];
                table[SC::CTAntiTank] += s[CSTHeavyArmour];
                m_presenceBalance[b].data[cell] += sign * 2.0f;
                // Without a physical plug-in there is no class to count it by.
                if (physical && physical->getPhysicalClass() == c_heavyArmourClass)
                    table[SC::CTHeavyAttack] += s[CSTHeavyArmour];
                // Fast attack goes by the template's top speed, not the current one, so a standing
                // vehicle still counts.
                if (mobile && mobile->getSource().getTemplate().m_maxSpeed >= m_thresholdSpeed)
                    table[SC::CTFastAttack] += sum;
                break;
            case ITNaval:
                strength(byKind(TTNFriendNavalFixed, TTNFriendNavalMobile, TTNHostileNavalFixed,
                                TTNHostileNavalMobile));
                if (neutral) break;
                if (physical && physical->getPhysicalClass() == c_navalArmourClass)
                    table[SC::CTBattleShip] += s[CSTNavalArmour];
                table[SC::CTNaval] += sum;
                table[SC::CTAntiAir] += s[CSTAir];
                m_presenceBalance[b].data[cell] += sign * 4.0f;
                break;
            case ITControlpoint: strength(TTNControlPoint); break;
            case ITRadar: plain(TTNRadar); break;
            case ITAirfield:
                // Counts heads rather than strength: a mobile airfield that also has the naval
                // type is one carrier.
                if (!neutral && mobile && naval) table[SC::CTCarrier] += 1.0f;
                plain(TTNAirfield);
                break;
            case ITTransportation:
                if (!neutral && mobile && naval) table[SC::CTLCVP] += 1.0f;
                break;
            case ITArtillery:
                // Artillery has one node for each side, with no split into fixed and mobile.
                strength(bookedOwn ? TTNFriendArtillery : TTNHostileArtillery);
                if (!neutral) table[SC::CTArtillery] += sum;
                break;
            case ITEditors: plain(TTNEditors); break;
            case ITSoldier:
                // Soldiers add to the statistics alone; this type warms no node.
                if (!neutral) table[SC::CTInfantery] += sum;
                break;
            case ITTargetTemperature: plain(bookedOwn ? TTNFriendly : TTNHostile); break;
            default: break;
        }
    }
    // The information is given what it added to the top node itself, which depends on what the
    // cell already held when its turn came.
    information.setTemperature(temperature.temperature[TTNTop] - before);
}

}  // namespace kesk::vd::ai
