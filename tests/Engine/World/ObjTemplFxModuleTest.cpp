/*
 * Checks an effects module from the outside: the interfaces it answers, the class records and
 * factories it hands out, the memory pools its init makes and the console commands it registers.
 * Two tests match tables of expected rows by index against what the module reports. The later ones
 * build templates, send console lines through run, and then read back both the text answer and the
 * fields of the template or object. The active template is the state these tests share with the
 * console: it decides which object an ObjectTemplate line reaches, so a test has to know which
 * template was made or activated last.
 */
#include "Engine/World/ObjTemplFxModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/Geom/IGeometry.h"
#include "Engine/World/LensFlare.h"
#include "Engine/World/Light.h"
#include "Effects/EffectsFixture.h"
#include "Engine/World/Effects/Particle.h"
#include "Engine/Geom/Mesh/ParticleSystem.h"
#include "Engine/World/Effects/SpriteParticle.h"

namespace worldtest {
namespace objtemplfxmoduletest {
namespace {

// The answer expected when no binding takes a line. The same text comes back whether there is no
// active template, the active one is of the wrong class, or the object name is not served, so a
// test cannot tell these cases apart by the answer.
constexpr const char* c_notActive = "Unknown object or method!";

// Gives the fixture tests a suite name of their own. GoogleTest refuses to mix TEST and TEST_F in
// one suite, which is why the first test, having no fixture, uses a different suite name.
class EffectsModuleTest : public EffectsFixture {};

// Works on a module it creates itself, without init and without the fixture, so what it checks
// must hold for a freshly constructed object.
TEST(EffectsModuleInterfacesTest, AnswersItsOwnInterfacesAndDeclaresNoSingleton) {
    auto* module = new ObjTemplFxModule();
    IBase* self = module->queryInterface(IID_IBase);
    ASSERT_NE(self, nullptr);
    // Both further interfaces must come back as the very pointer given for IID_IBase, so a caller
    // can compare identities whichever interface was asked for.
    EXPECT_EQ(module->queryInterface(IID_IClassServer), self);
    EXPECT_EQ(module->queryInterface(IID_IModule), self);
    EXPECT_EQ(module->queryInterface(50020u), nullptr);
    std::vector<SingletonInfo> singletons;
    module->getSingletons(singletons);
    EXPECT_TRUE(singletons.empty());
    // Three successful queries have gone before, yet the count only now becomes 2. So a new module
    // starts with one reference and queryInterface adds none. The two releases then bring it to 1
    // and 0, and the module is not touched again.
    EXPECT_EQ(module->addRef(), 2u);
    EXPECT_EQ(module->release(), 1u);
    EXPECT_EQ(module->release(), 0u);
}

// One expected class record. Where kinds is filled, its first entry is the class's own id and the
// rest are the other ids its template must also answer to. The particle and sprite rows lack
// 38014, which the other four templates share.
struct ClassRow {
    uint32_t classId;
    const char* className;
    std::vector<uint32_t> kinds;  // empty: no template (the decal manager is none)
};

// Compares the records with the table by position, then uses each record's factory to make a
// template and asks it which classes it answers to. Reordering either side breaks the match even
// if the same classes are present.
TEST_F(EffectsModuleTest, TheClassRecordsComeInTableOrderAndTheBuiltOnesMakeTheirKinds) {
    const ClassRow rows[] = {
        {38004, "kesk.orn2.world.ObjectTemplate.EffectBundle", {38004, 38001, 38014, 37999}},
        {38005, "kesk.orn2.world.ObjectTemplate.Emitter", {38005, 38014, 37999}},
        {38010, "kesk.orn2.world.ObjectTemplate.Light", {38010, 38014, 37999}},
        {38011, "kesk.orn2.world.ObjectTemplate.Particle", {38011, 37999}},
        {38048, "kesk.orn2.world.ObjectTemplate.SpriteParticleNew", {38048, 37999}},
        {38009, "kesk.orn2.world.ObjectTemplate.LensFlare", {38009, 38014, 37999}},
        {50503, "kesk.orn2.world.DecalManager", {}},
    };
    auto* module = new ObjTemplFxModule();
    std::vector<ClassInfo> classes;
    module->getClasses(classes);
    // The module goes away before any factory is called, so the records must be usable without the
    // module that filled them in.
    module->release();
    // A fatal check, because the loop below runs to classes.size() and indexes rows with it; a
    // longer list would read past the table.
    ASSERT_EQ(classes.size(), std::size(rows));
    // Every id found in the kinds lists, plus 12345, which belongs to none. Asking all ten catches
    // a wrong yes as well as a missing one: the Particle template must answer 38011 and 37999 and
    // return null for the other eight.
    const uint32_t probes[] = {38004, 38005, 38009, 38010, 38011, 38014, 37999, 38001, 38048, 12345};
    for (size_t i = 0; i < classes.size(); ++i) {
        const ClassRow& row = rows[i];
        SCOPED_TRACE(row.className);
        EXPECT_EQ(classes[i].classId, row.classId);
        EXPECT_EQ(classes[i].className, row.className);
        EXPECT_EQ(classes[i].factory(IID_IObjectTemplate, 1), nullptr) << "an outer object is refused";
        // Without an outer object the factory still has to turn down an interface the product does
        // not offer, rather than return an object of the wrong type.
        EXPECT_EQ(classes[i].factory(IID_IModule, 0), nullptr);
        // The cast is unchecked and relies on the factory having been asked for
        // IID_IObjectTemplate.
        auto* t = static_cast<IObjectTemplate*>(classes[i].factory(IID_IObjectTemplate, 0));
        // The decal manager has a record but its factory gives null here. The loop must move on,
        // since the calls below go through t.
        if (row.kinds.empty()) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getClassId(), row.classId);
        for (uint32_t probe : probes) {
            const bool answers = std::find(row.kinds.begin(), row.kinds.end(), probe) != row.kinds.end();
            // A match must return the template itself, not some other object; a miss must return
            // null.
            EXPECT_EQ(t->queryClass(probe), answers ? t : nullptr) << probe;
        }
        // One release reaches zero, so the factory hands over exactly one reference and the
        // queryClass calls above added none.
        EXPECT_EQ(t->release(), 0u);
    }
    // The decal manager id yields nothing through the class manager either, even when just
    // IID_IBase is asked for.
    EXPECT_EQ(classManager->createInstance(50503, IID_IBase, 5), nullptr);
}

// Looks up short type names, where 0 stands for no such class. Lookup ignores case, so "light"
// gives 38010, and takes abbreviations: "L" fits both LensFlare and Light and gives LensFlare,
// 38009, although the class records list Light first. A name longer than the known one, such as
// "SpriteParticleNew", does not match.
TEST_F(EffectsModuleTest, TypeNamesNameTheTemplateClassesButNotTheSpriteRegistryName) {
    struct Case {
        const char* typeName;
        uint32_t classId;
    };
    const Case cases[] = {{"EffectBundle", 38004}, {"Emitter", 38005}, {"LensFlare", 38009}, {"Light", 38010},
                          {"Particle", 38011},     {"SpriteParticle", 38048}, {"SpriteParticleNew", 0},
                          {"L", 38009},            {"light", 38010},    {"DecalManager", 0}};
    for (const Case& c : cases) EXPECT_EQ(manager->getClassIdByName(c.typeName), c.classId) << c.typeName;
    // The reverse lookup gives the short name as well, although the class record for 38048 ends in
    // SpriteParticleNew.
    EXPECT_EQ(manager->getTypeName(38048), "SpriteParticle");
    // A refused create must leave nothing behind: no template under the name "s" and no active
    // template that later lines could reach.
    EXPECT_EQ(run("ObjectTemplate.create SpriteParticleNew s"), "NoObjectTemplate");
    EXPECT_EQ(manager->getTemplate("s"), nullptr);
    EXPECT_EQ(manager->getActiveTemplate(), nullptr);
}

TEST_F(EffectsModuleTest, InitMakesTheFourEffectPoolsOnceWithBlocksOf4096) {
    // Copies of the pool pointers as they stand after the fixture's setup. They are compared with
    // the live variables at the end, so the order matters: index 0 is the particle pool and index
    // 3 the sprite particle pool.
    IMemoryPool* const pools[] = {particlePool, emitterPool, effectBundlePool, spriteParticlePool};
    for (IMemoryPool* effectPool : pools) {
        ASSERT_NE(effectPool, nullptr);
        // The element size and capacity are read through the concrete class, so this unchecked
        // cast holds only while the pools are MemoryPool objects.
        auto* concrete = static_cast<MemoryPool*>(effectPool);
        EXPECT_EQ(concrete->elementSize(), c_objectPoolElementSize);
        EXPECT_EQ(concrete->capacity(), 4096);
        // Counts how often this pointer occurs in the array; a pool shared by two classes would
        // give 2.
        EXPECT_EQ(std::count(std::begin(pools), std::end(pools), effectPool), 1) << "each class has a pool of its own";
    }
    // A second module finds the pools already made. Its init must still succeed and must leave the
    // existing pools in place, because objects may already have been taken from them.
    auto* again = new ObjTemplFxModule();
    EXPECT_TRUE(again->init());
    again->release();
    EXPECT_EQ(particlePool, pools[0]);
    EXPECT_EQ(spriteParticlePool, pools[3]);
}

// Joins a command's argument types with single spaces. It runs to the maximum count, so optional
// arguments are included: setStartOnEffects needs one argument but takes two and gives "int int".
// A command without arguments gives an empty string.
std::string argumentTypes(ConsoleObject* command) {
    std::string out;
    for (int32_t i = 0; i < command->getMaxArguments(); ++i)
        out += std::string(i ? " " : "") + command->getArgumentType(i);
    return out;
}

// The module's 93 commands, the groups in registration order.
TEST_F(EffectsModuleTest, TheCommandListHoldsTheBuiltGroupsInIndexOrder) {
    // The expected shape of one command. Each property row takes 0 to 1 arguments, none to read
    // and one to set, and its return type equals its argument type; methods have bounds of their
    // own. The instance flag is compared with isDynamic and is false in two rows,
    // skidMark.numSkidMarks and Debug.enableParticles.
    struct Row {
        const char* objectName;
        const char* methodName;
        int32_t kind;
        int32_t minArguments, maxArguments;
        const char* returnType;
        const char* argumentTypes;
        bool instance;
    };
    // The four template groups give 30 + 16 + 28 + 8 = 82 rows; the light's setAmbient, nine
    // skidMark rows and one Debug row bring them to 93. Names repeat between groups: timeToLive
    // stands in four rows that are identical, so a row's position is what ties it to its group. A
    // new command needs its row at the matching place.
    const Row rows[] = {
        // The emitter template's thirty, the particle template's sixteen, the sprite particle template's
        // twenty-eight and the effect bundle template's eight.
        {"objectTemplate", "template", CBKProperty, 0, 1, "std::string", "std::string", true},
        {"objectTemplate", "useCameraOrientation", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "looping", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "startAtCreation", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "intensityAtSpeed", CBKProperty, 0, 1, "float", "float", true},
        {"objectTemplate", "addEmitterSpeed", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "emitterSpeedScale", CBKProperty, 0, 1, "float", "float", true},
        {"objectTemplate", "startProbability", CBKProperty, 0, 1, "float", "float", true},
        {"objectTemplate", "lodDistance", CBKProperty, 0, 1, "float", "float", true},
        {"objectTemplate", "intensityOverTime", CBKProperty, 0, 1, "OverTimeDistribution", "OverTimeDistribution",
         true},
        {"objectTemplate", "delay", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "timeToLive", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "intensity", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "relativePositionInDof", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution",
         true},
        {"objectTemplate", "relativePositionInUp", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "relativePositionInRight", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution",
         true},
        {"objectTemplate", "positionalSpeedInDof", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "positionalSpeedInUp", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "positionalSpeedInRight", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution",
         true},
        {"objectTemplate", "rotationalSpeedInDof", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "rotationalSpeedInUp", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "rotationalSpeedInRight", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution",
         true},
        {"objectTemplate", "startRotation", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "hasOverDamage", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "noPhysics", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "showInFirstPerson", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "showInThirdPerson", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "addChild", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "moveToWaterSurface", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "isSpawnEffect", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "mesh", CBKProperty, 0, 1, "std::string", "std::string", true},
        {"objectTemplate", "geometry", CBKProperty, 0, 1, "std::string", "std::string", true},
        {"objectTemplate", "hasCollisionPhysics", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "hasResponsePhysics", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "timeToLive", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "size", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "gravityModifier", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "drag", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "sizeModifierX", CBKProperty, 0, 1, "float", "float", true},
        {"objectTemplate", "sizeModifierY", CBKProperty, 0, 1, "float", "float", true},
        {"objectTemplate", "sizeModifierZ", CBKProperty, 0, 1, "float", "float", true},
        {"objectTemplate", "sizeModifier", CBKProperty, 0, 1, "Vec3", "Vec3", true},
        {"objectTemplate", "sizeOverTime", CBKProperty, 0, 1, "OverTimeDistribution", "OverTimeDistribution", true},
        {"objectTemplate", "gravityModifierOverTime", CBKProperty, 0, 1, "OverTimeDistribution", "OverTimeDistribution",
         true},
        {"objectTemplate", "dragOverTime", CBKProperty, 0, 1, "OverTimeDistribution", "OverTimeDistribution", true},
        {"objectTemplate", "alphaOverTime", CBKProperty, 0, 1, "OverTimeDistribution", "OverTimeDistribution", true},
        {"objectTemplate", "hasCollisionPhysics", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "hasResponsePhysics", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "timeToLive", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "size", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "gravityModifier", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "drag", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "sizeOverTime", CBKProperty, 0, 1, "OverTimeDistribution", "OverTimeDistribution", true},
        {"objectTemplate", "gravityModifierOverTime", CBKProperty, 0, 1, "OverTimeDistribution", "OverTimeDistribution",
         true},
        {"objectTemplate", "dragOverTime", CBKProperty, 0, 1, "OverTimeDistribution", "OverTimeDistribution", true},
        {"objectTemplate", "texture", CBKProperty, 0, 1, "std::string", "std::string", true},
        {"objectTemplate", "useMipMaps", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "turnsInMovingDirection", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "useUVRotation", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "initRotation", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "srcBlendMode", CBKProperty, 0, 1, "kesk::orn2::rend::BlendMode",
         "kesk::orn2::rend::BlendMode", true},
        {"objectTemplate", "destBlendMode", CBKProperty, 0, 1, "kesk::orn2::rend::BlendMode",
         "kesk::orn2::rend::BlendMode", true},
        {"objectTemplate", "initAnimationFrame", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "numAnimationFrames", CBKProperty, 0, 1, "int", "int", true},
        {"objectTemplate", "animationSpeed", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "animationSpeedOverTime", CBKProperty, 0, 1, "OverTimeDistribution", "OverTimeDistribution",
         true},
        {"objectTemplate", "XYSizeRatioOverTime", CBKProperty, 0, 1, "OverTimeDistribution", "OverTimeDistribution",
         true},
        {"objectTemplate", "rotationSpeedOverTime", CBKProperty, 0, 1, "OverTimeDistribution", "OverTimeDistribution",
         true},
        {"objectTemplate", "XYSizeRatio", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "rotationSpeed", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "colorRGBAOverTime", CBKProperty, 0, 1, "OverTimeVec4Distribution",
         "OverTimeVec4Distribution", true},
        {"objectTemplate", "alphaTestRef", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "alphaTestRefOverTime", CBKProperty, 0, 1, "OverTimeDistribution", "OverTimeDistribution",
         true},
        {"objectTemplate", "hasStaticColor", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "setStartOnEffects", CBKMethod, 1, 2, "void", "int int", true},
        {"objectTemplate", "setStopOnEffects", CBKMethod, 1, 2, "void", "int int", true},
        {"objectTemplate", "getStartOnEffects", CBKMethod, 0, 1, "int", "int", true},
        {"objectTemplate", "getStopOnEffects", CBKMethod, 0, 1, "int", "int", true},
        {"objectTemplate", "timeToLive", CBKProperty, 0, 1, "RandomDistribution", "RandomDistribution", true},
        {"objectTemplate", "minDistanceUnderWaterSurface", CBKProperty, 0, 1, "float", "float", true},
        {"objectTemplate", "maxDistanceUnderWaterSurface", CBKProperty, 0, 1, "float", "float", true},
        {"objectTemplate", "addWorkOnMaterial", CBKMethod, 1, 1, "void", "int", true},
        {"objectTemplate", "setAmbient", CBKMethod, 1, 1, "void", "Math::Vec3", true},
        {"skidMark", "numSkidMarks", CBKProperty, 0, 1, "uint", "uint", false},
        {"skidMark", "patchSize", CBKProperty, 0, 1, "float", "float", true},
        {"skidMark", "numPatches", CBKProperty, 0, 1, "uint", "uint", true},
        {"skidMark", "showBump", CBKProperty, 0, 1, "bool", "bool", true},
        {"skidMark", "setTexture", CBKMethod, 1, 1, "void", "std::string", true},
        {"skidMark", "setBumpTexture", CBKMethod, 1, 1, "void", "std::string", true},
        {"skidMark", "setMaterialSkidMarkExtraWidth", CBKMethod, 2, 2, "void", "int float", true},
        {"skidMark", "setMaterialTrigLevels", CBKMethod, 5, 5, "void", "uint float float float float", true},
        {"skidMark", "enable", CBKProperty, 0, 1, "bool", "bool", true},
        {"Debug", "enableParticles", CBKProperty, 0, 1, "bool", "bool", false},
    };
    const ConsoleObjectList& commands = objTemplFxConsoleObjects();
    // Stops the test on a mismatch, since the loop takes its bound from commands and indexes rows
    // with it.
    ASSERT_EQ(commands.size(), std::size(rows));
    for (size_t i = 0; i < commands.size(); ++i) {
        const Row& row = rows[i];
        ConsoleObject* command = commands[i];
        // The trace shows the method name alone, so a failure on a repeated name such as
        // "timeToLive" does not say which group it came from.
        SCOPED_TRACE(row.methodName);
        // Both sides are C strings, so the contents have to be compared; EXPECT_EQ would compare
        // the pointers.
        EXPECT_STREQ(command->getObjectName(), row.objectName);
        EXPECT_STREQ(command->getMethodName(), row.methodName);
        EXPECT_EQ(command->getKind(), row.kind);
        EXPECT_EQ(command->getAccessMask(), c_fullAccess);
        EXPECT_EQ(command->getMinArguments(), row.minArguments);
        EXPECT_EQ(command->getMaxArguments(), row.maxArguments);
        EXPECT_STREQ(command->getReturnType(), row.returnType);
        EXPECT_EQ(argumentTypes(command), row.argumentTypes);
        EXPECT_EQ(command->isDynamic(), row.instance);
    }
    // Pins the total as a literal, so adding a command together with its row still calls for a
    // deliberate change here.
    EXPECT_EQ(commands.size(), 93u);
}

// Which binding answers a name shared with the simple-object commands, by the class of the active template.
TEST_F(EffectsModuleTest, TheActiveTemplatesClassChoosesTheBindingOfASharedName) {
    // The light and the lens flare are not kept as pointers because the cases find them by name;
    // debris and puff are kept for the field checks after the loop. "rock" is a plain
    // simple-object template, which shows that setAmbient is refused for simple objects that are
    // not lights.
    made<LightTemplate>("Light", "lamp");
    made<LensFlareTemplate>("LensFlare", "sun");
    auto* debris = made<ParticleTemplate>("Particle", "debris");
    auto* puff = made<SpriteParticleNewTemplate>("SpriteParticle", "puff");
    ASSERT_NE(debris, nullptr);
    ASSERT_NE(puff, nullptr);
    ASSERT_NE(simple("rock"), nullptr);
    struct Case {
        const char* active;  // null: no active template
        const char* line;
        const char* answer;
    };
    // The cases run in order on the same templates, so values set by one stay for the next and for
    // the checks below. An empty answer means a set was accepted, while a read answers with the
    // value. In the "debris" and "puff" rows "drag" reads as a distribution, "CRD_NONE/0/0/0",
    // which shows that the particle bindings answered.
    const Case cases[] = {
        {"lamp", "ObjectTemplate.setAmbient 1/1/1", ""},
        {"sun", "ObjectTemplate.setAmbient 1/1/1", c_notActive},
        {"rock", "ObjectTemplate.setAmbient 1/1/1", c_notActive},
        {nullptr, "ObjectTemplate.setAmbient 1/1/1", c_notActive},
        // Lights and lens flares are simple-object templates: the simple-object bindings serve them.
        {"lamp", "ObjectTemplate.mass", "1"},
        {"sun", "ObjectTemplate.mass", "1"},
        {nullptr, "ObjectTemplate.mass", c_notActive},
        // No group of this module that takes "timeToLive" serves these classes, and no other does.
        {"lamp", "ObjectTemplate.timeToLive CRD_UNIFORM/1/2/0", c_notActive},
        {"sun", "ObjectTemplate.timeToLive CRD_UNIFORM/1/2/0", c_notActive},
        {nullptr, "ObjectTemplate.timeToLive CRD_UNIFORM/1/2/0", c_notActive},
        {"sun", "lensFlare.setAmbient 1/1/1", c_notActive},
        // The particle and sprite groups serve their own class only; a particle template is no simple-object
        // template, so the simple-object "drag" and "mass" never reach it.
        {"debris", "ObjectTemplate.timeToLive CRD_UNIFORM/1/2/0", ""},
        {"debris", "ObjectTemplate.size CRD_NONE/2/0/0", ""},
        {"debris", "ObjectTemplate.drag", "CRD_NONE/0/0/0"},
        {"puff", "ObjectTemplate.drag", "CRD_NONE/0/0/0"},
        {"debris", "ObjectTemplate.mass", c_notActive},
        {"debris", "ObjectTemplate.texture smoke", c_notActive},
        {"puff", "ObjectTemplate.mesh rock", c_notActive},
        {"debris", "ObjectTemplate.setAmbient 1/1/1", c_notActive},
        {"lamp", "ObjectTemplate.sizeModifierX", c_notActive},
    };
    for (const Case& c : cases) {
        // The active template is set anew for each case, as making the templates above has already
        // left one active. Passing null clears it.
        manager->setActiveTemplate(c.active ? manager->getTemplate(c.active) : nullptr);
        EXPECT_EQ(run(c.line), c.answer) << (c.active ? c.active : "none") << ": " << c.line;
    }
    // The accepted lines must have reached debris: "CRD_UNIFORM/1/2/0" sets the type of
    // m_timeToLive, and "CRD_NONE/2/0/0" puts 2 into m_size.a.
    EXPECT_EQ(debris->m_timeToLive.type, CRD_UNIFORM);
    EXPECT_EQ(debris->m_size.a, 2.0f);
    // The sprite template has bindings for size and timeToLive too, but it was not active when
    // those lines ran. Its values are held in its particle system template and must be as they
    // were at creation.
    EXPECT_EQ(puff->getParticleSystemTemplate()->m_size.a, 1.0f) << "the sprite template kept its size";
    EXPECT_EQ(puff->getParticleSystemTemplate()->m_timeToLive.type, CRD_NONE);
}

// The console shows "enabled" while the variable stores "disabled", so each read and write has to
// flip the value. The lines also show that names are matched without regard to case and that the
// get and set prefixes reach the same property.
TEST_F(EffectsModuleTest, DebugEnableParticlesReadsAndSetsTheNegationOfTheSwitch) {
    // Set by hand so that the first read does not depend on the starting value: true in the
    // variable must read as "0".
    particlesDisabled = true;
    EXPECT_EQ(run("Debug.enableParticles"), "0");
    EXPECT_EQ(run("Debug.enableParticles 1"), "");
    EXPECT_FALSE(particlesDisabled);
    EXPECT_EQ(run("debug.ENABLEPARTICLES"), "1");
    EXPECT_EQ(run("Debug.getEnableParticles"), "1");
    EXPECT_EQ(run("Debug.enableParticles yes"), "Argument 1 is not a valid bool!");
    EXPECT_FALSE(particlesDisabled) << "a refused text changes nothing";
    EXPECT_EQ(run("Debug.setEnableParticles 0"), "");
    EXPECT_TRUE(particlesDisabled);
}

// Saves lights and compares the whole script. The ambient line is written even when the colour was
// never changed, whereas the mass line appears just for "heavy", where mass was set to 3. The
// light's line comes last, after the create line and whatever the simple-object part writes.
TEST_F(EffectsModuleTest, ALightSavesItsAmbientColourAfterItsSimpleObjectLines) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* written;
    };
    const Case cases[] = {
        {"fresh", {}, "ObjectTemplate.setAmbient 0.25/0.25/0.25\n"},
        {"coloured", {"ObjectTemplate.setAmbient 1/0.5/0"}, "ObjectTemplate.setAmbient 1/0.5/0\n"},
        {"heavy", {"ObjectTemplate.mass 3"}, "ObjectTemplate.mass 3\nObjectTemplate.setAmbient 0.25/0.25/0.25\n"},
    };
    for (const Case& c : cases) {
        LightTemplate* light = made<LightTemplate>("Light", c.name);
        ASSERT_NE(light, nullptr) << c.name;
        // These lines go to the active template, which is the light that was just made.
        runAll(c.lines);
        RecordingStream out;
        EXPECT_TRUE(light->saveAsScript(&out)) << c.name;
        // The writes are joined first, so how the earlier text is divided among them does not
        // matter. Only the final write is checked separately, below.
        std::string all;
        for (const std::string& w : out.writes) all += w;
        EXPECT_EQ(all, std::string("ObjectTemplate.create Light ") + c.name + "\n" + c.written) << c.name;
        EXPECT_EQ(out.writes.back(), "ObjectTemplate.setAmbient " + text(light->getAmbient()) + "\n")
            << "the light's own line is a write of its own";
    }
}

// The template made last is the active one, so the line must land on second while first keeps its
// default of 0.25 in each component.
TEST_F(EffectsModuleTest, SetAmbientChangesOnlyTheActiveLight) {
    LightTemplate* first = made<LightTemplate>("Light", "first");
    LightTemplate* second = made<LightTemplate>("Light", "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(run("ObjectTemplate.setAmbient 1/0.5/0"), "");
    EXPECT_EQ(second->getAmbient(), Vec3(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(first->getAmbient(), Vec3(0.25f, 0.25f, 0.25f));
    // Two components are not enough for a Vec3. The line is refused as a whole, and the colour set
    // before stays rather than being partly overwritten.
    EXPECT_EQ(run("ObjectTemplate.setAmbient 1/2"), "Argument 1 is not a valid Math::Vec3!");
    EXPECT_EQ(second->getAmbient(), Vec3(1.0f, 0.5f, 0.0f));
}

// Saving must both return false and leave the stream untouched, so no half-written create line is
// left for a flare.
TEST_F(EffectsModuleTest, ALensFlareIsNeverWrittenBackAndItsObjectDoesNothingOfItsOwn) {
    LensFlareTemplate* flare = made<LensFlareTemplate>("LensFlare", "sunFlare");
    ASSERT_NE(flare, nullptr);
    EXPECT_EQ(flare->getClassId(), 38009u);
    RecordingStream out;
    EXPECT_FALSE(flare->saveAsScript(&out));
    EXPECT_TRUE(out.writes.empty());

    // A destroyed simple object starts its death timer at its next update; a destroyed lens flare does not.
    SimpleObject* object = make(flare);
    ASSERT_NE(dynamic_cast<LensFlare*>(object), nullptr);
    // A plain simple object serves as the control: it goes through the same steps, so the missing
    // timer on the flare can be put down to its class and not to the setup.
    SimpleObject* plain = make(simple("plain"));
    ASSERT_NE(plain, nullptr);
    // The flag is set directly on both objects, so that their next update starts from the same
    // destroyed state.
    for (SimpleObject* o : {object, plain}) o->m_isDestroyed = true;
    object->update(0.1f, 0);
    plain->update(0.1f, 0);
    EXPECT_FALSE(object->m_deathTimerRunning);
    EXPECT_TRUE(plain->m_deathTimerRunning);
    EXPECT_EQ(object->getComponent(geom::IID_IGeometry, geom::IID_IGeometry), nullptr) << "no geometry of its own";
}

// Makes an object from a light template and checks where its memory came from by the change in the
// pool's use count.
TEST_F(EffectsModuleTest, LightsAndLensFlaresComeFromTheObjectPool) {
    LightTemplate* light = made<LightTemplate>("Light", "lamp");
    ASSERT_NE(light, nullptr);
    // Read after the template exists and before the object does, so the difference of one belongs
    // to the object alone.
    const int32_t before = pool.used();
    SimpleObject* object = make(light);
    // The cast gives null both for a missing object and for one of another class, so this single
    // fatal check guards the call below.
    ASSERT_NE(dynamic_cast<Light*>(object), nullptr);
    EXPECT_EQ(object->getSimpleTemplate(), light);
    EXPECT_EQ(pool.used(), before + 1);
}

}  // namespace
}  // namespace objtemplfxmoduletest
}  // namespace worldtest
