/*
 * Lays decals as four-cornered records in an emitter's list and manages the emitters' lifetimes.
 * The manager creates emitters and holds a counted reference to each, while callers get a plain
 * pointer. Both classes delete themselves when their own count reaches zero.
 */
#include "Engine/World/Effects/Decal.h"

#include "Engine/Io/File/System.h"

namespace kesk::orn2::world {

uint32_t DecalEmitter::release() {
    const uint32_t left = --m_refCount;
    if (left == 0) delete this;
    return left;
}

IBase* DecalEmitter::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IDecalEmitter: return interfaceOf<IDecalEmitter>(this);
        case IID_IObjectComponent: return interfaceOf<IObjectComponent>(this);
        default: return nullptr;
    }
}

void DecalEmitter::addDecal(const Vec3& p, const Vec3& n, uint32_t value) {
    DecalRecord* record = nullptr;
    if (m_decals.size() < c_maxDecals) {
        record = &m_decals.emplace_back();
    } else {
        // At 128 records the list stops growing and the front record is filled again in place.
        record = &m_decals.front();
    }
    record->value = value;
    // a = (0, 1, 0) x n, b = n x a.
    const Vec3 a(n.z, 0.0f, -n.x);
    // For n = (0, 0, 1), a is (1, 0, 0) and b is (0, 1, 0), so the corners lie at p plus (1, 1,
    // 0), (-1, 1, 0), (-1, -1, 0) and (1, -1, 0): a square two units wide, centred on p.
    const Vec3 b(n.y * a.z - n.z * a.y, n.z * a.x - n.x * a.z, n.x * a.y - n.y * a.x);
    const Vec3 corners[4] = {
        Vec3(p.x + a.x + b.x, p.y + a.y + b.y, p.z + a.z + b.z),
        Vec3(p.x + b.x - a.x, p.y + b.y - a.y, p.z + b.z - a.z),
        Vec3(p.x - b.x - a.x, p.y - b.y - a.y, p.z - b.z - a.z),
        // The corner that closes the square.
        Vec3(p.x + a.x - b.x, p.y + a.y - b.y, p.z + a.z - b.z),
    };
    constexpr float c_texture[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        DecalVertex& vertex = record->vertices[i];
        vertex.position = corners[i];
        vertex.colour = 0xFFFFFFFFu;
        vertex.u = c_texture[i][0];
        vertex.v = c_texture[i][1];
    }
    record->time = static_cast<float>(io::getSystemTime());
}

DecalManager::~DecalManager() {
    // A manager built later has already taken the global pointer, so it is cleared only while it
    // still names this one.
    if (decalManager == this) decalManager = nullptr;
    m_emitters.clear();
}

uint32_t DecalManager::release() {
    const uint32_t left = --m_refCount;
    if (left == 0) delete this;
    return left;
}

IBase* DecalManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IDecalManager) return interfaceOf<IDecalManager>(this);
    return nullptr;
}

IDecalEmitter* DecalManager::createDecalEmitter() {
    auto* emitter = new DecalEmitter(this);
    // The list keeps the creation reference: it holds the only one.
    m_emitters.push_back(RefPtr<DecalEmitter>::adopt(emitter));
    return emitter;
}

}  // namespace kesk::orn2::world
