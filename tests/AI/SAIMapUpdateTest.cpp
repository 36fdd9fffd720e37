// The strategic map's update on a world of AI objects: what one information adds to its cell (own, enemy and
// neutral, manned or not, off the map, outside the table), the status table, and the update's phases on a wall
// clock the test moves: where a stopped call resumes, the security purge of the side's own grids, and a cycle cut
// into many calls against one made in a single call.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/IAIInformationGrid.h"
#include "AI/Information.h"
#include "AI/SAI.h"
#include "AI/SAIMap.h"
#include "AI/StrategyCondition.h"
#include "AI/VDEnvironment.h"
#include "support/AIWorld.h"
#include "support/StrategicWorld.h"

namespace saimapupdatetest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using testsupport::AIWorld;
using SC = StrategyCondition;

// Node modifiers that differ from node to node, so that a contribution entered at the wrong node shows in the
// sums; the strengths weighed apart by type.
TemperatureModifiers distinctModifiers() {
    // The node factors climb in steps of 0.01 from 1.01 for node 0, so the same temperature
    // entered at two different nodes gives two different results.
    TemperatureModifiers m;
    for (int32_t n = 0; n < c_temperatureNodeCount; ++n) m.node[n] = 1.0f + 0.01f * float(n + 1);
    // The factor depends on the type k alone (1.0, 1.1, 1.2 and so on) and is the same in each
    // row, so two strengths that swap types no longer give the same sum.
    for (int32_t n = 0; n < c_temperatureModifierRows; ++n)
        for (uint32_t k = 0; k < c_combatStrengthTypeCount; ++k) m.combatStrength[n][k] = 1.0f + 0.1f * float(k);
    return m;
}

// The kinds of object the cases need, each also as a vehicle a player sits in ("<kind>MannedAI").
class MapWorld : public testsupport::StrategicWorld {
public:
    // Arguments for a unit are its information types, strength type, six battle strengths, two
    // strategic strengths, top speed and basic temperature. The expected numbers in the tests are
    // worked out by hand from these, so a change here means changing the cases too. The tank's
    // speed of 15 equals the threshold the first test sets.
    MapWorld() {
        unitKind("tank", {ITGround}, CSTHeavyArmour, {1, 2, 6, 0, 0, 3}, {4, 2}, 15.0f, 8.0f);
        unitKind("carrier", {ITAirfield, ITNaval}, CSTNavalArmour, {0, 0, 1, 5, 0, 2}, {3, 5}, 9.0f, 20.0f);
        // The -3 is deliberate: the expected total for this kind is 0 + 2 + 0 + 0 + 0 + 1 = 3, not
        // 0.
        unitKind("rifleman", {ITSoldier, ITGround}, CSTInfantry, {-3, 2, 0, 0, 0, 1}, {1, 1}, 4.0f, 2.0f);
        unitKind("plane", {ITAir}, CSTAir, {0, 0, 2, 0, 0, 4}, {2, 0}, 60.0f, 6.0f);
        plainKind("depot", {ITAmmunition}, 10.0f);
        plainKind("beacon", {ITTargetTemperature}, 5.0f);
        plainKind("wall", {ITFixed, ITCover}, 7.0f);
        // Same information type as the beacon, but common knowledge. The purge test rests on that
        // difference between the two.
        plainKind("rock", {ITTargetTemperature}, 3.0f).m_commonKnowledge = true;
    }
    // Registers the kind twice, as itself and as its "MannedAI" twin, and fills both templates
    // with the same data, so that a case comparing them sees the crew as the difference.
    AITemplate& unitKind(const std::string& name, std::vector<InformationType> types, int32_t strengthType,
                         std::array<int32_t, 6> battle, std::array<int32_t, 2> strategic, float maxSpeed,
                         float basic) {
        AITemplate& t = w.kind(name, {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                      AIObjectPlugInType::Unit});
        w.aiTemplate(name + "MannedAI",
                     {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile, AIObjectPlugInType::Unit});
        // Filling both in one loop keeps the twins equal; a value set on t alone would make a
        // manned case differ for a reason other than its crew.
        for (AITemplate* each : {&t, w.templates.findTemplate(name + "MannedAI")}) {
            for (InformationType type : types) each->addType(type);
            each->m_basicTemp = basic;
            // The three downcasts in this loop rely on the Physical, Mobile and Unit plug-ins
            // requested for both templates above; those lists and these casts must change
            // together.
            static_cast<AITemplatePhysical&>(*each->getPlugIn(AIObjectPlugInType::Physical)).m_strType = strengthType;
            static_cast<AITemplateMobile&>(*each->getPlugIn(AIObjectPlugInType::Mobile)).m_maxSpeed = maxSpeed;
            auto& unit = static_cast<AITemplateUnit&>(*each->getPlugIn(AIObjectPlugInType::Unit));
            unit.m_battleStrength = battle;
            unit.m_strategicStrength = strategic;
        }
        return t;
    }
    // With the Physical plug-in alone the kind has no unit strengths, which is why the depot,
    // beacon and wall cases expect a balance, strengths and counts of 0.
    AITemplate& plainKind(const std::string& name, std::vector<InformationType> types, float basic) {
        AITemplate& t = w.kind(name, {AIObjectPlugInType::Physical});
        for (InformationType type : types) t.addType(type);
        t.m_basicTemp = basic;
        return t;
    }

};

using Entries = std::map<int32_t, float>;

// A table as reset, with the listed entries.
std::vector<float> tableWith(const Entries& entries) {
    std::vector<float> table(c_statisticsEntries, 0.0f);
    // These two entries start at 1 rather than 0, so an empty list of entries still describes a
    // table with two ones in it.
    table[SC::CTSecurity] = table[SC::CTUnitConstant] = 1.0f;
    // Listed entries go in after the defaults and may replace them: the half forgotten carrier
    // lists CTSecurity as 0.5 over the 1 set above.
    for (const auto& [entry, value] : entries) table[size_t(entry)] = value;
    return table;
}

// Copies the entries out, so that comparing two tables compares their values and not two
// addresses. The pointer must lead to at least c_statisticsEntries floats.
std::vector<float> tableOf(const float* table) { return std::vector<float>(table, table + c_statisticsEntries); }

// Checks the running sums and the running products apart, since a contribution can reach the right
// sum with a wrong certainty factor.
void expectSameTemperature(const Temperature& got, const Temperature& expected) {
    for (int32_t i = 0; i < c_temperatureSumCount; ++i) {
        EXPECT_FLOAT_EQ(got.temperature[i], expected.temperature[i]) << "sum " << i;
        EXPECT_FLOAT_EQ(got.multiplier[i], expected.multiplier[i]) << "product " << i;
    }
}

// One cycle in a single call, with all the time in the world.
void cycle(SAIMap& map, SAI& sai) { ASSERT_TRUE(map.update(sai, 1000.0f)); }

// Calls addInformation directly on the buffer under construction, outside the update's phases. The
// expected cell is built with the same Temperature functions the cases name, so what is tested is
// the choice of node, weight and certainty, not the arithmetic inside those functions.
TEST(SAIMapUpdateTest, OneInformationAddsToItsCellByItsSideTypesAndCrew) {
    const TemperatureModifiers modifiers = distinctModifiers();
    // The tank's battle strengths again, as floats; this array and the three below must follow the
    // constructor of MapWorld, except that the rifleman's -3 stands here as 0.
    const float s0[6] = {1, 2, 6, 0, 0, 3};
    const float carrierStrengths[6] = {0, 0, 1, 5, 0, 2};
    const float riflemanStrengths[6] = {0, 2, 0, 0, 0, 1};
    const float planeStrengths[6] = {0, 0, 2, 0, 0, 4};
    // A 4 x 4 map over 1024 units has cells 256 wide, and 100 / 256 lies below 1 on both axes, so
    // this point falls in cell (0, 0), index 0.
    const Vec3 at(100, 12, 100);
    struct Case {
        const char* name;
        bool ownedCell;  // a cycle with an own unit in the cell comes first
        std::function<Information&(MapWorld&)> make;
        std::function<void(Temperature&)> temperature;
        float balance, friendlyStrength, hostileStrength;
        int friendlyCount, hostileCount;
        Entries friendly, hostile;
    };
    // The statistics follow from the kind. The tank's strengths add up to 1 + 2 + 6 + 3 = 12, its
    // strategic pair 4 and 2 averages 3, and at exactly the threshold speed its 12 also enters
    // CTFastAttack, which the slower carrier and rifleman leave at 0. The temperature weight is
    // 0.75 for what nobody sits in and 1 for a manned vehicle. Balance is positive for the side's
    // own units and negative for the enemy's.
    const Case cases[] = {
        {"a neutral ammunition depot in an owned cell", true,
         [&](MapWorld& m) -> Information& { return m.known("depot", at, 0); },
         [&](Temperature& t) { t.addAtNode(modifiers, TTNSuppliesAmmunition, 0.75f * 10.0f, 1.0f); },
         0, 0, 0, 0, 0, {}, {}},
        {"a neutral target in a neutral cell warms the hostile node", false,
         [&](MapWorld& m) -> Information& { return m.known("beacon", at, 0); },
         [&](Temperature& t) { t.addAtNode(modifiers, TTNHostile, 0.75f * 5.0f, 1.0f); }, 0, 0, 0, 0, 0, {}, {}},
        {"an unmanned own tank at the threshold speed", false,
         [&](MapWorld& m) -> Information& { return m.known("tank", at, 1); },
         [&](Temperature& t) { t.addCombatStrength(modifiers, TTNFriendGroundMobile, s0, 0.75f, 1.0f); }, 2.0f,
         12.0f, 0, 1, 0,
         {{SC::CTAntiAir, 3}, {SC::CTAntiTank, 6}, {SC::CTHeavyAttack, 6}, {SC::CTFastAttack, 12},
          {SC::CTAverageStrategicStrength, 3}, {SC::CTAttackStrategicStrength, 4}, {SC::CTDefenceStrategicStrength, 2}},
         {}},
        {"a manned enemy tank counts in full against the side", false,
         [&](MapWorld& m) -> Information& { return m.vehicle("tankMannedAI", at, 2); },
         [&](Temperature& t) { t.addCombatStrength(modifiers, TTNHostileGroundMobile, s0, 1.0f, 1.0f); }, -2.0f, 0,
         12.0f, 0, 1, {},
         {{SC::CTAntiAir, 3}, {SC::CTAntiTank, 6}, {SC::CTHeavyAttack, 6}, {SC::CTFastAttack, 12},
          {SC::CTAverageStrategicStrength, 3}, {SC::CTAttackStrategicStrength, 4}, {SC::CTDefenceStrategicStrength, 2}}},
        {"a mobile naval airfield of the enemy, half forgotten", false,
         [&](MapWorld& m) -> Information& {
             Information& carrier = m.known("carrier", at, 2);
             m.clock.time = 5.0f;
             // Five seconds into a memory of ten the certainty is 0.5. That half shows in the
             // temperature and in CTSecurity, while the strength of 8 and the balance of -4 are
             // expected in full.
             carrier.remember(0.0f, 10.0f);
             return carrier;
         },
         [&](Temperature& t) {
             // One information of two types contributes twice: its strengths at the naval node,
             // then its basic temperature at the airfield node, 0.75 * 20 = 15, both with the
             // certainty of 0.5.
             t.addCombatStrength(modifiers, TTNHostileNavalMobile, carrierStrengths, 0.75f, 0.5f);
             t.addAtNode(modifiers, TTNAirfield, 0.75f * 20.0f, 0.5f);
         },
         -4.0f, 0, 8.0f, 0, 1, {},
         {{SC::CTSecurity, 0.5f}, {SC::CTCarrier, 1}, {SC::CTBattleShip, 5}, {SC::CTNaval, 8}, {SC::CTAntiAir, 2},
          {SC::CTAverageStrategicStrength, 4}, {SC::CTAttackStrategicStrength, 3},
          {SC::CTDefenceStrategicStrength, 5}}},
        {"a battle strength of -3 counts as none", false,
         [&](MapWorld& m) -> Information& { return m.known("rifleman", at, 1); },
         [&](Temperature& t) { t.addCombatStrength(modifiers, TTNFriendGroundMobile, riflemanStrengths, 0.75f, 1); },
         2.0f, 3.0f, 0, 1, 0,
         {{SC::CTInfantery, 3}, {SC::CTAntiAir, 1}, {SC::CTAverageStrategicStrength, 1},
          {SC::CTAttackStrategicStrength, 1}, {SC::CTDefenceStrategicStrength, 1}},
         {}},
        {"an own aircraft", false, [&](MapWorld& m) -> Information& { return m.vehicle("planeMannedAI", at, 1); },
         [&](Temperature& t) { t.addCombatStrength(modifiers, TTNFriendAirMobile, planeStrengths, 1.0f, 1.0f); },
         1.0f, 6.0f, 0, 1, 0,
         {{SC::CTBomber, 2}, {SC::CTAir, 6}, {SC::CTAntiAir, 4}, {SC::CTAntiTank, 2},
          {SC::CTAverageStrategicStrength, 1}, {SC::CTAttackStrategicStrength, 2}},
         {}},
        {"only types outside the table", false, [&](MapWorld& m) -> Information& { return m.known("wall", at, 1); },
         [&](Temperature&) {}, 0, 0, 0, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapWorld m;
        SAI sai(1, 1, 1, 0, 0, 1024, 1024);
        SAIMap map(1, 4, 4, 0.0f, 0.0f, 1024.0f, 1024.0f, &modifiers);
        map.setThresholdSpeed(15.0f);
        // The status a neutral object is judged by comes from an earlier cycle, so the cell has to
        // be won by a real one before the depot exists.
        if (c.ownedCell) {
            m.known("tank", at, 1);
            m.settle();
            cycle(map, sai);
            ASSERT_EQ(map.getStatus().at(0, 0), StatusMap::Owned);
        }
        // Made after the preparing cycle, so that this information has not been counted anywhere
        // before the direct call below.
        Information& information = c.make(m);
        // The buffer not in use, which a cycle fills before it becomes current. It has to be
        // worked out here, since the preparing cycle has switched the buffers: b is 1 in a fresh
        // map and 0 after one cycle.
        const int32_t b = 1 - map.getCurrent();
        SAIMapUpdateState& state = map.getUpdateState();
        // The update holds these counts for the length of a cycle, so a direct call has to supply
        // them: one per cell, 4 * 4 = 16, with the trailing () setting them to zero.
        state.friendlyCounts.reset(new uint8_t[16]());
        state.hostileCounts.reset(new uint8_t[16]());

        map.addInformation(information, sai, b);

        Temperature expected;
        c.temperature(expected);
        expectSameTemperature(map.getTemperatures(b)[0], expected);
        // The information is told the top temperature of its cell; as it is alone there, that is
        // its own contribution.
        EXPECT_FLOAT_EQ(information.getTemperature(), expected.temperature[TTNTop]);
        EXPECT_EQ(map.getPresenceBalance(b).at(0, 0), c.balance);
        EXPECT_EQ(map.getFriendlyStrength(b).at(0, 0), c.friendlyStrength);
        EXPECT_EQ(map.getHostileStrength(b).at(0, 0), c.hostileStrength);
        EXPECT_EQ(state.friendlyCounts[0], c.friendlyCount);
        EXPECT_EQ(state.hostileCounts[0], c.hostileCount);
        // The statistics cover the whole map, unlike the layers above, which are read at one cell.
        const std::vector<float> friendly = tableOf(map.getFriendlyStatistics(b));
        const std::vector<float> hostile = tableOf(map.getHostileStatistics(b));
        const std::vector<float> expectedFriendly = tableWith(c.friendly), expectedHostile = tableWith(c.hostile);
        for (int32_t i = 0; i < c_statisticsEntries; ++i) {
            EXPECT_FLOAT_EQ(friendly[size_t(i)], expectedFriendly[size_t(i)]) << "friendly " << i;
            EXPECT_FLOAT_EQ(hostile[size_t(i)], expectedHostile[size_t(i)]) << "hostile " << i;
        }
        for (int32_t cell = 1; cell < 16; ++cell)
            EXPECT_EQ(map.getTemperatures(b)[size_t(cell)].temperature[TTNTop], 0.0f) << "only its own cell";
    }
}

TEST(SAIMapUpdateTest, AnInformationOffTheMapChangesNothing) {
    MapWorld m;
    SAI sai(1, 1, 1, 0, 0, 1024, 1024);
    SAIMap map(1, 2, 2, 0.0f, 0.0f, 1024.0f, 1024.0f, nullptr);
    Information& tank = m.known("tank", Vec3(1500, 12, 100), 2);
    // A marker no case would produce by chance: if the call wrote a temperature back, even 0, the
    // 42 would be gone.
    tank.setTemperature(42.0f);
    // A 2 x 2 map needs four counts. The tank is an enemy, so the hostile ones are the ones it
    // could wrongly raise.
    map.getUpdateState().hostileCounts.reset(new uint8_t[4]());
    map.addInformation(tank, sai, 1);
    EXPECT_EQ(tank.getTemperature(), 42.0f);
    EXPECT_EQ(tableOf(map.getHostileStatistics(1)), tableWith({}));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(map.getTemperatures(1)[i].temperature[TTNTop], 0.0f);
        EXPECT_EQ(map.getUpdateState().hostileCounts[i], 0);
    }
}

// Every row of the status table, with the band around zero and a NaN balance; a last status outside the three
// writes nothing.
TEST(SAIMapUpdateTest, ACellsStatusFollowsItsBalanceAndWhoStandsInIt) {
    // Comparisons with NaN are false, so a NaN balance passes no test of sign or size; the last
    // three rows that use it expect the previous status to stay.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t previous;
        float balance;
        bool own, enemy;
        int32_t next;
    };
    const int32_t O = StatusMap::Owned, H = StatusMap::Hostile, N = StatusMap::Neutral;
    // The band is 0.001 wide on the held side and open at its edge: an Owned cell falls to Neutral
    // at 0.0005 but stays Owned at exactly 0.001, and Hostile mirrors this. A Neutral cell has no
    // such band, as 0.0005 with nobody present already makes it Owned. Where both sides stand in
    // the cell, these rows keep the previous status.
    const Case cases[] = {
        {O, 0.0005f, false, false, N}, {O, 0.002f, false, false, O}, {O, 0.001f, false, false, O},
        {O, -1.0f, false, true, H},    {O, -1.0f, true, true, O},    {O, 1.0f, false, true, O},
        {H, -0.0005f, false, false, N}, {H, -0.002f, false, false, H}, {H, -0.001f, false, false, H},
        {H, 1.0f, true, false, O},     {H, 1.0f, true, true, H},     {H, -1.0f, true, false, H},
        {N, 1.0f, false, false, O},    {N, 1.0f, false, true, N},    {N, 1.0f, true, false, O},
        {N, -1.0f, false, true, H},    {N, -1.0f, true, true, N},    {N, 0.0f, true, true, N},
        {N, 0.0005f, false, false, O}, {N, nan, true, false, N},     {O, nan, false, false, O},
        {H, nan, false, false, H},
    };
    for (const Case& c : cases) {
        // Starts at a value that is no status, so a call that returned true without writing would
        // fail the comparison.
        int32_t next = -7;
        EXPECT_TRUE(SAIMap::nextStatus(c.previous, c.balance, c.own, c.enemy, next));
        EXPECT_EQ(next, c.next) << c.previous << " at " << c.balance << (c.own ? " own" : "")
                                << (c.enemy ? " enemy" : "");
    }
    int32_t untouched = -7;
    EXPECT_FALSE(SAIMap::nextStatus(3, 1.0f, true, false, untouched));
    EXPECT_EQ(untouched, -7);
}

// The layers, status, statistics and temperatures of the current buffer, and what each information was told.
std::vector<float> snapshot(const SAIMap& map, const std::vector<Information*>& informations) {
    // Everything goes into one flat list in a fixed order, so two maps of equal dimension compare
    // with a single ==. That comparison is exact: float sums depend on the order of their terms,
    // so a resumed cycle must also add in the same order as an unbroken one.
    std::vector<float> all;
    for (const SAIMapGrid<float>* layer :
         {&map.getPresenceBalance(), &map.getTopTemperature(), &map.getStaticTemperature(), &map.getFriendlyStrength(),
          &map.getHostileStrength(), &map.getCertainty()})
        all.insert(all.end(), layer->data.begin(), layer->data.end());
    for (int32_t status : map.getStatus().data) all.push_back(float(status));
    all.insert(all.end(), map.getFriendlyStatistics(), map.getFriendlyStatistics() + c_statisticsEntries);
    all.insert(all.end(), map.getHostileStatistics(), map.getHostileStatistics() + c_statisticsEntries);
    for (const Temperature& t : map.getTemperatures()) {
        all.insert(all.end(), t.temperature, t.temperature + c_temperatureSumCount);
        all.insert(all.end(), t.multiplier, t.multiplier + c_temperatureSumCount);
    }
    // Goes by position in the list, which matches between two worlds because populate makes them
    // in the same order.
    for (const Information* information : informations) all.push_back(information->getTemperature());
    return all;
}

// Sixty informations of both sides and neutral ones spread over the world.
std::vector<Information*> populate(MapWorld& m) {
    const char* kinds[] = {"tank", "depot", "carrier", "beacon", "rifleman", "plane", "wall", "rock"};
    std::vector<Information*> made;
    for (int i = 0; i < 60; ++i) {
        // Both coordinates stay between 5 and 1004, inside the 1024 of the map. The second
        // information, for example, lands at (162, 12, 316).
        const Vec3 at(float((i * 157) % 1000) + 5.0f, 12.0f, float((i * 311) % 1000) + 5.0f);
        // Kind repeats every 8 and side every 3, so the first 24 informations already hold each
        // kind once for side 0, 1 and 2.
        made.push_back(&m.known(kinds[i % 8], at, i % 3));
    }
    // An update collects its informations from the grids, so the world is settled before a cycle
    // runs; the tests that hand an information straight to addInformation skip this.
    m.settle();
    return made;
}

// The snapshots after each of that many cycles, each made in a single call, of a fresh world populated alike.
std::vector<std::vector<float>> wholeCycles(int32_t dimension, int count) {
    // This world ends with the function. Both callers take the snapshots first and make their own
    // world afterwards, so the two do not exist side by side.
    MapWorld reference;
    const std::vector<Information*> informations = populate(reference);
    SAI sai(1, 1, 1, 0, 0, 1024, 1024);
    SAIMap map(1, dimension, dimension, 0.0f, 0.0f, 1024.0f, 1024.0f, nullptr);
    std::vector<std::vector<float>> snapshots;
    // The same map runs all the cycles, so the second snapshot also depends on the statuses the
    // first one left.
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(map.update(sai, 1000.0f));
        snapshots.push_back(snapshot(map, informations));
    }
    return snapshots;
}

TEST(SAIMapUpdateTest, AStoppedUpdateResumesWhereItStopped) {
    enum Stop { atTheFirstRow, afterPhase2, after40Handles };
    struct Case {
        const char* name;
        Stop stop;
        int32_t dimension;
        int32_t phase;
    };
    // The last number is the phase the stopped call must leave behind.
    const Case cases[] = {
        {"a budget spent before the first row", atTheFirstRow, 4, 1},
        {"a deadline just after phase 2", afterPhase2, 4, 3},
        {"a deadline after 40 handles", after40Handles, 4, 7},
        {"a deadline after 40 handles of a 1 x 1 map", after40Handles, 1, 7},
        {"a budget spent before the first row of a 1 x 1 map", atTheFirstRow, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> whole = wholeCycles(c.dimension, 1).front();
        MapWorld m;
        const std::vector<Information*> informations = populate(m);
        SAI sai(1, 1, 1, 0, 0, 1024, 1024);
        SAIMap map(1, c.dimension, c.dimension, 0.0f, 0.0f, 1024.0f, 1024.0f, nullptr);
        SAIMapUpdateState& state = map.getUpdateState();
        // Phase 7's first read is the check that ends phase 6; each handle is read before.
        int handleChecks = 0;
        m.clock.onRead = [&] {
            // Moving the wall clock by ten seconds overruns the budget of one second at a chosen
            // read. Read 1 in phase 7 closes phase 6 and reads 2 to 41 come before handles 1 to
            // 40, so the jump at read 42 stops the call before handle 41, with the cursor at 40.
            const bool late = (c.stop == afterPhase2 && state.phase == 3) ||
                              (c.stop == after40Handles && state.phase == 7 && ++handleChecks == 42);
            if (late) m.clock.wallClock += 10.0;
        };
        EXPECT_FALSE(map.update(sai, c.stop == atTheFirstRow ? 0.0f : 1.0f));
        EXPECT_EQ(state.phase, c.phase);
        // The buffers are switched at the end of a cycle, so until then readers of the map still
        // get the previous one.
        EXPECT_EQ(map.getCurrent(), 0);
        size_t collected = state.handles.size();
        switch (c.stop) {
            case atTheFirstRow: EXPECT_EQ(state.cursor, 0); break;
            case afterPhase2: EXPECT_EQ(collected, 0u) << "nothing is collected yet"; break;
            case after40Handles:
                EXPECT_EQ(state.cursor, 40);
                // With 40 handles or fewer the phase would have run out by itself and the stop
                // would prove nothing.
                ASSERT_GT(collected, 40u);
                break;
        }
        m.clock.onRead = nullptr;
        if (c.stop == after40Handles) {
            // One more handle (after the read at entry), and the list is the same: the grids are not collected
            // again.
            m.clock.onRead = [&] {
                // The count goes on from 42: read 43 is the one at entry, 44 comes before handle
                // 41, and 45 stops the call before handle 42. state.cursor must still be 40 at
                // that last read for the count to get there, so the saved cursor moves when the
                // call stops, not after each handle.
                if (state.phase == 7 && state.cursor == 40 && ++handleChecks == 45) m.clock.wallClock += 10.0;
            };
            EXPECT_FALSE(map.update(sai, 1.0f));
            EXPECT_EQ(state.cursor, 41);
            EXPECT_EQ(state.handles.size(), collected);
            m.clock.onRead = nullptr;
        }
        // Finishes the cycle from the saved phase and cursor. A handle added twice or left out
        // would make the snapshot differ from the unbroken one.
        cycle(map, sai);
        EXPECT_EQ(state.phase, 0);
        EXPECT_EQ(state.friendlyCounts, nullptr) << "the counts live for one cycle";
        EXPECT_EQ(snapshot(map, informations), whole);
    }
}

TEST(SAIMapUpdateTest, ACycleCutIntoManyCallsEqualsOneCall) {
    for (const int32_t dimension : {1, 8}) {
        SCOPED_TRACE(dimension);
        const std::vector<std::vector<float>> whole = wholeCycles(dimension, 2);
        MapWorld m;
        const std::vector<Information*> informations = populate(m);
        SAI sai(1, 1, 1, 0, 0, 1024, 1024);
        SAIMap map(1, dimension, dimension, 0.0f, 0.0f, 1024.0f, 1024.0f, nullptr);
        // Every read of the clock takes a millisecond; a call has three.
        m.clock.onRead = [&] { m.clock.wallClock += 0.001; };
        // The second cycle begins from the state the first, cut one left, so anything carried over
        // wrongly between cycles shows here.
        for (const std::vector<float>* expected : {&whole[0], &whole[1]}) {
            // Starts at 1 because the call that completes the cycle ends the loop uncounted. The
            // limit of 10000 turns an update that never gets on into a failure instead of an
            // endless loop.
            int calls = 1;
            while (!map.update(sai, 0.0035f)) ASSERT_LT(++calls, 10000);
            EXPECT_GT(calls, 20) << "the cycle was cut";
            EXPECT_EQ(snapshot(map, informations), *expected);
        }
    }
}

// The side's own grids give up what it has grown unsure of; what every side knows stays and counts.
TEST(SAIMapUpdateTest, TheSecurityTestPurgesOnlyTheSidesOwnGrids) {
    MapWorld m;
    // The three differ in one respect at a time: own and shared get the same memory but lie in
    // different grids, while shared and gone are both common knowledge but gone has a certainty of
    // 0.
    Information& own = m.known("beacon", Vec3(100, 12, 100), 1);
    Information& shared = m.known("rock", Vec3(300, 12, 100), 1);
    Information& gone = m.known("rock", Vec3(500, 12, 100), 1);
    m.settle();
    m.clock.time = 9.0f;
    own.remember(0.0f, 10.0f);
    shared.remember(0.0f, 10.0f);
    gone.remember(0.0f, 1.0f);
    const float c = own.getCertainty();
    // The case needs a certainty that is low but not 0; at 0 the information would be skipped as
    // gone, and the purge would not be what is tested.
    ASSERT_GT(c, 0.0f);
    ASSERT_LT(c, 0.1f);
    ASSERT_EQ(gone.getCertainty(), 0.0f);
    // Taken before the cycle, because the cycle is expected to erase this handle from the grid.
    const uint32_t ownHandle = own.getObject()->getInformationHandle(1);
    // No contribution here gives -1, so finding it afterwards shows that the information was not
    // told a temperature.
    own.setTemperature(-1.0f);
    gone.setTemperature(-1.0f);

    SAI sai(1, 1, 1, 0, 0, 1024, 1024);
    SAIMap map(1, 4, 4, 0.0f, 0.0f, 1024.0f, 1024.0f, nullptr);
    cycle(map, sai);

    std::vector<uint32_t> left;
    vdEnvironment->getInformationGrid(1, false)->collect(left, nullptr, nullptr);
    EXPECT_EQ(std::count(left.begin(), left.end(), ownHandle), 0) << "erased from the side's grid";
    EXPECT_EQ(own.getTemperature(), -1.0f) << "and never added";
    EXPECT_EQ(gone.getTemperature(), -1.0f) << "certainly gone: skipped";
    // Had gone been counted, its certainty of 0 would have changed this entry.
    EXPECT_FLOAT_EQ(map.getFriendlyStatistics()[SC::CTSecurity], shared.getCertainty());
    // Here x = 300 falls in column 1, as 300 / 256 is between 1 and 2. The vanished rock at 500
    // shares that cell, so its own marker, not this layer, shows that it was skipped.
    EXPECT_GT(map.getTopTemperature().at(1, 0), 0.0f) << "the shared one warms its cell";
    EXPECT_GT(shared.getTemperature(), 0.0f);
}

// On one cell for the whole world the status reads the unsmoothed balance: an own tank and an enemy aircraft
// leave a positive balance with an enemy present, which keeps the cell Neutral; once the aircraft is gone the
// cell is the side's.
TEST(SAIMapUpdateTest, AOneCellMapsStatusReadsTheWholeWorldsBalance) {
    MapWorld m;
    m.known("tank", Vec3(100, 12, 100), 1);
    // Placed through the world rather than with known, because the object itself is needed later
    // to destroy it.
    IObject* plane = m.w.place("plane", Vec3(900, 12, 900), 2);
    m.settle();
    SAI sai(1, 1, 1, 0, 0, 1024, 1024);
    SAIMap map(1, 1, 1, 0.0f, 0.0f, 1024.0f, 1024.0f, nullptr);
    cycle(map, sai);
    // The tank gives 2 and the enemy plane takes 1, although they stand far apart: with a single
    // cell the whole world is one balance.
    EXPECT_EQ(map.getPresenceBalance().at(0, 0), 1.0f);
    EXPECT_EQ(map.getStatus().at(0, 0), StatusMap::Neutral);
    plane->destroy();
    // The killed plane has to leave the world before the next cycle collects, or it would be
    // counted once more.
    m.w.world.objects->deleteKilledObjects();
    cycle(map, sai);
    // The balance is built anew each cycle: 2 from the tank alone, not 2 on top of the earlier 1.
    EXPECT_EQ(map.getPresenceBalance().at(0, 0), 2.0f);
    EXPECT_EQ(map.getStatus().at(0, 0), StatusMap::Owned);
}

// The AI's share of a frame is often under a millisecond; truncated to whole milliseconds it would be none, and no
// call would ever get past the first row.
TEST(SAIMapUpdateTest, ABudgetUnderAMillisecondStillLetsACallWork) {
    MapWorld m;
    populate(m);
    SAI sai(1, 1, 1, 0, 0, 1024, 1024);
    SAIMap map(1, 4, 4, 0.0f, 0.0f, 1024.0f, 1024.0f, nullptr);
    EXPECT_TRUE(map.update(sai, 0.00075f)) << "the clock stood still within the call";
    // Two reads fit the idea of a tiny budget: 0.4 ms is within 0.75 ms and 0.8 ms is over it, so
    // each call gets very little done before it must stop.
    m.clock.onRead = [&] { m.clock.wallClock += 0.0004; };
    int calls = 1;
    while (!map.update(sai, 0.00075f)) ASSERT_LT(++calls, 10000);
    // The first cycle made buffer 1 current, and the second has switched back to 0.
    EXPECT_EQ(map.getCurrent(), 0) << "a second cycle, in small steps";
}

TEST(SAIMapUpdateTest, APhaseOutOfRangeAnswersFalseWithoutWork) {
    MapWorld m;
    SAI sai(1, 1, 1, 0, 0, 1024, 1024);
    SAIMap map(1, 2, 2, 0.0f, 0.0f, 1024.0f, 1024.0f, nullptr);
    // One value below the range and one above it, written straight into the state, since a running
    // update would not leave them there.
    for (const int32_t phase : {-1, 25}) {
        map.getUpdateState().phase = phase;
        // The answer is the same false as for an unfinished cycle. As the phase also stays put,
        // calling again would not get out of this state.
        EXPECT_FALSE(map.update(sai, 1000.0f));
        EXPECT_EQ(map.getUpdateState().phase, phase);
        EXPECT_EQ(map.getCurrent(), 0);
    }
}

}  // namespace
}  // namespace saimapupdatetest
