/*
 * Checks which geometries and effect objects setViewModifierRecursive reaches, and in what order.
 * Two fakes append each value they receive to one string log, so a single vector comparison covers
 * both reach and order. The test builds a small object tree by hand, walks it from the soldier and
 * then from a kit part, and compares the log after each walk.
 */
#include "Engine/World/ViewModifierWalk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ArmorFakes.h"
#include "Engine/Fx/EffectBundleTemplate.h"
#include "Engine/Geom/IViewModifier.h"

namespace worldtest {
namespace viewmodifierwalktest {
namespace {

// A geometry that takes a view modifier and writes who got which into the shared log.
class ModifiedGeometry final : public FakeGeometry, public geom::IViewModifier {
public:
    ModifiedGeometry(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    // Reference counting and interface lookup come in through both bases, so these overrides send
    // both to FakeGeometry and one object keeps one count.
    uint32_t addRef() override { return FakeGeometry::addRef(); }
    uint32_t release() override { return FakeGeometry::release(); }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == geom::IID_IViewModifier) return static_cast<geom::IViewModifier*>(this);
        return FakeGeometry::queryInterface(iid);
    }
    void setViewModifier(uint32_t value) override { m_log->push_back(m_name + " " + std::to_string(value)); }
    void setFov(float) override {}
    float getFov() override { return geom::c_noFov; }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// An effect object: it keeps the value in a field of its own.
class EffectObject final : public LoggingObject, public geom::IViewModifier {
public:
    EffectObject(IObjectTemplate* t, const std::string& name, std::vector<std::string>* log)
        : LoggingObject(t, name, log), m_walkLog(log) {}
    uint32_t addRef() override { return LoggingObject::addRef(); }
    uint32_t release() override { return LoggingObject::release(); }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == geom::IID_IViewModifier) return static_cast<geom::IViewModifier*>(this);
        return LoggingObject::queryInterface(iid);
    }
    // The word "field" separates this entry from the one written by the geometry of the same name:
    // "spark field 3" against "spark 3".
    void setViewModifier(uint32_t value) override { m_walkLog->push_back(tag + " field " + std::to_string(value)); }
    void setFov(float) override {}
    float getFov() override { return geom::c_noFov; }

private:
    std::vector<std::string>* m_walkLog;
};

// A tree of plain objects, each with a geometry that logs: soldier { rifle, kit { kitChild }, effects { spark } },
// then the soldier's sibling "pack".
TEST(ViewModifierWalkTest, KitPartsAreSkippedWithTheirSubtreesButNotTheirSiblings) {
    std::vector<std::string> log;
    // Plain objects log here, which keeps their own entries out of the vector being compared.
    std::vector<std::string> unused;
    IdTemplate plain("plain", 37999);
    IdTemplate kit("kit", CID_KitPartTemplate);
    IdTemplate activeKit("activeKit", CID_ActiveKitPartTemplate);
    IdTemplate effects("effects", fx::CID_EffectBundleTemplate);
    // Objects hold raw pointers to these geometries; the unique_ptr keeps each address fixed while
    // the vector grows.
    std::vector<std::unique_ptr<ModifiedGeometry>> geometries;
    std::vector<LoggingObject*> objects;
    auto make = [&](IdTemplate& t, const std::string& name, bool effect = false) {
        LoggingObject* object = effect ? new EffectObject(&t, name, &log) : new LoggingObject(&t, name, &unused);
        geometries.push_back(std::make_unique<ModifiedGeometry>(name, &log));
        object->m_geometry = static_cast<geom::IGeometry*>(geometries.back().get());
        objects.push_back(object);
        return object;
    };
    LoggingObject* soldier = make(plain, "soldier");
    LoggingObject* rifle = make(plain, "rifle");
    LoggingObject* kitPart = make(kit, "kit");
    LoggingObject* kitChild = make(plain, "kitChild");
    LoggingObject* active = make(activeKit, "activeKit");
    LoggingObject* bundle = make(effects, "effects");
    LoggingObject* spark = make(plain, "spark", true);
    LoggingObject* pack = make(plain, "pack");
    // The holder makes "pack" a sibling of the soldier. It is missing from the expected log
    // because the walk does not climb to the parent of its start.
    LoggingObject* holder = make(plain, "holder");
    soldier->addChild(rifle);
    soldier->addChild(kitPart);
    kitPart->addChild(kitChild);
    soldier->addChild(active);
    soldier->addChild(bundle);
    bundle->addChild(spark);
    holder->addChild(soldier);
    holder->addChild(pack);

    // The effect object's field is set before the bundle's own geometry, and the spark's geometry
    // follows. Neither kit part nor "kitChild" appears, yet the siblings after them do.
    setViewModifierRecursive(soldier, 3);
    EXPECT_EQ(log,
              (std::vector<std::string>{"soldier 3", "rifle 3", "spark field 3", "effects 3", "spark 3", "pack 3"}));

    log.clear();
    // The starting kit part is skipped with its child, then the walk goes on along its later
    // siblings. "pack" is absent this time, being a sibling of the soldier one level up.
    setViewModifierRecursive(kitPart, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"spark field 5", "effects 5", "spark 5"})) << "a walk from a kit part";

    for (LoggingObject* object : objects) {
        // The geometries belong to the vector above, so each object lets go of its pointer before
        // it is released.
        object->m_geometry = nullptr;
        object->release();
    }
}

}  // namespace
}  // namespace viewmodifierwalktest
}  // namespace worldtest
