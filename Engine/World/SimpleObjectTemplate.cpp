/*
 * Turns the settings collected in a template into the physics node, response physics and armour of
 * each object, and writes those settings back as "ObjectTemplate." lines. The physics flags choose
 * which class of component is made, and a component that cannot be made is left out. Each factory
 * takes a fresh component, attaches it to the object, then drops its own reference. Physics
 * components are also listed with a global manager, and the detach functions unlist them before
 * the object lets them go. Armours share one damage level table, which the first createArmor fills
 * from the recorded effect names, so effects must be added before that.
 */
#include "Engine/World/SimpleObjectTemplate.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/IStream.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/Armor.h"
#include "Engine/World/BObject.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/Module.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/IPhysicsNodeManager.h"
#include "Engine/World/Physics/PhysicsNode.h"
#include "Engine/World/Physics/PointPhysicsNode.h"
#include "Engine/World/Physics/PointResponsePhysics.h"
#include "Engine/World/Physics/StaticPhysicsNode.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "Engine/World/SimpleObject.h"

namespace kesk::orn2::world {

namespace {

struct GripName {
    uint8_t value;
    const char* name;
};

// Values are whole grip settings rather than single bits: 36 is 32 and 4 together and has its own
// name.
constexpr GripName c_gripNames[] = {
    {0, "c_PGFNoGrip"},
    {1, "c_PGFContactGrip"},
    {2, "c_PGFRollGrip"},
    {4, "c_PGFEngineGrip"},
    {8, "c_PGFRollGripWhenOccupied"},
    {32, "c_PGFDummyGrip"},
    {36, "c_PGFEngineDummyGrip"},
    {128, "c_PGFStaticFriction"},
};

// Compares for equality and does not test bits, so 36 finds its own entry and not the one for 4. A
// value outside the table is written as contact grip.
const char* gripName(uint8_t grip) {
    for (const GripName& entry : c_gripNames)
        if (entry.value == grip) return entry.name;
    return "c_PGFContactGrip";
}

// One "ObjectTemplate.<name> <value>" line.
class ScriptLines {
public:
    // The overload of put is chosen by the type of the value. The plain Vec3 and bool versions win
    // over the template on an exact match, so true comes out as 1 and a vector goes through
    // writeVec3.
    template <typename T>
    void line(const char* name, const T& value) {
        m_out << "ObjectTemplate." << name << ' ';
        put(value);
        m_out << '\n';
    }
    std::string text() const { return m_out.str(); }

private:
    void put(const Vec3& v) { writeVec3(m_out, v); }
    void put(bool on) { m_out << (on ? 1 : 0); }
    template <typename T>
    void put(const T& value) {
        // Plain stream output: a uint8_t passed here would print as a character, which is one
        // reason the grip is passed as a name and not as a number.
        m_out << value;
    }

    std::ostringstream m_out;
};

// What a pool maker gives; null for a missing maker.
template <typename I>
I* made(I* (*maker)()) {
    return maker ? maker() : nullptr;
}

template <typename I>
I* makeComponent(uint32_t classId, uint32_t interfaceId) {
    if (!classManager) return nullptr;
    return static_cast<I*>(classManager->createInstance(classId, interfaceId, 0));
}

// These wrappers give the four pool makers the interface-returning signatures that the fields of
// PhysicsComponentMakers need.
IPhysicsNode* makePointNode() { return PointPhysicsNode::create(); }
IPhysicsNode* makeStaticNode() { return StaticPhysicsNode::create(); }
IResponsePhysics* makePointResponse() { return PointResponsePhysics::create(); }
IResponsePhysics* makeStaticResponse() { return StaticResponsePhysics::create(); }

// Null without the global manager. Attaching a mobile node then logs a fatal message, while
// detaching just skips the unlisting.
IPhysicsNodeManager* nodeManager() {
    return physicsNodeManager ? queryAs<IPhysicsNodeManager>(physicsNodeManager, IID_IPhysicsNodeManager) : nullptr;
}

}  // namespace

// A writable global read at each creation, so replacing an entry affects only components made
// afterwards. The order must follow the fields of the struct, since two neighbours of the same
// type could be swapped without a compile error.
PhysicsComponentMakers physicsComponentMakers{&makePointNode, &makeStaticNode, &makePointResponse,
                                              &makeStaticResponse};

std::string SimpleSoundTemplate::soundScript(const std::string& templateName) const {
    std::string text;
    // With no script names nothing is written at all, not even the attach-to-listener line.
    if (m_soundScriptNames.empty()) return text;
    std::string directory;
    if (objectTemplateManager) {
        const std::string& file = objectTemplateManager->getTemplateSourceFile(templateName);
        const size_t slash = file.rfind('/');
        // The slash is kept, so a name cut by this length has no leading slash. A source file
        // "Objects/Tank/Tank.con" gives "Objects/Tank/", and "Objects/Tank/Sounds/a.ssc" is
        // written as "Sounds/a.ssc". Without a slash the directory stays empty and names are
        // written whole.
        if (slash != std::string::npos) directory = file.substr(0, slash + 1);
    }
    if (m_attachToListener) text += "ObjectTemplate.setAttachToListener 1\n";
    // A name shorter than the directory cannot come from a file in it; it is written whole.
    for (const std::string& name : m_soundScriptNames)
        text += "ObjectTemplate.loadSoundScript " +
                (name.size() >= directory.size() ? name.substr(directory.size()) : name) + "\n";
    return text;
}

IBase* SimpleObjectTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new SimpleObjectTemplate(), interfaceId);
}

uint32_t SimpleObjectTemplate::release() {
    // The count is copied first because the member is gone once the object deletes itself.
    const uint32_t left = --m_refCount;
    if (left == 0) delete this;
    return left;
}

SimpleObjectTemplate::~SimpleObjectTemplate() { m_damageLevels.clear(); }

IObjectTemplate* SimpleObjectTemplate::queryClass(uint32_t classId) {
    if (classId == CID_SimpleObjectTemplate) return this;
    return ObjectTemplate::queryClass(classId);
}

IObject* SimpleObjectTemplate::createObject() { return new SimpleObject(this); }

uint32_t SimpleObjectTemplate::hitPointsFrom(float value) {
    // Below zero the script meant none; the wrapped u32 would be an object that never dies.
    if (!(value > 0.0f)) return 0;
    // Rounds up, so 10.2 gives 11 and a small positive 0.3 gives 1, not 0.
    const double up = std::ceil(static_cast<double>(value));
    // Converting a double beyond the range of uint32_t is undefined, so large values and infinity
    // are pinned to the maximum before the cast.
    if (up >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(up);
}

// The three lists are parallel: one index describes one effect. Names are only recorded here and
// looked up by the first createArmor, so an effect's template need not exist yet.
void SimpleObjectTemplate::addArmorEffect(int32_t level, const std::string& name, const Vec3& position) {
    m_armorEffectNames.push_back(name);
    m_armorEffectPositions.push_back(position);
    m_armorEffectLevels.push_back(level);
}

// Puts the death times back to their defaults of 10 and 8 seconds, so a script that wants other
// times has to set them after this call.
void SimpleObjectTemplate::setSinkInToLandAfterDeathSpeed(float) {
    m_timeToLiveAfterDeath = 10.0f;
    m_timeToStartFadeAfterDeath = 8.0f;
    m_fadeAtTimeToLiveAfterDeath = true;
}

void SimpleObjectTemplate::createPhysicsComponent(IObject*) {
    VD_LOG_FATAL << "Should not set PhysicsComponent but PhysicsNodeComponent!";
}

void SimpleObjectTemplate::removePhysicsComponent(IObject*) {
    VD_LOG_FATAL << "Removing physicsComponent, not physicsNodeComponent!";
}

// Mobility is asked before the point flag: flags 0x09 give a point node, 0x01 a full PhysicsNode,
// and 0x08 without the mobile bit a static node. Only mobile nodes receive mass and drag and are
// listed with the node manager.
void SimpleObjectTemplate::createPhysicsNode(IObject* object) {
    const bool mobile = hasPhysicsFlag(mobilePhysics);
    const bool point = hasPhysicsFlag(pointPhysics);
    IPhysicsNode* node = nullptr;
    if (!mobile)
        node = made(physicsComponentMakers.staticNode);
    else if (point)
        node = made(physicsComponentMakers.pointNode);
    else
        node = makeComponent<IPhysicsNode>(CID_PhysicsNode, IID_IPhysicsNode);
    if (!node) return;
    node->setOwner(object);
    object->setComponent(IID_IPhysicsNode, node);
    if (mobile) {
        object->setFlags(ownPhysicsNode, 0);
        node->setDrag(m_drag);
        node->setDragOffset(m_dragOffset);
        node->setMass(m_mass);
        if (!point) node->setCenterOfMassOffset(m_centerOfMassOffset);
        node->setInertiaModifier(m_inertiaModifier);
        if (IPhysicsNodeManager* manager = nodeManager())
            manager->addNode(node);
        else
            VD_LOG_FATAL << "No physicsNodeManager allocated.";
    }
    // The object keeps the node through its component slot, so the creator's reference is dropped
    // here. Without this the node would outlive its object.
    node->release();
}

// For a node the caller has already made and configured: it must not be null, and no drag or mass
// is set here. The caller's reference is used up.
void SimpleObjectTemplate::attachMobileNode(IObject* object, IPhysicsNode* node) {
    node->setOwner(object);
    object->setComponent(IID_IPhysicsNode, node);
    if (IPhysicsNodeManager* manager = nodeManager())
        manager->addNode(node);
    else
        VD_LOG_FATAL << "No physicsNodeManager allocated.";
    node->release();
}

void SimpleObjectTemplate::removePhysicsNode(IObject* object) { detachPhysicsNode(object); }

void SimpleObjectTemplate::detachPhysicsNode(IObject* object) {
    auto* node = static_cast<IPhysicsNode*>(object->getComponent(IID_IPhysicsNode, IID_IPhysicsNode));
    if (!node) return;
    // The manager must drop the node while the object still holds it, since clearing the component
    // may free it.
    if (IPhysicsNodeManager* manager = nodeManager()) manager->removeNode(node);
    object->setComponent(IID_IPhysicsNode, nullptr);
}

// The point flag is asked first here, unlike in createPhysicsNode, so 0x08 gets the point response
// with or without the mobile bit.
void SimpleObjectTemplate::createResponsePhysics(IObject* object) {
    IResponsePhysics* response = nullptr;
    if (hasPhysicsFlag(pointPhysics))
        response = made(physicsComponentMakers.pointResponse);
    else if (!hasPhysicsFlag(mobilePhysics))
        response = made(physicsComponentMakers.staticResponse);
    else
        response = makeComponent<IResponsePhysics>(CID_ResponsePhysics, IID_IResponsePhysics);
    if (!response) return;
    object->setComponent(IID_IResponsePhysics, response);
    response->setOwner(object);
    response->setGrip(m_grip);
    response->addToCollisionGroup(m_collisionGroups);
    // Listed last, once owner, grip and collision groups are in place, so the manager is handed a
    // fully set up object.
    if (responsePhysicsManager)
        responsePhysicsManager->addObject(object);
    else
        VD_LOG_FATAL << "No responsePhysicsManager allocated.";
    response->release();
}

void SimpleObjectTemplate::removeResponsePhysics(IObject* object) { detachResponsePhysics(object); }

void SimpleObjectTemplate::detachResponsePhysics(IObject* object) {
    if (!object->getComponent(IID_IResponsePhysics, IID_IResponsePhysics)) return;
    // The manager is given the object, not the component, and is told while the response is still
    // attached.
    if (responsePhysicsManager) responsePhysicsManager->removeObject(object);
    object->setComponent(IID_IResponsePhysics, nullptr);
}

void SimpleObjectTemplate::resolveDamageLevel(const std::string& name, const Vec3& position, int32_t level) {
    if (equalsNoCase(name, "none")) {
        // Declares the level with a null record but leaves an existing one alone, so a "none"
        // after a real effect does not erase it.
        m_damageLevels.try_emplace(level);
        return;
    }
    IObjectTemplate* effect = objectTemplateManager ? objectTemplateManager->getTemplate(name) : nullptr;
    // Leaves before the table is indexed, because operator[] would create an empty level for a
    // name that has no template.
    if (!effect) return;
    std::unique_ptr<ArmorDamageLevel>& record = m_damageLevels[level];
    // A level an earlier "none" declared empty takes the effect all the same.
    if (!record) record = std::make_unique<ArmorDamageLevel>();
    // Effects of one level add up in order, and templates and positions stay paired by index.
    record->templates.push_back(effect);
    record->positions.push_back(position);
}

void SimpleObjectTemplate::createArmor(IObject* object) {
    if (m_damageLevelsPending) {
        // The lists are public and could differ in length, so only the entries present in all
        // three are used.
        const size_t count = std::min({m_armorEffectNames.size(), m_armorEffectPositions.size(),
                                       m_armorEffectLevels.size()});
        for (size_t i = 0; i < count; ++i)
            resolveDamageLevel(m_armorEffectNames[i], m_armorEffectPositions[i], m_armorEffectLevels[i]);
        // The table is shared by every armour of the template. Filling it again for the next
        // object would append each effect a second time.
        m_damageLevelsPending = false;
    }
    // The pool reports "mem err" itself when it is missing.
    auto* armor = new Armor(&m_damageLevels);
    if (!armor) return;
    // The object's template, which for a derived object may be another simple-object template.
    auto* own = dynamic_cast<SimpleObjectTemplate*>(object->m_template);
    // Only the two hit point values come from the object's own template. All other settings come
    // from the template whose createArmor runs, which is also the fallback when the object's
    // template is of another kind.
    const SimpleObjectTemplate& t = own ? *own : *this;
    armor->setOwner(object);
    armor->setMaxHitPoints(static_cast<float>(t.m_maxHitPoints));
    armor->setHitPoints(static_cast<float>(t.m_hitPoints));
    armor->setDamageMod(m_damageMod);
    armor->setDamageFromWater(m_damageFromWater);
    armor->setSpeedMod(m_speedMod);
    armor->setCriticalDamage(m_criticalDamage);
    armor->setAngleMod(m_angleMod);
    armor->setExplosionRadius(m_explosionRadius);
    armor->setExplosionMaterial(m_explosionMaterial);
    armor->setExplosionDamage(m_explosionDamage);
    armor->setExplosionForce(m_explosionForce);
    armor->setExplosionForceMod(m_explosionForceMod);
    armor->setExplosionForceMax(m_explosionForceMax);
    armor->setHpLostWhileCriticalDamage(m_hpLostWhileCriticalDamage);
    armor->setHpLostWhileUpSideDown(m_hpLostWhileUpSideDown);
    armor->setHpLostWhileDamageFromWater(m_hpLostWhileDamageFromWater);
    armor->setCanBeRepairedAndDestroyed(m_canBeRepairedAndDestroyed);
    armor->setWaterDamageDelay(m_waterDamageDelay);
    armor->setHpLostWhileDamageFromDeepWater(m_hpLostWhileDamageFromDeepWater);
    armor->setDamageFromDeepWater(m_damageFromDeepWater);
    armor->setDeepWaterLevel(m_deepWaterLevel);
    armor->setDeepWaterDamageDelay(m_deepWaterDamageDelay);
    object->setComponent(IID_IArmor, armor);
    armor->release();
}

void SimpleObjectTemplate::releaseArmor(IObject* object) {
    // The counterpart of createArmor: the object lets its armour go.
    if (object && object->getComponent(IID_IArmor, IID_IArmor)) object->setComponent(IID_IArmor, nullptr);
}

// Mostly writes only what differs from the field defaults, so the literals compared here must
// change together with the initialisers in the class. With armour, hpLostWhileCriticalDamage is
// written even at its default.
std::string SimpleObjectTemplate::ownScript() const {
    ScriptLines out;
    if (!m_geometry.empty()) out.line("geometry", m_geometry);
    if (hasPhysicsFlag(mobilePhysics)) out.line("hasMobilePhysics", true);
    if (m_drag > 0.0f) {
        out.line("drag", m_drag);
        if (differs(m_dragOffset, 0.0f)) out.line("dragOffset", m_dragOffset);
    }
    if (m_mass != 1.0f) out.line("mass", m_mass);
    if (differs(m_inertiaModifier, 1.0f)) out.line("inertiaModifier", m_inertiaModifier);
    if (hasPhysicsFlag(collisionPhysics)) out.line("hasCollisionPhysics", true);
    if (hasPhysicsFlag(responsePhysics)) out.line("hasResponsePhysics", true);
    if (hasPhysicsFlag(decalEmitterPhysics)) out.line("hasDecalEmitter", true);
    if (m_hasArmor) {
        out.line("hasArmor", true);
        if (m_hitPoints != 10) out.line("hitpoints", m_hitPoints);
        if (m_maxHitPoints != 10) out.line("maxHitPoints", m_maxHitPoints);
        if (m_material != -1) out.line("material", m_material);
        if (m_criticalDamage != 0.0f) out.line("criticalDamage", m_criticalDamage);
        out.line("hpLostWhileCriticalDamage", m_hpLostWhileCriticalDamage);
        const size_t effects = std::min({m_armorEffectNames.size(), m_armorEffectPositions.size(),
                                         m_armorEffectLevels.size()});
        for (size_t i = 0; i < effects; ++i) {
            // The command takes three arguments, so level, name and position are joined into one
            // value first, as in "50 e_smoke" followed by the vector.
            std::ostringstream entry;
            entry << m_armorEffectLevels[i] << ' ' << m_armorEffectNames[i] << ' ';
            writeVec3(entry, m_armorEffectPositions[i]);
            out.line("addArmorEffect", entry.str());
        }
        if (m_sinkInToLandAfterDeathSpeed > 0.0001f)
            out.line("sinkInToLandAfterDeathSpeed", m_sinkInToLandAfterDeathSpeed);
        if (m_damageFromWater) out.line("damageFromWater", true);
    }
    if (m_grip != 1) out.line("grip", gripName(m_grip));
    if (!m_aiTemplate.empty()) out.line("aiTemplate", m_aiTemplate);
    if (hasPhysicsFlag(dynamicShadowPhysics)) out.line("hasDynamicShadow", true);
    if (m_explosionRadius != 15.0f) out.line("explosionRadius", m_explosionRadius);
    if (m_explosionDamage != 10.0f) out.line("explosionDamage", m_explosionDamage);
    if (m_explosionMaterial != 204) out.line("explosionMaterial", m_explosionMaterial);
    if (m_explosionForce != 150.0f) out.line("explosionForce", m_explosionForce);
    if (m_explosionForceMod != 1.0f) out.line("explosionForceMod", m_explosionForceMod);
    if (m_explosionForceMax != 300.0f) out.line("explosionForceMax", m_explosionForceMax);
    return out.text();
}

// Base lines come first, then sound, then this class's own. The first failure ends the save with
// false, and whatever was already written stays in the stream.
bool SimpleObjectTemplate::saveAsScript(io::IStream* out) {
    if (!out || !ObjectTemplate::saveAsScript(out)) return false;
    if (!writeScript(out, soundScript(getName()))) return false;
    return writeScript(out, ownScript());
}

}  // namespace kesk::orn2::world
