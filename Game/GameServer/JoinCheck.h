#pragma once
#include <cstdint>
#include <string>

#include "Game/GameServer/JoinHandshake.h"

namespace kesk::vd {

class ClientConnection;
class IGameServerOwner;

// What a joining client is checked against: the handshake constant its challenge answer must give, the CRC-32 of
// the object archives its content answer is weighed with, and what the server hands every client with the level
// (the template checksum and the session id's prefix). The values are read when hosting starts.
class JoinCheck {
public:
    // The handshake constant back to its value, and the CRC-32 of the base mod's (0) and the running mod's (1)
    // object archive, read again; without an owner there is no running mod.
    void prepare(const IGameServerOwner* owner);
    // Whether the answer word, with the connection's challenge, gives the handshake constant.
    bool checkChallengeResponse(const ClientConnection& connection, uint32_t answer) const;
    // Whether a client's content answer passes the owner's content check: at level 1 a dedicated server takes the
    // level's first listed checksum, a listen server its own archive's word; at level 2 either, or any listed one.
    // Any other level passes everything.
    bool contentPasses(const ClientConnection& connection, uint32_t answer, const IGameServerOwner* owner) const;
    // The CRC-32 of that archive; false when it was not read, or for another index.
    bool getContentCrc(int32_t which, uint32_t& crc) const;

    // The value every client proves it knows when it answers the challenge; a version check, not a secret.
    void setHandshakeConstant(uint32_t value) { m_handshakeConstant = value; }
    uint32_t getHandshakeConstant() const { return m_handshakeConstant; }
    // The template checksum the start stored; the joining clients get it with the level.
    void setTemplateChecksum(uint8_t checksum) { m_templateChecksum = checksum; }
    uint8_t getTemplateChecksum() const { return m_templateChecksum; }
    void setSessionIdPrefix(const std::string& prefix) { m_sessionIdPrefix = prefix; }
    const std::string& getSessionIdPrefix() const { return m_sessionIdPrefix; }

private:
    uint32_t m_handshakeConstant = c_joinHandshakeConstant;
    // CRC-32 of the base mod's object archive and of the running mod's, with whether each could be read.
    uint32_t m_contentCrc[2] = {};
    bool m_contentCrcRead[2] = {};
    uint8_t m_templateChecksum = 0;
    std::string m_sessionIdPrefix;
};

}  // namespace kesk::vd
