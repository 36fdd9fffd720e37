#include "Platform/MasterStandIn.h"

#include <gtest/gtest.h>

#include <string>

#include "support/UdpPeer.h"

namespace kesk::vd {
namespace masterstandintest {
namespace {

TEST(MasterStandInTest, ValidationValuesAreTheServicesCipherInBase64) {
    struct Case {
        const char* key;
        std::string challenge;
        const char* expected;
    };
    // Both four-byte challenges give eight characters that end in AA, where usual base64 would end
    // in ==. Six bytes fill two groups of four exactly.
    const Case cases[] = {
        {"Tq8dLx", "abcd", "EA6IrgAA"},
        {"Tq8dLx", "ABCDEF", "mIaugX6a"},
        {"", "abcd", "hdJR7gAA"},
        {"Tq8dLx", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(MasterStandIn::expectedValidation(c.key, c.challenge), c.expected) << c.key;

    MasterStandIn master;
    master.setSecretKey("Tq8dLx");
    // The value ends at the next backslash or at the end of the text, so the keys after it change
    // nothing.
    EXPECT_TRUE(master.checkValidate("\\validate\\EA6IrgAA\\weight\\10\\final\\", "abcd"));
    EXPECT_TRUE(master.checkValidate("\\validate\\EA6IrgAA", "abcd"));
    EXPECT_FALSE(master.checkValidate("\\validate\\EA6IrgAB\\final\\", "abcd"));
    EXPECT_FALSE(master.checkValidate("\\validate\\EA6IrgAA\\final\\", "abce"));
    EXPECT_FALSE(master.checkValidate("\\final\\", "abcd"));
    master.setSecretKey("other!");
    EXPECT_FALSE(master.checkValidate("\\validate\\EA6IrgAA\\final\\", "abcd"));
}

TEST(MasterStandInTest, RecordsWhatArrivesAndSendsItsQueries) {
    MasterStandIn master;
    ASSERT_TRUE(master.open());
    ASSERT_NE(master.port(), 0);
    vdtest::UdpPeer server;
    ASSERT_TRUE(server.ok());

    server.sendTo(master.port(), "\\heartbeat\\23000\\gamename\\valdrun2740");
    server.sendTo(master.port(), "\\hb\\14690\\vd2740");
    server.sendTo(master.port(), std::string("V\x01\x02\x03\x04", 5));
    size_t taken = 0;
    // One poll may take fewer than three datagrams, so the counts are summed; 20 rounds bound the
    // wait if one is lost.
    for (int round = 0; round < 20 && taken < 3; ++round) taken += master.poll(100);
    ASSERT_EQ(master.received().size(), 3u);
    EXPECT_EQ(master.received()[0].fromPort, server.port());
    EXPECT_EQ(master.receivedStartingWith("\\heartbeat\\"),
              std::vector<std::string>{"\\heartbeat\\23000\\gamename\\valdrun2740"});
    EXPECT_EQ(master.receivedStartingWith("\\hb\\"), std::vector<std::string>{"\\hb\\14690\\vd2740"});
    // The four bytes after V are read lowest first: 01 02 03 04 gives 0x04030201.
    EXPECT_EQ(master.verifyAnswer(), 0x04030201u);
    master.clearReceived();
    EXPECT_FALSE(master.verifyAnswer().has_value());

    ASSERT_TRUE(master.sendSecure(server.port(), "abcd"));
    ASSERT_TRUE(master.sendVerify(server.port(), {1, 2, 3, 4, 5, 6, 7, 8}));
    const auto secure = server.receive(1000);
    ASSERT_TRUE(secure);
    EXPECT_EQ(secure->text, "\\secure\\abcd");
    EXPECT_EQ(secure->port, master.port());
    const auto verify = server.receive(1000);
    ASSERT_TRUE(verify);
    EXPECT_EQ(verify->text, std::string("v\x01\x02\x03\x04\x05\x06\x07\x08", 9));

    master.close();
    EXPECT_FALSE(master.isOpen());
    EXPECT_FALSE(master.sendSecure(server.port(), "abcd"));
    EXPECT_EQ(master.poll(0), 0u);
}

}  // namespace
}  // namespace masterstandintest
}  // namespace kesk::vd
