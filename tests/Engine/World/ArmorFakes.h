#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/MemoryPool.h"
#include "Engine/Geom/Terrain/NullTerrain.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/Armor.h"
#include "Engine/World/ArmorKillCounter.h"
#include "Engine/World/BObject.h"
#include "Engine/World/Lod/LodSelectors.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "support/LayeredSimpleObjectGame.h"
#include "support/PhysicsNodeFake.h"
#include "WorldFakes.h"

namespace worldtest {

// Makes armorPool for the life of a test and checks that every armour came back.
class ScopedArmorPool : public ScopedPool<IMemoryPool*> {
public:
    ScopedArmorPool() : ScopedPool(armorPool, sizeof(Armor), 128) {}
};

// Gives `object` a new armour full at `hitPoints`; the object holds the one reference and the test may change it.
inline Armor* fitArmor(IObject& object, float hitPoints) {
    auto* armor = new Armor(nullptr);
    armor->setMaxHitPoints(hitPoints);
    armor->setHitPoints(hitPoints);
    object.setComponent(IID_IArmor, armor);
    armor->release();
    return armor;
}

// A plain object that writes what reaches it into the test's log. It keeps its own children, so effects and
// level-of-detail objects can hang below it without the physics a real tree needs.
class LoggingObject : public BObject<IObject> {
public:
    LoggingObject(IObjectTemplate* objectTemplate, std::string name, std::vector<std::string>* log)
        : BObject<IObject>(objectTemplate), tag(std::move(name)), m_log(log) {}
    uint32_t addRef() override { return ++m_refs; }
    uint32_t release() override {
        const uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
    void releaseSelf() override { release(); }

    void init() override { m_log->push_back("init " + tag); }
    void kill() override {
        m_log->push_back("kill " + tag);
        if (m_parent) m_parent->removeChild(this);
    }
    void handleMessage(uint32_t message, uint32_t argument) override {
        std::string entry = tag + " message " + std::to_string(message) + " " + std::to_string(argument);
        if (armor && !armor->isReportingDamageState()) entry += " unreported";
        m_log->push_back(entry);
    }
    IObject* getFirstChild() override { return m_firstChild; }
    void addChild(IObject* child) override {
        child->m_parent = this;
        child->m_nextSibling = nullptr;
        IObject** end = &m_firstChild;
        while (*end) end = &(*end)->m_nextSibling;
        *end = child;
    }
    void removeChild(IObject* child) override {
        for (IObject** at = &m_firstChild; *at; at = &(*at)->m_nextSibling)
            if (*at == child) {
                *at = child->m_nextSibling;
                child->m_parent = nullptr;
                child->m_nextSibling = nullptr;
                return;
            }
    }
    void setRelativeTransform(const Mat4& transform) override { relative = transform; }
    float getRadius() override { return radius; }

    std::string tag;
    IArmor* armor = nullptr;
    Mat4 relative;
    float radius = 1.0f;

protected:
    ~LoggingObject() override = default;

private:
    std::vector<std::string>* m_log;
    IObject* m_firstChild = nullptr;
    uint32_t m_refs = 1;
};

// The destroyable selector, telling the log when it switches its destroyed look.
class LoggingSelector2 final : public DistCompareLodSelector2 {
public:
    explicit LoggingSelector2(std::vector<std::string>* log) : m_log(log) {}
    ~LoggingSelector2() override = default;
    void setDestroyed(bool destroyed) override {
        m_log->push_back("lod destroyed " + std::to_string(destroyed));
        DistCompareLodSelector2::setDestroyed(destroyed);
    }

private:
    std::vector<std::string>* m_log;
};

// The inside/outside selector, which has no destroyed look.
class InsideOutsideSelector final : public DistCompareLodSelector {
public:
    ~InsideOutsideSelector() override = default;
};

// A level-of-detail child with a selector of the kind given by its class id.
class LodChild final : public LoggingObject, public ILodObject {
public:
    LodChild(IObjectTemplate* objectTemplate, std::vector<std::string>* log, uint32_t selectorClass)
        : LoggingObject(objectTemplate, "lod", log), m_destroyable(log) {
        m_selector = selectorClass == CID_DistCompareLodSelector2 ? static_cast<ILodSelector*>(&m_destroyable)
                                                                  : static_cast<ILodSelector*>(&m_insideOutside);
    }
    uint32_t addRef() override { return LoggingObject::addRef(); }
    uint32_t release() override { return LoggingObject::release(); }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_ILodObject) return static_cast<ILodObject*>(this);
        return LoggingObject::queryInterface(iid);
    }
    ILodSelector* getLodSelector() override { return m_selector; }
    const std::vector<IObject*>& getChildren() override { return m_levels; }

private:
    ~LodChild() override = default;
    LoggingSelector2 m_destroyable;
    InsideOutsideSelector m_insideOutside;
    ILodSelector* m_selector;
    std::vector<IObject*> m_levels;
};

// The game's side of the damage road: a server part that logs each call and sends the damage back to the armour,
// as the owner object's damage path does. `serverPart` off makes it a client's game.
class FakeArmorServer final : public testsupport::LayeredSimpleObjectGame, public IArmorKillCounter {
public:
    explicit FakeArmorServer(std::vector<std::string>* log) : m_log(log) { armorKillCounter = this; }
    ~FakeArmorServer() override { armorKillCounter = nullptr; }
    bool hasServerPart() override { return serverPart; }
    bool damageObject(IObject*, float amount, int32_t attacker, int32_t team, int32_t weapon, const Vec3&,
                      int32_t, bool, bool countTeamKill) override {
        m_log->push_back("damage " + number(amount) + " " + std::to_string(attacker) + " " + std::to_string(team) +
                         " " + std::to_string(weapon) + " " + std::to_string(countTeamKill));
        if (armor) armor->addDamage(amount);
        return true;
    }
    void handleExplosion(const Vec3& position, float radius, int32_t material, float damage, int32_t attacker,
                         int32_t sparedArmour, int32_t team, int32_t weapon, float force, IObject*, float scale,
                         bool countTeamKill, int32_t flags) override {
        m_log->push_back("explosion " + number(position.x) + "/" + number(position.y) + "/" + number(position.z) +
                         " r" + number(radius) + " m" + std::to_string(material) + " d" + number(damage) + " a" +
                         std::to_string(attacker) + " " + std::to_string(sparedArmour) + " " + std::to_string(team) +
                         " " + std::to_string(weapon) + " f" + number(force) + " s" + number(scale) + " tk" +
                         std::to_string(countTeamKill) + " " + std::to_string(flags));
    }
    void countDestroyedTemplate(int32_t playerId, uint32_t templateId) override {
        m_log->push_back("count " + std::to_string(playerId) + " " + std::to_string(templateId));
    }

    IArmor* armor = nullptr;
    bool serverPart = true;

    static std::string number(float value) {
        std::string out = std::to_string(value);
        out.erase(out.find_last_not_of('0') + 1);
        if (!out.empty() && out.back() == '.') out.pop_back();
        return out;
    }

private:
    std::vector<std::string>* m_log;
};

// Water and ground the test sets, the same everywhere.
class FakeGround final : public geom::NullTerrain {
public:
    FakeGround() { geom::terrain = this; }
    ~FakeGround() override { geom::terrain = nullptr; }
    float getWaterHeight(float, float) override { return water; }
    float getHeightAndNormal(float, float, Vec3& n) override {
        n = normal;
        return ground;
    }

    float water = -1000.0f;
    float ground = -1000.0f;
    Vec3 normal{0, 1, 0};
};

class SleepyPhysicsNode final : public testsupport::PhysicsNodeFake {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    bool isSleeping() override { return sleeping; }

    bool sleeping = false;
};

}  // namespace worldtest

namespace worldtest {

// A template with a class id and a running id of the test's choice.
class IdTemplate : public FakeTemplate {
public:
    IdTemplate(std::string name, uint32_t classId, uint32_t id = 0)
        : FakeTemplate(std::move(name)), m_classId(classId), m_id(id) {}
    uint32_t getClassId() override { return m_classId; }
    uint32_t getId() const override { return m_id; }

private:
    uint32_t m_classId;
    uint32_t m_id;
};

}  // namespace worldtest
