/*
 * Works out how many ghosts a client holds for good and warns when a full server would need more
 * than there are ids. countPermanentGhosts counts the level's descriptors from the network
 * manager, then walks the soldier and kit templates with a Counter to find what a player adds. The
 * Counter gathers template names along the way, and reportGhostIdBudget turns the finished budget
 * into a log line. Both managers are read as they stand, so the level and its templates have to be
 * loaded before the count.
 */
#include "Game/Ghosts/GhostIdBudget.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "Engine/Core/LogMessage.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IBundleTemplate.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/NetworkableInfo.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"
#include "Engine/World/Weapons/ProjectileReserve.h"
#include "Engine/World/Weapons/ProjectileTemplate.h"
#include "Game/Ghosts/GhostManager.h"

namespace kesk::vd {

using namespace kesk::orn2;
using world::IObjectTemplate;

namespace {

// One instance serves a whole count: the numbers are returned by each call, while the names build
// up over all of them, without duplicates.
class Counter {
public:
    Counter(world::IObjectTemplateManager& templates, world::INetworkableInfoManager& infos)
        : m_templates(templates), m_infos(infos) {}

    // The objects of the template and its children that are replicated for good, their templates named.
    uint32_t objectsOf(IObjectTemplate* objectTemplate, int depth = 0) {
        // A child list may name its own template: a tree deeper than any real one is cut.
        if (!objectTemplate || depth > 8) return 0;
        uint32_t count = 0;
        if (isPermanent(objectTemplate)) {
            ++count;
            names.insert(objectTemplate->getName());
        }
        // The reserve is counted whether or not the weapon itself is permanent, since its rounds
        // take ids of their own.
        if (objectTemplate->queryClass(world::CID_FireArmsTemplate)) count += reserveOf(objectTemplate);
        IBase* found = objectTemplate->queryInterface(world::IID_IBundleTemplate);
        auto* bundle = found ? static_cast<world::IBundleTemplate*>(found) : nullptr;
        // A child listed twice counts twice, and a name without a template adds 0. A template that
        // is no bundle skips the loop.
        for (int32_t i = 0; bundle && i < bundle->getNumberOfChilds(); ++i)
            count += objectsOf(m_templates.getTemplate(bundle->getChildName(i)), depth + 1);
        return count;
    }

    std::set<std::string> names;

private:
    bool isPermanent(IObjectTemplate* objectTemplate) {
        const world::NetworkableInfo* info = m_infos.getInfo(objectTemplate->getNetworkableInfo());
        // A negative base priority marks an object as permanent, the same sign by which
        // GhostManager::addGhost knows one. A template without networkable info is not replicated
        // for good.
        return info && info->getBasePriority() < 0.0f;
    }

    // A weapon's reserve of networked rounds, made with the weapon.
    uint32_t reserveOf(IObjectTemplate* weaponTemplate) {
        auto* weapon = dynamic_cast<world::FireArmsTemplate*>(weaponTemplate);
        IObjectTemplate* round = weapon ? m_templates.getTemplate(weapon->m_projectileTemplate) : nullptr;
        auto* projectile = dynamic_cast<world::ProjectileTemplate*>(round);
        // Also ends here when the weapon names no projectile template, as the cast of a null
        // pointer is null.
        if (!projectile || !isPermanent(projectile)) return 0;
        const int32_t size = world::ProjectileReserve::sizeFor(*weapon, *projectile);
        if (size <= 0) return 0;
        names.insert(projectile->getName());
        return static_cast<uint32_t>(size);
    }

    world::IObjectTemplateManager& m_templates;
    world::INetworkableInfoManager& m_infos;
};

// Gives an empty name for a descriptor whose first networkable belongs to no object; the caller
// still counts such a ghost but lists no name for it.
std::string templateOf(io::NetworkableDescriptor* descriptor) {
    world::NetworkableObjectBase* part = world::networkableObjectPartOf(descriptor ? descriptor->first() : nullptr);
    world::IObject* object = part ? part->getObject() : nullptr;
    return object && object->m_template ? object->m_template->getName() : std::string();
}

}  // namespace

GhostIdBudget countPermanentGhosts(io::NetworkManager& net, world::IObjectTemplateManager& templates,
                                   world::INetworkableInfoManager& infos) {
    GhostIdBudget budget;
    Counter counter(templates, infos);
    for (const auto& [id, descriptor] : net.getAlwaysReplicatedDescriptors()) {
        ++budget.levelGhosts;
        if (std::string name = templateOf(descriptor); !name.empty()) counter.names.insert(name);
    }
    // The largest of each is kept, not the sum: soldiers of 1 and 2 objects and kits of 4 and 7
    // make 1 + 2 + 7 = 10 a player. Names are still gathered from every soldier and kit walked,
    // the smaller ones too.
    uint32_t soldier = 0;
    uint32_t kit = 0;
    for (IObjectTemplate* objectTemplate : templates.getTemplateList()) {
        if (!objectTemplate) continue;
        const uint32_t classId = objectTemplate->getClassId();
        if (classId == world::CID_KitTemplate) kit = std::max(kit, counter.objectsOf(objectTemplate));
        if (classId == world::CID_VDSoldierTemplate) soldier = std::max(soldier, counter.objectsOf(objectTemplate));
    }
    // The player itself replicates for good, as a networkable of no object.
    budget.perPlayer = 1 + soldier + kit;
    // The set is already sorted and free of duplicates, which gives the list its name order.
    budget.templates.assign(counter.names.begin(), counter.names.end());
    return budget;
}

bool reportGhostIdBudget(const GhostIdBudget& budget, int32_t maxPlayers) {
    // With 100 ghosts of the level, 10 a player and 32 players this is 420. A need that exactly
    // equals the number of ids still fits and is not reported.
    const uint32_t needed = budget.atPlayerLimit(maxPlayers);
    if (needed <= GhostManager::c_ghostIds) return false;
    std::ostringstream names;
    for (size_t i = 0; i < budget.templates.size(); ++i) names << (i ? ", " : "") << budget.templates[i];
    // In the text log, where a host reads what the level's load found.
    VD_LOG(c_DTLog) << "Always replicated objects pass the " << GhostManager::c_ghostIds
                        << " ghost ids of a client at " << maxPlayers << " players: " << budget.levelGhosts
                        << " of the level and " << budget.perPlayer << " a player make " << needed
                        << "; templates: " << names.str();
    return true;
}

}  // namespace kesk::vd
