#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/Kits/ItemTemplate.h"

namespace kesk::orn2::world {

// The template of a kit: an item whose children are the weapons and kit parts a soldier takes from it, with its
// kit type, team, icons and per-team names, and how long a dropped kit lies in the world. Kits do not turn.
class KitTemplate final : public ItemTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_KitTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    // The level's kit made once while it loads: broken kit data is a fatal report here, before any player can
    // ask for the kit.
    void preCache() override;

    void addWeaponIcon(const std::string& icon) { m_weaponIcons.push_back(icon); }
    // A team that has an entry keeps its first one.
    void setKitIcon(int32_t team, const std::string& icon) { m_kitIcons.emplace(team, icon); }
    void setKitName(int32_t team, const std::string& name) { m_kitNames.emplace(team, name); }
    void setKitActiveName(int32_t team, const std::string& name) { m_kitActiveNames.emplace(team, name); }
    // Empty for a team without an entry.
    const std::string& getKitIcon(int32_t team) const { return lookUp(m_kitIcons, team); }
    const std::string& getKitName(int32_t team) const { return lookUp(m_kitNames, team); }
    const std::string& getKitActiveName(int32_t team) const { return lookUp(m_kitActiveNames, team); }

    // Seconds from a kit's enable to its destruction in a networked game.
    float m_timeToLiveAftherDeath = 30.0f;
    // The item children's slots in child order, filled by the first kit made.
    std::vector<int32_t> m_itemIndexes;
    vd::KitType m_type = vd::KTNumTypes;
    int32_t m_kitTeam = 0;
    std::string m_healthBarIcon;
    std::string m_healthBarFullIcon;
    std::vector<std::string> m_weaponIcons;
    std::map<int32_t, std::string> m_kitIcons;
    std::map<int32_t, std::string> m_kitNames;
    std::map<int32_t, std::string> m_kitActiveNames;

private:
    KitTemplate() { m_yawSpeed = 0.0f; }
    ~KitTemplate() override = default;

    static const std::string& lookUp(const std::map<int32_t, std::string>& entries, int32_t team);
};

}  // namespace kesk::orn2::world
