/*
 * Prints packet results through their stream operator and compares the text, for values with a
 * name and for values without one.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Engine/Io/Net/PacketResult.h"

namespace packetresulttest {
namespace {

using namespace kesk::orn2::io;

std::string printed(uint32_t value) {
    std::ostringstream out;
    out << PacketResult(value);
    return out.str();
}

TEST(PacketResultTest, PrintsEveryNamedValue) {
    // The position in the table is the numeric value, so a new name must go in at its own number;
    // the null at 3 marks a gap that prints Unknown.
    const char* names[] = {"PROk",           "PRNewConnection",      "PRServerIsFull",       nullptr,
                           "PRConnectFailed", "PRInvalidParam",       "PRSocketFailed",       "PRAllocFailed",
                           "PRNoPacket",     "PRFailed",             "PRTimeOut",            "PRIgnored",
                           "PRSystem",       "PRDisconnect",         "PRRecvBufferOverflow", "PRSendBufferOverflow",
                           "PRPacketTooBig", "PRInvalidPassword",    "PRConnecting"};
    for (uint32_t v = 0; v < sizeof(names) / sizeof(names[0]); ++v) EXPECT_EQ(printed(v), names[v] ? names[v] : "Unknown") << v;
    EXPECT_EQ(printed(30), "PRInvalidReservedPassword");
    EXPECT_EQ(PRInvalidReservedPassword, 30u);
}

TEST(PacketResultTest, ValuesWithoutANamePrintUnknown) {
    // Covers gaps between names, both neighbours of the named 30, and the largest 32-bit value.
    for (uint32_t v : {3u, 19u, 22u, 23u, 24u, 29u, 31u, 0xFFFFFFFFu}) EXPECT_EQ(printed(v), "Unknown") << v;
}

}  // namespace
}  // namespace packetresulttest
