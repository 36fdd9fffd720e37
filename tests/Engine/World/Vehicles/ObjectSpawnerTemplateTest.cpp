/*
 * Drives the spawner template through console lines and checks what comes back: property readings,
 * stored fields and the saved script. One table of default readings serves twice, as the expected
 * state of a new template and as the list of properties by which a saved template and its copy are
 * compared. Console lines starting with ObjectTemplate act on the template made last, so the order
 * of make and run decides which template is changed. The save tests cut away the simple-object
 * part and compare the spawner's own lines as one text, order included.
 */
#include "Engine/World/Vehicles/ObjectSpawnerTemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/World/SimpleObject.h"
#include "Engine/World/Weapons/WeaponTemplateFixture.h"

namespace worldtest {
namespace objectspawnertemplatetest {
namespace {

// Pairs each property with the text a new template answers. The round trip test reuses the list
// for its property names, so a property added here is covered by both tests.
const std::vector<PropertyReading>& freshReadings() {
    static const std::vector<PropertyReading> readings = {
        {"spawnDelayAtStart", "0"}, {"timeToLive", "30"},       {"distance", "100"},     {"team", "0"},
        {"objectTemplate", ""},     {"nrOfObjectToSpawn", "-1"}, {"maxNrOfObjectSpawned", "1"},
        {"radius", "5"},            {"maxSpawnDelay", "60"},    {"minSpawnDelay", "30"}, {"useButtonRadius", "0"},
        {"effectOnSpawn", ""},      {"spawnOffset", "0/0/0"},   {"damageWhenLost", "1"}, {"holdObject", "0"},
        {"teamOnVehicle", "0"},
    };
    return readings;
}

class ObjectSpawnerTemplateTest : public WeaponTemplateTest {
protected:
    // Hides the base fixture's make and fills in the type name under which the console creates
    // spawner templates.
    ObjectSpawnerTemplate* make(const std::string& name) {
        return WeaponTemplateTest::make<ObjectSpawnerTemplate>("ObjectSpawner", name);
    }
    // Drops what the simple-object part writes, so that a change there does not disturb the
    // expected lines here.
    static std::string ownLines(ObjectSpawnerTemplate* t) { return linesAfter<SimpleObjectTemplate>(t); }
};

// The constructor's values through the properties; the start switch has no command. A spawner template is a
// simple-object template and no bundle template, and makes plain simple objects.
TEST_F(ObjectSpawnerTemplateTest, ANewTemplateHoldsTheConstructorsValues) {
    ObjectSpawnerTemplate* spawner = make("fresh");
    ASSERT_NE(spawner, nullptr);
    for (const PropertyReading& r : freshReadings())
        EXPECT_EQ(run(std::string("ObjectTemplate.") + r.command), r.answer) << r.command;
    EXPECT_EQ(run("ObjectTemplate.getHoldObject"), "0");
    // Read from the field because no command reaches it.
    EXPECT_TRUE(spawner->m_activeAtStart);
    // A class query answers with the template itself, seen as an IObjectTemplate; the cast makes
    // both sides of the comparison the same pointer type.
    for (uint32_t classId : {38049u, 38014u, 37999u})
        EXPECT_EQ(spawner->queryClass(classId), static_cast<IObjectTemplate*>(spawner)) << classId;
    EXPECT_EQ(spawner->queryClass(38001u), nullptr);
    IObject* made = spawner->createObject();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<SimpleObject*>(made), nullptr);
    EXPECT_EQ(made->m_template, spawner);
    // The object was made directly from the template and is not used further, so the test ends it
    // itself.
    made->destroy();
}

// The team map keeps a team's first name and lists the names by ascending unsigned team, -1 last; the delay
// methods set both delays; values are stored as given.
TEST_F(ObjectSpawnerTemplateTest, CommandsSetTheTeamsTemplatesAndTheValues) {
    ObjectSpawnerTemplate* spawner = make("spawner");
    struct Case {
        const char* line;
        const char* reading;
        const char* read;
    };
    // The rows run in order on one spawner and build on each other. Team 1 gets boat, and plane
    // after it changes nothing. Team -1 and team 4294967295 are the same unsigned key, so ferry
    // meets a team that already has raft. Moving or dropping a row changes the readings after it.
    const Case cases[] = {
        {"ObjectTemplate.objectTemplate jeep", "ObjectTemplate.objectTemplate", "jeep\n"},
        {"ObjectTemplate.setObjectTemplate 2 tank", "ObjectTemplate.objectTemplate", "jeep\ntank\n"},
        {"ObjectTemplate.setObjectTemplate 1 boat", "ObjectTemplate.objectTemplate", "jeep\nboat\ntank\n"},
        {"ObjectTemplate.setObjectTemplate 1 plane", "ObjectTemplate.objectTemplate", "jeep\nboat\ntank\n"},
        {"ObjectTemplate.setObjectTemplate -1 raft", "ObjectTemplate.objectTemplate", "jeep\nboat\ntank\nraft\n"},
        {"ObjectTemplate.setObjectTemplate 4294967295 ferry", "ObjectTemplate.objectTemplate",
         "jeep\nboat\ntank\nraft\n"},
        {"ObjectTemplate.spawnDelay 20", "ObjectTemplate.minSpawnDelay", "20"},
        {"ObjectTemplate.setSpawnDelay -5", "ObjectTemplate.maxSpawnDelay", "-5"},
        {"ObjectTemplate.team 2", "ObjectTemplate.getTeam", "2"},
        {"ObjectTemplate.maxNrOfObjectSpawned 0", "ObjectTemplate.maxNrOfObjectSpawned", "0"},
        {"ObjectTemplate.spawnOffset 1/-2/3.5", "ObjectTemplate.spawnOffset", "1/-2/3.5"},
        {"ObjectTemplate.holdObject 1", "ObjectTemplate.holdObject", "1"},
    };
    for (const Case& c : cases) {
        // A setter that succeeds answers with an empty text, so an error message fails here and
        // not in the reading.
        EXPECT_EQ(run(c.line), "") << c.line;
        EXPECT_EQ(run(c.reading), c.read) << c.line;
    }
    // Confirms the key itself; the reading lists names and would not show under which number raft
    // is kept.
    EXPECT_EQ(spawner->m_objectTemplates.at(4294967295u), "raft");
    // The row with -5 read back the longest delay; this is the other half, and shows that a
    // negative delay is stored unchanged.
    EXPECT_EQ(spawner->m_minSpawnDelay, -5.0f);
}

// The writer's lines come after the simple-object part, each only where its value differs from its default, the
// time to live and the distance with capitals; the effect and the damage when lost are never written.
TEST_F(ObjectSpawnerTemplateTest, WritesItsLinesUnderTheirConditions) {
    struct Case {
        const char* what;
        std::vector<const char*> commands;
        const char* lines;
    };
    // Each row lists the settings without their prefix and the exact text they must produce. The
    // last row gives every written setting a value other than its default, which fixes the order
    // of the lines as well.
    const Case cases[] = {
        {"a new template", {}, ""},
        {"settings that are never written", {"effectOnSpawn flash", "damageWhenLost 4"}, ""},
        {"teams by ascending unsigned number, each with its first name",
         {"setObjectTemplate -1 raft", "setObjectTemplate 1 jeep", "setObjectTemplate 1 tank"},
         "ObjectTemplate.setObjectTemplate 1 jeep\nObjectTemplate.setObjectTemplate 4294967295 raft\n"},
        {"one delay for both", {"spawnDelay 20"},
         "ObjectTemplate.minSpawnDelay 20\nObjectTemplate.maxSpawnDelay 20\n"},
        {"an offset up the z axis alone", {"spawnOffset 0/0/2"}, "ObjectTemplate.spawnOffset 0/0/2\n"},
        {"every written setting changed",
         {"objectTemplate jeep", "minSpawnDelay 10", "maxSpawnDelay 90", "spawnDelayAtStart 1", "timeToLive 45",
          "distance 250.5", "nrOfObjectToSpawn 3", "maxNrOfObjectSpawned 2", "radius 7", "useButtonRadius 4",
          "spawnOffset 1/0/0", "team 2", "holdObject 1", "teamOnVehicle 1"},
         "ObjectTemplate.setObjectTemplate 0 jeep\nObjectTemplate.minSpawnDelay 10\n"
         "ObjectTemplate.maxSpawnDelay 90\nObjectTemplate.spawnDelayAtStart 1\nObjectTemplate.TimeToLive 45\n"
         "ObjectTemplate.Distance 250.5\nObjectTemplate.nrOfObjectToSpawn 3\n"
         "ObjectTemplate.maxNrOfObjectSpawned 2\nObjectTemplate.radius 7\nObjectTemplate.useButtonRadius 4\n"
         "ObjectTemplate.spawnOffset 1/0/0\nObjectTemplate.team 2\nObjectTemplate.holdObject 1\n"
         "ObjectTemplate.teamOnVehicle 1\n"},
    };
    int32_t made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new template for each row, so that no setting of an earlier row shows up in the text.
        ObjectSpawnerTemplate* spawner = make("s" + std::to_string(++made));
        for (const char* command : c.commands) EXPECT_EQ(run(std::string("ObjectTemplate.") + command), "") << command;
        EXPECT_EQ(ownLines(spawner), c.lines);
    }
    ObjectSpawnerTemplate* spawner = make("short");
    // The team must differ from its default 0, or its line would not be written and the stream
    // would have nothing to refuse.
    run("ObjectTemplate.team 1");
    RefusingStream refusing("ObjectTemplate.team");
    // One refused line has to make the whole save fail.
    EXPECT_FALSE(spawner->saveAsScript(&refusing));
}

// A saved spawner runs back into one that reads the same, the capitalised lines reaching their properties and the
// team -1, saved as its unsigned number, reaching its name again.
TEST_F(ObjectSpawnerTemplateTest, ASavedTemplateRunsBackIntoAnEqualOne) {
    ObjectSpawnerTemplate* original = make("original");
    // All these values differ from the defaults, so a line lost on the way would show as a
    // difference. The effect and the damage when lost are left alone, as they are not saved and
    // would not come back.
    for (const char* s : {"setObjectTemplate 2 tank", "setObjectTemplate -1 raft", "objectTemplate jeep",
                          "minSpawnDelay 10", "maxSpawnDelay 90", "spawnDelayAtStart 1", "timeToLive 45",
                          "distance 250.5", "nrOfObjectToSpawn 3", "maxNrOfObjectSpawned 2", "radius 7",
                          "useButtonRadius 4", "spawnOffset 1/0/-2", "team 2", "holdObject 1", "teamOnVehicle 1"})
        EXPECT_EQ(run(std::string("ObjectTemplate.") + s), "") << s;
    // Made after the original's settings, so that the lines run back land on the copy. The line
    // that creates the original is named separately for that reason.
    ObjectSpawnerTemplate* copy = make("copy");
    runBack(saved(original), "ObjectTemplate.create ObjectSpawner original");
    expectSameReadings(original, copy, freshReadings());
    // The reading gives the names alone; comparing the maps also checks the team numbers, with
    // 4294967295 leading back to the team given as -1.
    EXPECT_EQ(copy->m_objectTemplates, original->m_objectTemplates);
    // Rules out that both sides agree merely by holding the default of 30.
    EXPECT_EQ(copy->m_timeToLive, 45.0f);
}

}  // namespace
}  // namespace objectspawnertemplatetest
}  // namespace worldtest
