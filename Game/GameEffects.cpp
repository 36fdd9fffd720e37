// Effects placed along a direction, and the template checksum the clients compare.
#include <cstdint>
#include <list>

#include "Engine/Core/Mat4.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Game/Game.h"

namespace kesk::vd {

using namespace kesk::orn2;

// The given direction becomes the up axis, row 1 of the matrix, while right and forward start from
// the new object's own placement. The result is null on a dedicated server, without an owner or a
// template, or when the template creates nothing.
world::IObject* Game::createEffect(const Vec3& position, world::IObjectTemplate* effectTemplate, const Vec3& direction) {
    // A dedicated server shows nothing.
    if (!m_owner || m_owner->isDedicatedServer() || !effectTemplate) return nullptr;
    world::IObject* effect = effectTemplate->createObject();
    if (!effect) return nullptr;
    effect->setPosition(position);
    // Read only after the position is set, because this matrix is written back whole below.
    Mat4 transform = world::placementOf(effect);
    Vec3 right = transform.row(0);
    Vec3 up = direction;
    Vec3 forward = transform.row(2);
    // Axes that cannot be made orthonormal are left as they came out.
    orthonormalizeAxes(right, up, forward);
    transform.setRow(0, right);
    transform.setRow(1, up);
    transform.setRow(2, forward);
    world::setObjectTransform(effect, transform);
    effect->init();
    effect->handleMessage(0, 0);
    return effect;
}

world::IObject* Game::createHitEffect(const Vec3& position, world::IObjectTemplate* effectTemplate, const Vec3& direction,
                               float, float) {
    return createEffect(position, effectTemplate, direction);
}

// The sum is taken modulo 255, so the order of the templates does not change it; without a manager
// it is 0.
uint8_t Game::computeTemplateChecksum() {
    if (!world::objectTemplateManager) return 0;
    uint8_t sum = 0;
    for (world::IObjectTemplate* objectTemplate : world::objectTemplateManager->getTemplateList()) {
        if (!objectTemplate) continue;
        // Characters count as signed, and adding 510 keeps the dividend positive: byte 0xFF on a
        // sum of 0 gives (0 - 1 + 510) % 255 = 254.
        for (const char c : objectTemplate->getName())
            sum = static_cast<uint8_t>((static_cast<int32_t>(sum) + static_cast<int32_t>(static_cast<int8_t>(c)) +
                                        255 * 2) %
                                       255);
    }
    return sum;
}

}  // namespace kesk::vd
