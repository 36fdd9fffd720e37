/*
 * Checks the XML event log from the writer's single calls up to the file that a game start leaves
 * on disk. A test sets the server settings and a fake clock, opens a writer, calls begin and end
 * methods for log, round and event, destroys the writer, and compares the file with text built
 * from c_logStart and roundStart. Many tests run once plain and once compressed; documentText
 * inflates the second form, so both are held to the same text. The writer has to be gone before a
 * whole document is read, since its end writes the missing closing tags and finishes the stream.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "GameSettingsFixture.h"
#include "Engine/World/SoldierPeriodTracker.h"
#include "VDMainNewRend/EventLogWriter.h"
#include "support/FakeClock.h"
#include "support/ZlibText.h"

namespace kesk::vd::testing {
namespace eventlogwritertest {
namespace {

// The whole zlib stream inflated; a marker in front when it is not one complete stream with nothing after it.
std::string inflateAll(const std::string& data) {
    const vdtest::Inflated inflated = vdtest::inflateZlib(data);
    // The marker makes a comparison with the expected text fail while the message still shows how
    // far inflating got.
    return inflated.whole ? inflated.text : "<broken stream>" + inflated.text;
}

// The document's text, inflated first when the file is a zlib stream.
std::string documentText(const std::string& bytes, bool compressed) {
    if (!compressed) return bytes;
    // Level 9 shows in the stream header.
    EXPECT_GE(bytes.size(), 2u);
    // EXPECT_GE lets the test go on, so the size is asked again to keep a shorter file from being
    // read past its end.
    if (bytes.size() >= 2) {
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x78);
        // The top two bits of this byte hold zlib's class of compression level: 0xDA is 11011010
        // in binary, which gives 3, the highest. The default level would give 0x9C.
        EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xDA);
    }
    return inflateAll(bytes);
}

// The root element is opened here and left open, so an expected document has to add its own
// closing tag.
const std::string c_logStart =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<vd:log version=\"1.1\" xmlns:vd=\"http://www.valdrun.example/xmlns/vd/1.1\">\n";

// The round start with the settings that the fixture chooses.
std::string roundStart(const std::string& stamp) {
    // Returns the opening of a round up to the end of the server block and leaves the round
    // element open for the caller to close. The values are those that the fixture's SetUp stores,
    // so a change there needs the same change here. Only the time stamp varies, and it is passed
    // as the finished text, already rounded as the writer would print it.
    return "<vd:round timestamp=\"" + stamp +
           "\">\n"
           "<vd:server>\n"
           "  <vd:setting name=\"server name\">A&amp;B &lt;x&gt;</vd:setting>\n"
           "  <vd:setting name=\"port\">15001</vd:setting>\n"
           "  <vd:setting name=\"dedicated\">1</vd:setting>\n"
           "  <vd:setting name=\"modid\">Mod&amp;Co</vd:setting>\n"
           "  <vd:setting name=\"mapid\"></vd:setting>\n"
           "  <vd:setting name=\"map\">Gulf&lt;&amp;&gt;</vd:setting>\n"
           "  <vd:setting name=\"game mode\">GPM_TDM</vd:setting>\n"
           "  <vd:setting name=\"gametime\">11</vd:setting>\n"
           "  <vd:setting name=\"maxplayers\">12</vd:setting>\n"
           "  <vd:setting name=\"scorelimit\">13</vd:setting>\n"
           "  <vd:setting name=\"norounds\">14</vd:setting>\n"
           "  <vd:setting name=\"spawntime\">15</vd:setting>\n"
           "  <vd:setting name=\"spawndelay\">16</vd:setting>\n"
           "  <vd:setting name=\"gamestartdelay\">17</vd:setting>\n"
           "  <vd:setting name=\"roundstartdelay\">18</vd:setting>\n"
           "  <vd:setting name=\"soldierff\">19</vd:setting>\n"
           "  <vd:setting name=\"vehicleff\">20</vd:setting>\n"
           "  <vd:setting name=\"ticketratio\">21</vd:setting>\n"
           "  <vd:setting name=\"internet\">0</vd:setting>\n"
           "  <vd:setting name=\"alliedtr\">22</vd:setting>\n"
           "  <vd:setting name=\"axistr\">23</vd:setting>\n"
           "  <vd:setting name=\"coopskill\">24</vd:setting>\n"
           "  <vd:setting name=\"coopcpu\">25</vd:setting>\n"
           "  <vd:setting name=\"reservedslots\">26</vd:setting>\n"
           "  <vd:setting name=\"allownosecam\">0</vd:setting>\n"
           "  <vd:setting name=\"freecamera\">1</vd:setting>\n"
           "  <vd:setting name=\"externalviews\">0</vd:setting>\n"
           "  <vd:setting name=\"autobalance\">1</vd:setting>\n"
           "  <vd:setting name=\"tagdistance\">27</vd:setting>\n"
           "  <vd:setting name=\"tagdistancescope\">28</vd:setting>\n"
           "  <vd:setting name=\"kickback\">0.25</vd:setting>\n"
           "  <vd:setting name=\"kickbacksplash\">1.23457e+06</vd:setting>\n"
           "  <vd:setting name=\"soldierffonsplash\">-29</vd:setting>\n"
           "  <vd:setting name=\"vehicleffonsplash\">30</vd:setting>\n"
           "  <vd:setting name=\"hitindication\">0</vd:setting>\n"
           "  <vd:setting name=\"tkpunish\">1</vd:setting>\n"
           "  <vd:setting name=\"crosshairpoint\">0</vd:setting>\n"
           "  <vd:setting name=\"deathcamtype\">31</vd:setting>\n"
           "  <vd:setting name=\"contentcheck\">2</vd:setting>\n"
           "</vd:server>\n";
}

constexpr const char* c_logFile = "logs/ev_test.xml";

// A Setup whose settings differ field by field, so that a setting written under the wrong name shows, and a
// clock the test sets.
class EventLogWriterTest : public GameSettingsTest {
protected:
    void SetUp() override {
        // The base fixture comes first because s() and the files belong to it, and the clock is
        // replaced before a writer can ask for the time. TearDown undoes the two in the opposite
        // order.
        GameSettingsTest::SetUp();
        vdtest::fakeclock::install();
        // Six digits, which is as many as the log prints, so this stamp appears unchanged as
        // 87.4063.
        setClock(87.4063);

        // The game name comes back as the modid setting. Its ampersand shows that this value is
        // escaped too, as Mod&amp;Co.
        ASSERT_TRUE(s().applyCommandLineOptions("+game Mod&Co"));
        // The map list takes plain names only; a level from the command line is taken as it is.
        s().getMapListPart().setCurrentLevelUnchecked(MapListEntry{"Gulf<&>", GPM_TDM, "vd2740"});
        ASSERT_EQ(s().getCurrentLevel().level, "Gulf<&>");
        ServerSettings& r = s().serverSettings();
        r.serverName = "A&B <x>";
        r.serverPort = 15001;
        r.dedicated = true;
        r.gamePlayMode = GPM_TDM;
        // The counter gives the eighteen fields the values 11 to 28 in the order of this list,
        // from gameTime with 11 to nameTagDistanceScope with 28. No two are equal, so two settings
        // written in each other's place show up. Moving or adding a field here shifts the numbers
        // that roundStart expects.
        int32_t next = 11;
        for (int32_t* field : {&r.gameTime, &r.maxPlayers, &r.scoreLimit, &r.numberOfRounds, &r.spawnTime,
                               &r.spawnDelay, &r.gameStartDelay, &r.gameRoundStartDelay, &r.soldierFriendlyFire,
                               &r.vehicleFriendlyFire, &r.ticketRatio, &r.alliedTeamRatio, &r.axisTeamRatio,
                               &r.coopAiSkill, &r.coopCpu, &r.numReservedSlots, &r.nameTagDistance,
                               &r.nameTagDistanceScope})
            *field = next++;
        r.internet = false;
        r.allowNoseCam = false;
        r.freeCamera = true;
        r.externalViews = false;
        r.autoBalanceTeams = true;
        r.kickBack = 0.25f;
        // Seven digits on purpose: the log prints floats with six significant digits, so 1234567
        // appears as 1.23457e+06.
        r.kickBackOnSplash = 1234567.0f;
        r.soldierFriendlyFireOnSplash = -29;
        r.vehicleFriendlyFireOnSplash = 30;
        r.hitIndication = false;
        r.tkPunishMode = true;
        r.crossHairCenterPoint = false;
        r.deathCameraType = 31;
        r.contentCheck = 2;
        // This name appears nowhere in the expected round start, so a writer that put it out would
        // fail the comparison.
        r.unpureMods = {"othermod"};
    }
    void TearDown() override {
        vdtest::fakeclock::uninstall();
        GameSettingsTest::TearDown();
    }
    void setClock(double seconds) { vdtest::fakeclock::set(seconds); }

    std::unique_ptr<EventLogWriter> openWriter(bool compressed, const std::string& path = c_logFile) {
        // The setting has to be stored before the writer is constructed, since the writer already
        // reports its mode ahead of open. Changing the setting later does not touch a writer that
        // exists, which lets a plain and a compressed one run side by side.
        s().serverSettings().eventLogCompression = compressed;
        auto writer = std::make_unique<EventLogWriter>();
        EXPECT_EQ(writer->isCompressed(), compressed);
        EXPECT_TRUE(writer->open(path));
        return writer;
    }
    std::string document(bool compressed, const std::string& diskPath = c_logFile) {
        // Meant for a writer that is already gone: while a compressed one still runs, its stream
        // is unfinished and the text would come back with the broken-stream marker.
        return documentText(read(diskPath), compressed);
    }

};

// ---- the whole document ----

class EventLogDocumentTest : public EventLogWriterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EventLogDocumentTest, WritesRoundsEventsAndStatistics) {
    const bool compressed = GetParam();
    auto writer = openWriter(compressed);
    writer->beginLog();
    writer->beginRound();

    // Events carry the time at which they are begun, so the three events below share the stamp
    // 90.5 while the round keeps 87.4063.
    setClock(90.5);
    // The player decides the first parameters of an event. One with a location gives player_id and
    // a vec3 in the form 1024.5/37.25/-12, one without gives player_id and the string "(unknown)",
    // and a null player gives neither.
    const EventLogPlayer driver{3, orn2::Vec3(1024.5f, 37.25f, -12.0f)};
    writer->beginEvent("chat", &driver);
    writer->addIntParam("team", 0);
    // Bytes outside printable ASCII become elements holding their decimal number: the tab turns
    // into 9 and \xE9 into 233.
    writer->addStringParam("text", "hi\tall\xE9");
    writer->endEvent();
    const EventLogPlayer walker{7, std::nullopt};
    writer->beginEvent("setTeam", &walker);
    // The smallest 32-bit value has no positive counterpart, so printing it by negating first
    // would overflow.
    writer->addIntParam("team", INT32_MIN);
    writer->endEvent();
    writer->beginEvent("destroyVehicle", nullptr);
    writer->addStringParam("vehicle", "jeep");
    writer->addVec3Param("vehicle_pos", orn2::Vec3(0.25f, 1234567.0f, 0.0f));
    writer->endEvent();

    // With six significant digits a time of 100000 seconds or more loses its fraction: 123456.7 is
    // written as 123457.
    setClock(123456.7);
    EventLogRoundStats stats;
    stats.winningTeam = 2;
    stats.victoryType = 3;
    // The array counts from 0 and the document from 1, so tickets[0] is written for team 1 and
    // tickets[1] for team 2.
    stats.tickets[0] = -5;
    stats.tickets[1] = 40;
    // The fields are filled by position: id, name, the AI flag, team, score, kills, deaths, team
    // kills, captures, attacks, defences, objectives and objective team kills. A new field in the
    // middle would silently shift the numbers behind it. The blank after \xE9 also ends the hex
    // escape, which would otherwise take in a following hex digit.
    stats.players.push_back({3, "Ren\xE9 <1>", false, 1, 10, 4, 2, 1, 5, 6, 7, 8, 9});
    // The numbers after the name are all different here, so two swapped statistics show even where
    // the first player has equal values, such as 1 for both team and team kills.
    stats.players.push_back({7, "Bot", true, 2, -3, 11, 12, 13, 14, 15, 16, 17, 18});
    // The statistics must be written before endRound, because their element stands inside the
    // round.
    writer->writeRoundStats(stats);
    writer->endRound();

    // Between two rounds the event stands in the root element.
    setClock(123460.0);
    writer->beginEvent("restartMap", nullptr);
    writer->addIntParam("tickets_team1", 100);
    writer->endEvent();
    // The log is ended by hand and the writer destroyed afterwards, yet the expected text holds
    // the closing root tag once.
    writer->endLog();
    writer.reset();

    // One expected text serves both modes, since compression may change only the bytes on disk and
    // not the document.
    const std::string expected =
        c_logStart + roundStart("87.4063") +
        "<vd:event name=\"chat\" timestamp=\"90.5\">\n"
        "    <vd:param type=\"int\" name=\"player_id\">3</vd:param>\n"
        "    <vd:param type=\"vec3\" name=\"player_location\">1024.5/37.25/-12</vd:param>\n"
        "    <vd:param type=\"int\" name=\"team\">0</vd:param>\n"
        "    <vd:param type=\"string\" name=\"text\">hi<vd:nonprint>9</vd:nonprint>all"
        "<vd:nonprint>233</vd:nonprint></vd:param>\n"
        "</vd:event>\n"
        "<vd:event name=\"setTeam\" timestamp=\"90.5\">\n"
        "    <vd:param type=\"int\" name=\"player_id\">7</vd:param>\n"
        "    <vd:param type=\"string\" name=\"player_location\">(unknown)</vd:param>\n"
        "    <vd:param type=\"int\" name=\"team\">-2147483648</vd:param>\n"
        "</vd:event>\n"
        "<vd:event name=\"destroyVehicle\" timestamp=\"90.5\">\n"
        "    <vd:param type=\"string\" name=\"vehicle\">jeep</vd:param>\n"
        "    <vd:param type=\"vec3\" name=\"vehicle_pos\">0.25/1.23457e+06/0</vd:param>\n"
        "</vd:event>\n"
        "<vd:roundstats timestamp=\"123457\">\n"
        "  <vd:winningteam>2</vd:winningteam>\n"
        "  <vd:victorytype>3</vd:victorytype>\n"
        "  <vd:teamtickets team=\"1\">-5</vd:teamtickets>\n"
        "  <vd:teamtickets team=\"2\">40</vd:teamtickets>\n"
        "  <vd:playerstat playerid=\"3\">\n"
        "    <vd:statparam name=\"player_name\">Ren<vd:nonprint>233</vd:nonprint> &lt;1&gt;</vd:statparam>\n"
        "    <vd:statparam name=\"is_ai\">0</vd:statparam>\n"
        "    <vd:statparam name=\"team\">1</vd:statparam>\n"
        "    <vd:statparam name=\"score\">10</vd:statparam>\n"
        "    <vd:statparam name=\"kills\">4</vd:statparam>\n"
        "    <vd:statparam name=\"deaths\">2</vd:statparam>\n"
        "    <vd:statparam name=\"tks\">1</vd:statparam>\n"
        "    <vd:statparam name=\"captures\">5</vd:statparam>\n"
        "    <vd:statparam name=\"attacks\">6</vd:statparam>\n"
        "    <vd:statparam name=\"defences\">7</vd:statparam>\n"
        "    <vd:statparam name=\"objectives\">8</vd:statparam>\n"
        "    <vd:statparam name=\"objectivetks\">9</vd:statparam>\n"
        "  </vd:playerstat>\n"
        "  <vd:playerstat playerid=\"7\">\n"
        "    <vd:statparam name=\"player_name\">Bot</vd:statparam>\n"
        "    <vd:statparam name=\"is_ai\">1</vd:statparam>\n"
        "    <vd:statparam name=\"team\">2</vd:statparam>\n"
        "    <vd:statparam name=\"score\">-3</vd:statparam>\n"
        "    <vd:statparam name=\"kills\">11</vd:statparam>\n"
        "    <vd:statparam name=\"deaths\">12</vd:statparam>\n"
        "    <vd:statparam name=\"tks\">13</vd:statparam>\n"
        "    <vd:statparam name=\"captures\">14</vd:statparam>\n"
        "    <vd:statparam name=\"attacks\">15</vd:statparam>\n"
        "    <vd:statparam name=\"defences\">16</vd:statparam>\n"
        "    <vd:statparam name=\"objectives\">17</vd:statparam>\n"
        "    <vd:statparam name=\"objectivetks\">18</vd:statparam>\n"
        "  </vd:playerstat>\n"
        "</vd:roundstats>\n"
        "</vd:round>\n"
        "<vd:event name=\"restartMap\" timestamp=\"123460\">\n"
        "    <vd:param type=\"int\" name=\"tickets_team1\">100</vd:param>\n"
        "</vd:event>\n"
        "</vd:log>\n";
    EXPECT_EQ(document(compressed), expected);
}

// Far more than one staging buffer of compressed output, both while writing and at the finish.
TEST_F(EventLogWriterTest, LongCompressedLogInflatesToThePlainOne) {
    // The two writers are open at the same time, so neither may share its buffer or its open
    // elements with the other.
    auto plain = openWriter(false, "logs/plain.xml");
    auto packed = openWriter(true, "logs/packed.zxml");
    for (EventLogWriter* writer : {plain.get(), packed.get()}) {
        writer->beginLog();
        writer->beginRound();
        uint32_t value = 1;
        for (int32_t i = 0; i < 3000; ++i) {
            const EventLogPlayer player{i, orn2::Vec3(static_cast<float>(i) * 0.37f, -1.5f, 2.0f)};
            writer->beginEvent("scoreEvent", &player);
            // A simple number sequence that wraps around in unsigned arithmetic, so both logs get
            // the same values on every run. The first is 1 * 1103515245 + 12345 = 1103527590, and
            // its weapon text is that number shifted right by 7, 8621309. Such digits compress
            // badly, which keeps the packed file large.
            value = value * 1103515245u + 12345u;
            writer->addIntParam("victim_id", static_cast<int32_t>(value));
            writer->addStringParam("weapon", std::to_string(value >> 7));
            writer->endEvent();
        }
    }
    // Neither the round nor the log was ended, so destroying the writers has to close both and
    // push out what is still held back.
    plain.reset();
    packed.reset();
    const std::string text = document(false, "logs/plain.xml");
    // This and the size check on the packed bytes guard the test itself: with a short text or a
    // small packed file the comparison at the end would say nothing about output that fills a
    // buffer repeatedly.
    ASSERT_GT(text.size(), 100000u);
    const std::string packedBytes = read("logs/packed.zxml");
    EXPECT_GT(packedBytes.size(), 4u * 1024u);
    // The texts can be equal to the byte because the clock stands still, so both logs carry the
    // same stamps.
    EXPECT_EQ(document(true, "logs/packed.zxml"), text);
}

// The text a stream cut short inflates to: a marker in front when its bytes are not a sound start of a stream.
std::string inflateSoFar(const std::string& data) {
    const vdtest::Inflated inflated = vdtest::inflateZlib(data);
    // Unlike inflateAll this asks only whether the bytes so far are sound, because a log that is
    // still being written has no end of stream yet.
    return inflated.sound ? inflated.text : "<broken stream>" + inflated.text;
}

// A compressed log holds each closed round on disk while the writer still runs, so an end without shutdown keeps
// them; the file stays one stream that inflates whole once closed.
TEST_F(EventLogWriterTest, EachClosedRoundReachesTheCompressedFileAtOnce) {
    auto writer = openWriter(true);
    writer->beginLog();
    writer->beginRound();
    writer->beginEvent("chat", nullptr);
    writer->addStringParam("text", "first round");
    writer->endEvent();
    // Closing the round is what sends the deflater's held-back output to the file. The read that
    // follows happens with the writer still open.
    writer->endRound();
    const std::string firstRound = inflateSoFar(read(c_logFile));
    // The closing tag with its line end is 12 characters long. A shorter text would make size() -
    // 12 wrap around to a huge position, so the test stops here first.
    ASSERT_GE(firstRound.size(), 12u);
    EXPECT_EQ(firstRound.substr(0, c_logStart.size()), c_logStart);
    EXPECT_EQ(firstRound.substr(firstRound.size() - 12), "</vd:round>\n");
    EXPECT_NE(firstRound.find("first round"), std::string::npos);

    writer->beginRound();
    writer->beginEvent("chat", nullptr);
    writer->addStringParam("text", "second round");
    writer->endEvent();
    EXPECT_EQ(inflateSoFar(read(c_logFile)), firstRound) << "an open round waits in the deflater";
    writer->endRound();
    const std::string secondRound = inflateSoFar(read(c_logFile));
    // The second round is added behind the first, so what was on disk before is still the
    // beginning of the text.
    EXPECT_EQ(secondRound.substr(0, firstRound.size()), firstRound);
    EXPECT_EQ(secondRound.substr(secondRound.size() - 12), "</vd:round>\n");

    // There is no endLog here. Both rounds are closed already, so the end of the writer adds
    // nothing but the closing root tag.
    writer.reset();
    EXPECT_EQ(document(true), secondRound + "</vd:log>\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, EventLogDocumentTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& item) {
                             return item.param ? "Compressed" : "Plain";
                         });

// ---- closing tags, whichever way the log ends ----

struct LifecycleCase {
    const char* name;
    std::function<void(std::unique_ptr<EventLogWriter>&)> steps;  // from an opened writer; the writer then goes
    std::string expected;
};

// The test parameter is a tuple, which GoogleTest prints element by element, and it comes here for
// the case part. That record holds a std::function, which has no readable form of its own.
void PrintTo(const LifecycleCase& c, std::ostream* out) { *out << c.name; }

class EventLogLifecycleTest : public EventLogWriterTest,
                              public ::testing::WithParamInterface<std::tuple<LifecycleCase, bool>> {};

TEST_P(EventLogLifecycleTest, ClosesEachElementOnce) {
    // Bound by reference, so the case with its function and expected text is not copied out of the
    // parameter.
    const auto& [c, compressed] = GetParam();
    auto writer = openWriter(compressed);
    c.steps(writer);
    // Destroying the writer is part of each case. Where the steps already ended the log, it must
    // not write the closing tags a second time; where they did not, it has to supply them.
    writer.reset();
    EXPECT_EQ(document(compressed), c.expected);
}

// None of the steps moves the clock, so a round begun in these cases carries the time from SetUp.
const std::string c_round = roundStart("87.4063");

INSTANTIATE_TEST_SUITE_P(
    Endings, EventLogLifecycleTest,
    ::testing::Combine(
        ::testing::Values(
            LifecycleCase{"DeletedInARound",
                          [](auto& w) {
                              // Nothing is ended by the steps, so the destructor alone closes the
                              // round and then the root element.
                              w->beginLog();
                              w->beginRound();
                          },
                          c_logStart + c_round + "</vd:round>\n</vd:log>\n"},
            LifecycleCase{"EndLogThenDeleted",
                          [](auto& w) {
                              w->beginLog();
                              w->beginRound();
                              // endLog closes the round that is still open before it closes the
                              // root element, so a caller need not call endRound first.
                              w->endLog();
                          },
                          c_logStart + c_round + "</vd:round>\n</vd:log>\n"},
            LifecycleCase{"ClosedThenDeleted",
                          [](auto& w) {
                              w->beginLog();
                              w->beginRound();
                              w->endRound();
                              // close writes the end of the document itself, and the endLog after
                              // it finds nothing left to close and adds no text.
                              w->close();
                              w->endLog();
                          },
                          c_logStart + c_round + "</vd:round>\n</vd:log>\n"},
            LifecycleCase{"NextRoundClosesACutRound",
                          [](auto& w) {
                              w->beginLog();
                              w->beginRound();
                              // Beginning a round while one is open closes the old one first, so
                              // rounds never nest. The cut round gets its closing tag but no
                              // statistics.
                              w->beginRound();
                              w->endLog();
                          },
                          c_logStart + c_round + "</vd:round>\n" + c_round + "</vd:round>\n</vd:log>\n"},
            // An error that ends the process while an event is being written closes the event with the round.
            LifecycleCase{"EventCutShortInARound",
                          [](auto& w) {
                              w->beginLog();
                              w->beginRound();
                              w->beginEvent("chat", nullptr);
                              // The open elements are closed from the inside out: the event, then
                              // the round, then the root. Any other order would leave XML that no
                              // parser accepts.
                              w->endLog();
                          },
                          c_logStart + c_round +
                              "<vd:event name=\"chat\" timestamp=\"87.4063\">\n</vd:event>\n</vd:round>\n</vd:log>\n"},
            LifecycleCase{"EventWithoutARound",
                          [](auto& w) {
                              w->beginLog();
                              // An event needs no open round; it then stands directly in the root
                              // element, and no round tag may appear at the end.
                              w->beginEvent("chat", nullptr);
                              w->endEvent();
                          },
                          c_logStart +
                              "<vd:event name=\"chat\" timestamp=\"87.4063\">\n</vd:event>\n</vd:log>\n"}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<LifecycleCase, bool>>& item) {
        // The six cases are combined with both modes into twelve tests. GoogleTest requires a
        // different name for each, so the mode is added to the name of the case.
        return std::string(std::get<0>(item.param).name) + (std::get<1>(item.param) ? "Compressed" : "Plain");
    });

// ---- open ----

class EventLogOpenTest : public EventLogWriterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EventLogOpenTest, FileThatCannotBeOpenedLeavesAWriterThatWritesNothing) {
    // A plain file stands where the path needs a folder, so opening anything below it has to fail.
    write("blocker", "not a folder\n");
    s().serverSettings().eventLogCompression = GetParam();
    auto writer = std::make_unique<EventLogWriter>();
    EXPECT_FALSE(writer->open("blocker/ev.xml"));
    EXPECT_FALSE(writer->isOpen());
    // Callers may go on using a writer whose open failed. The calls below are a full round in
    // normal order, and none of them may crash or create output.
    writer->beginLog();
    writer->beginRound();
    writer->beginEvent("chat", nullptr);
    writer->addIntParam("team", 1);
    writer->endEvent();
    writer->writeRoundStats(EventLogRoundStats{});
    writer->endLog();
    writer.reset();
    EXPECT_EQ(read("blocker"), "not a folder\n");
}

TEST_P(EventLogOpenTest, SecondOpenIsRefusedAndTheFirstFileStays) {
    auto writer = openWriter(GetParam());
    writer->beginLog();
    // The refusal must leave the writer working on its first file, whose document is still
    // completed when the writer goes. The second path is not even created.
    EXPECT_FALSE(writer->open("logs/other.xml"));
    EXPECT_FALSE(exists("logs/other.xml"));
    writer.reset();
    EXPECT_EQ(document(GetParam()), c_logStart + "</vd:log>\n");
}

// An exclusive open leaves a file that is there untouched and refuses it; a new name opens as usual.
TEST_P(EventLogOpenTest, ExclusiveOpenKeepsAFileThatIsThere) {
    write("logs/earlier.xml", "earlier process\n");
    s().serverSettings().eventLogCompression = GetParam();
    auto writer = std::make_unique<EventLogWriter>();
    // The second argument asks for the exclusive open. The refusal does not use the writer up: the
    // same object opens the next name and writes a complete document there.
    EXPECT_FALSE(writer->open("logs/earlier.xml", true));
    EXPECT_FALSE(writer->isOpen());
    EXPECT_TRUE(writer->open(c_logFile, true));
    writer->beginLog();
    writer.reset();
    EXPECT_EQ(read("logs/earlier.xml"), "earlier process\n");
    EXPECT_EQ(document(GetParam()), c_logStart + "</vd:log>\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, EventLogOpenTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& item) {
    return item.param ? "Compressed" : "Plain";
});

// ---- values ----

struct ModeCase {
    // Held as a plain number so that the table can also list 0 and 6, which the log has to print
    // as unknown.
    uint32_t mode;
    const char* name;
};

class EventLogGameModeTest : public EventLogWriterTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(EventLogGameModeTest, NamesTheModeOrUnknown) {
    // Replaces the mode that SetUp stored. It has to happen before beginRound, because that call
    // writes the settings into the log.
    s().serverSettings().gamePlayMode = static_cast<GamePlayMode>(GetParam().mode);
    auto writer = openWriter(false);
    // Only the server block matters here, so the round is begun without beginLog and the file is
    // searched for a single line.
    writer->beginRound();
    writer.reset();
    // The whole line is searched for, with its indent and closing tag, so a name that merely
    // begins like the expected one does not pass.
    const std::string line = std::string("  <vd:setting name=\"game mode\">") + GetParam().name + "</vd:setting>\n";
    EXPECT_NE(read(c_logFile).find(line), std::string::npos) << read(c_logFile);
}

INSTANTIATE_TEST_SUITE_P(Modes, EventLogGameModeTest,
                         ::testing::Values(ModeCase{0, "unknown"}, ModeCase{1, "GPM_CTF"}, ModeCase{2, "GPM_CQ"},
                                           ModeCase{3, "GPM_TDM"}, ModeCase{4, "GPM_COOP"},
                                           ModeCase{5, "GPM_OBJECTIVEMODE"}, ModeCase{6, "unknown"}),
                         [](const ::testing::TestParamInfo<ModeCase>& item) {
                             return "Mode" + std::to_string(item.param.mode);
                         });

TEST(EventLogEscapeTest, EscapesMarkupAndNumbersEveryNonPrintableByte) {
    const struct {
        // A std::string, because one text contains a zero byte: it is built with the length 3, as
        // a plain literal would end after the a. The other texts sit at the edges of the printable
        // range: 31 and 127 are replaced by their numbers, while the blank (32) and the tilde
        // (126) stay. Quotes stay as well, which XML allows inside element text.
        std::string text;
        std::string expected;
    } cases[] = {
        {"A&B <x>", "A&amp;B &lt;x&gt;"},
        {"say \"hi\" 'all' ~", "say \"hi\" 'all' ~"},
        {"a\tb", "a<vd:nonprint>9</vd:nonprint>b"},
        {"\xE9\x7F\x1F\xFF", "<vd:nonprint>233</vd:nonprint><vd:nonprint>127</vd:nonprint>"
                             "<vd:nonprint>31</vd:nonprint><vd:nonprint>255</vd:nonprint>"},
        {std::string("a\0b", 3), "a<vd:nonprint>0</vd:nonprint>b"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The output starts with some text to show that writeEscaped appends to the string and
        // does not replace it.
        std::string out = "kept:";
        EventLogWriter::writeEscaped(c.text, out);
        EXPECT_EQ(out, "kept:" + c.expected) << c.text;
    }
}

// ---- the set-up's log ----

// The name of the event log the game start opened in the folder; empty when there is none.
std::string eventLogName(const fs::path& logs) {
    std::string file;
    // rfind with position 0 compares only the start of the name, so a file with ev_ further inside
    // is passed over. If several names match, the last one visited is returned, so the folder
    // should hold a single event log.
    for (const auto& entry : fs::directory_iterator(logs))
        if (entry.path().filename().string().rfind("ev_", 0) == 0) file = entry.path().filename().string();
    return file;
}

class SetupEventLogTest : public GameSettingsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SetupEventLogTest, GameStartBeginsTheLogAndClosingEndsIt) {
    // The settings file must be in place before startGame, which takes from it whether to open a
    // log and whether to compress it.
    write(c_serverSettingsFile, std::string("game.serverEventLogging 1\ngame.serverEventLogCompression ") +
                                    (GetParam() ? "1\n" : "0\n"));
    ASSERT_TRUE(s().startGame());
    ASSERT_NE(s().getEventLogWriter(), nullptr);
    EXPECT_NE(orn2::world::soldierEventLog, nullptr) << "the soldiers reach the open log";
    // The name is fetched while the log is open, and the content is read only after closing, when
    // the document is complete.
    const std::string file = eventLogName(m_dir.path() / "mods/vd2740/logs");
    ASSERT_FALSE(file.empty());
    s().closeEventLog();
    EXPECT_EQ(s().getEventLogWriter(), nullptr);
    // The soldiers reach the log through this global pointer, so closing has to clear it along
    // with the writer; otherwise a later entry would go to a log that is closed.
    EXPECT_EQ(orn2::world::soldierEventLog, nullptr);
    // No round was begun, so the document holds only its start and end. It has no time stamp in
    // it, which is why the text can be compared exactly.
    EXPECT_EQ(documentText(read("mods/vd2740/logs/" + file), GetParam()), c_logStart + "</vd:log>\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, SetupEventLogTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& item) {
    return item.param ? "Compressed" : "Plain";
});

// The elements of the events of that name, each without its time stamp, in the document's order.
std::vector<std::string> eventsNamed(const std::string& document, const std::string& name) {
    std::vector<std::string> found;
    // The closing quote after the name belongs to the search text, so a longer name that starts
    // the same way is not found.
    const std::string open = "<vd:event name=\"" + name + "\" timestamp=\"";
    for (size_t at = document.find(open); at != std::string::npos; at = document.find(open, at + 1)) {
        // The search text ends at the opening quote of the stamp, so the next quote is the one
        // that closes it.
        const size_t stampEnd = document.find('"', at + open.size());
        const size_t end = document.find("</vd:event>", at);
        // An event that is cut off at the end of the text is left out, and the search stops there.
        if (stampEnd == std::string::npos || end == std::string::npos) break;
        // The cut begins behind the stamp's closing quote and stops before the closing tag, so a
        // found text starts with the rest of the opening tag: an event without parameters gives
        // ">\n".
        found.push_back(document.substr(stampEnd + 1, end - stampEnd - 1));
    }
    return found;
}

// A medic's and an engineer's use as the soldiers' periods reach the set-up's open log: one begin and one end each,
// with the soldier's player, the pack's rounds and what was healed or repaired, in their order. A player the game
// does not know has no place the log can give.
class SetupSoldierPeriodsTest : public GameSettingsTest {};

TEST_F(SetupSoldierPeriodsTest, AMedicsAndAnEngineersUseAreOneBeginAndOneEndEach) {
    write(c_serverSettingsFile, "game.serverEventLogging 1\ngame.serverEventLogCompression 0\n");
    ASSERT_TRUE(s().startGame());
    // Taken only after startGame, since the pointer is set when the log opens. It is not used any
    // more once the log is closed below.
    orn2::world::ISoldierEventLog* log = orn2::world::soldierEventLog;
    ASSERT_NE(log, nullptr);
    constexpr float c_tick = 1.0f / 30.0f;
    // The first number is the soldier's player and the second the rounds of the pack, so the
    // medic's entries must show player_id 4 and medpack_status 17. The target of both uses is
    // player 6.
    const orn2::world::SoldierLogSubject medic{4, 17};
    const orn2::world::SoldierLogSubject engineer{5, 9};
    // Each tracker follows one period, so healing and repairing can overlap without ending one
    // another.
    orn2::world::SoldierPeriodTracker healing;
    orn2::world::SoldierPeriodTracker repairing;
    // Three steps in three ticks, then a tick without one ends each use.
    for (int tick = 0; tick < 3; ++tick) {
        // Called in three ticks in a row, but only the first call may write a begin entry; the
        // later ones carry the same use on.
        healing.heal(medic, 6, log);
        repairing.repair(engineer, "jeep", 6, log);
        healing.beginUpdate(c_tick, medic, log);
        repairing.beginUpdate(c_tick, engineer, log);
    }
    // Three idle ticks instead of one show that the end is written once and not repeated while
    // nothing happens.
    for (int tick = 0; tick < 3; ++tick) {
        healing.beginUpdate(c_tick, medic, log);
        repairing.beginUpdate(c_tick, engineer, log);
    }
    // Closing completes the document on disk before it is read back.
    s().closeEventLog();

    const std::string file = eventLogName(m_dir.path() / "mods/vd2740/logs");
    ASSERT_FALSE(file.empty());
    const std::string document = read("mods/vd2740/logs/" + file);
    // The parameters that open an entry of either soldier. The location is "(unknown)" because
    // neither player 4 nor player 5 was added to the game.
    const auto player = [](int id) {
        return "    <vd:param type=\"int\" name=\"player_id\">" + std::to_string(id) +
               "</vd:param>\n    <vd:param type=\"string\" name=\"player_location\">(unknown)</vd:param>\n";
    };
    const auto param = [](const char* type, const char* name, const std::string& value) {
        return std::string("    <vd:param type=\"") + type + "\" name=\"" + name + "\">" + value + "</vd:param>\n";
    };
    // Comparing with a list of one element checks the number of entries as well as their content,
    // so a second begin would fail here.
    EXPECT_EQ(eventsNamed(document, "beginMedPack"),
              std::vector<std::string>{">\n" + player(4) + param("int", "medpack_status", "17") +
                                       param("int", "healed_player", "6")});
    EXPECT_EQ(eventsNamed(document, "endMedPack"),
              std::vector<std::string>{">\n" + player(4) + param("int", "medpack_status", "17")});
    EXPECT_EQ(eventsNamed(document, "beginRepair"),
              std::vector<std::string>{">\n" + player(5) + param("int", "repair_status", "9") +
                                       param("string", "vehicle_type", "jeep") +
                                       param("int", "vehicle_player", "6")});
    EXPECT_EQ(eventsNamed(document, "endRepair"),
              std::vector<std::string>{">\n" + player(5) + param("int", "repair_status", "9")});
    // The lists above are gathered by name and say nothing about the order between names, so the
    // places in the document are compared. Both names are known to be present by now, so find
    // gives real positions.
    EXPECT_LT(document.find("beginMedPack"), document.find("endMedPack"));
    EXPECT_LT(document.find("beginRepair"), document.find("endRepair"));
}

}  // namespace
}  // namespace eventlogwritertest
}  // namespace kesk::vd::testing
