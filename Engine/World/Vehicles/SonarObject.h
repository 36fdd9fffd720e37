#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/World/Bundle.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"

namespace kesk::orn2::world {

// The template of a ship's or a submarine's sonar part: how far it listens, whether it listens at all (one that
// does not is only heard), and whether its contact list looks up instead of down. Its settings are not written back
// with the template: it saves the bundle's lines only.
class SonarObjectTemplate final : public BundleTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_SonarObjectTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;

    // Metres. At 0 or below nothing is heard or listed: every interval and depth is a share of it.
    float m_detectionRadius = 50.0f;
    bool m_scanForEnemySonars = false;
    bool m_enableRadarMode = false;

private:
    SonarObjectTemplate() = default;
    ~SonarObjectTemplate() override = default;
};

// An object and how deep below the sonar it lies, as a share of the radius (0 at the sonar's height, 1 at the
// radius below; up to 2 above it in radar mode).
using SonarContacts = std::vector<std::pair<IObject*, float>>;

// A sonar part. It serves the player of the machine it runs on: while that player sits in a submarine or sonar
// position it listens for the enemy sonars of occupied positions and pings, the sooner the nearer the enemy. The
// position switches its update on while occupied; it starts with it off. The dedicated server has no such player,
// so there its update does nothing.
class SonarObject final : public Bundle {
public:
    explicit SonarObject(SonarObjectTemplate* objectTemplate);

    // Never drawn: the base's init shows what its template does not hide.
    void init() override;
    void update(float dt, uint32_t updateFlags) override;
    // One listening pass: the nearest enemy's interval becomes the pending ping unless a sooner one is pending.
    void scan();
    // The armoured objects in range below the sonar (above it in radar mode).
    void getContacts(SonarContacts& contacts);

    SonarObjectTemplate* getSonarTemplate() const { return m_sonarTemplate; }

    // Seconds to the next scan, and to the next ping (0: none pending).
    float m_scanTimer = 0.0f;
    float m_pingTimer = 0.0f;

private:
    ~SonarObject() override = default;

    SonarObjectTemplate* m_sonarTemplate;
};

static_assert(sizeof(SonarObject) <= c_objectPoolElementSize, "SonarObject does not fit objectPool");

// The first sonar part below the object, child by child, each child before what lies below it; null for none.
IObject* findSonarObject(IObject* object);

}  // namespace kesk::orn2::world
