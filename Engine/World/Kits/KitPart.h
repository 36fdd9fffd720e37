#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "Engine/World/Bundle.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"

namespace kesk::orn2::world {

// A bone id the shared bone-name table never gives.
constexpr uint16_t c_noKitPartBone = 0xFFFF;

// The template of a kit part: the bone of the soldier it hangs on (by its id in the shared bone-name table), how
// many bone matrices it copies there, and the geometry it shows for each team. Active kit part templates are kit
// part templates with the active flag on.
class KitPartTemplate : public BundleTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_KitPartTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;

    // The name's id, added to the shared table when it is new (names compare without regard to case).
    void setBoneName(const std::string& name);
    // As the shared table spells it; its fallback text for an id it does not hold.
    std::string getBoneName();
    uint16_t getBoneId() const { return m_boneId; }
    void setCopyLinksCount(int32_t count) { m_copyLinksCount = count; }
    int32_t getCopyLinksCount() { return m_copyLinksCount; }
    // A team that has an entry keeps its first one.
    void setTeamGeometry(int32_t team, const std::string& geometryName) { m_teamGeometry.emplace(team, geometryName); }
    // The team's entry, else team 0's; null for neither.
    const std::string* findTeamGeometry(int32_t team) const;
    bool isActive() const { return m_active; }

protected:
    KitPartTemplate() = default;
    ~KitPartTemplate() override = default;

    bool m_active = false;

private:
    uint16_t m_boneId = c_noKitPartBone;
    int32_t m_copyLinksCount = 0;
    std::map<int32_t, std::string> m_teamGeometry;
};

// A piece of a kit the soldier wears on a bone of its skeleton, showing its team's geometry.
class KitPart : public Bundle {
public:
    explicit KitPart(KitPartTemplate* objectTemplate) : Bundle(objectTemplate) {}

    // Stores the team and shows the template's geometry of that team or, failing that, of team 0; with neither
    // the geometry stays as the template made it.
    void setTeam(int32_t team);
    int32_t getTeam() const { return m_team; }
    bool isActive() const { return getKitPartTemplate()->isActive(); }
    KitPartTemplate* getKitPartTemplate() const;

protected:
    ~KitPart() override = default;

private:
    int32_t m_team = 0;
};

static_assert(sizeof(KitPart) <= c_objectPoolElementSize, "KitPart does not fit objectPool");

}  // namespace kesk::orn2::world
