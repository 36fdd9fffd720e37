/*
 * Weighs the two answer words of a joining client, the handshake's and the content's. Both come
 * XORed with the connection's challenge word, so each check XORs that word in again before it
 * compares. The content check of a listen server uses the CRC that prepare reads, so prepare has
 * to run first.
 */
#include "Game/GameServer/JoinCheck.h"

#include <list>

#include "Engine/Core/Crc32.h"
#include "Engine/Io/File/System.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/GameServer/IGameServerOwner.h"

namespace kesk::vd {

using namespace kesk::orn2;

void JoinCheck::prepare(const IGameServerOwner* owner) {
    m_handshakeConstant = c_joinHandshakeConstant;
    m_contentCrcRead[0] = io::computeFileCrc32("Mods/VD2740/Archives/objects.okr", m_contentCrc[0], 0, 0);
    m_contentCrcRead[1] =
        owner && io::computeFileCrc32(owner->getModPath() + "/Archives/objects.okr", m_contentCrc[1], 0, 0);
}

bool JoinCheck::checkChallengeResponse(const ClientConnection& connection, uint32_t answer) const {
    return (answer ^ challengeWord(connection.getChallenge())) == m_handshakeConstant;
}

bool JoinCheck::contentPasses(const ClientConnection& connection, uint32_t answer,
                              const IGameServerOwner* owner) const {
    answer ^= challengeWord(connection.getChallenge());
    const int32_t level = owner ? owner->getServerContentCheck() : 0;
    if (level != 1 && level != 2) return true;
    const bool dedicated = !owner || owner->isDedicatedServer();
    const bool ownWord = !dedicated && answer == (m_contentCrc[1] ^ c_contentCheckMixConstant);
    const std::list<unsigned> listed = owner ? owner->getLevelContentCrcs() : std::list<unsigned>();
    // With A and B listed, a dedicated server at level 1 takes only A, while level 2 takes B as
    // well; an empty list refuses everyone here.
    if (level == 1) return dedicated ? !listed.empty() && listed.front() == answer : ownWord;
    bool passed = ownWord;
    for (unsigned crc : listed) passed = passed || crc == answer;
    return passed;
}

bool JoinCheck::getContentCrc(int32_t which, uint32_t& crc) const {
    if (which != 0 && which != 1) return false;
    // Written even when the archive was not read, so callers must go by the returned flag.
    crc = m_contentCrc[which];
    return m_contentCrcRead[which];
}

}  // namespace kesk::vd
