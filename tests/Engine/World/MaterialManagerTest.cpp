/*
 * Drives a material manager through its interface and through console text, then checks the
 * values, cells and dump file that result. A material record names an attack group and a defence
 * group; a pair of groups selects a cell, which holds a damage factor and effect templates keyed
 * by intensity. The fixture puts a new manager into the global that the commands act on. Selection
 * comes before editing: a current material for record commands, an attack group for setCell, both
 * groups for the other cell commands.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/World/MaterialManager.h"
#include "Engine/World/MaterialManagerCommands.h"
#include "Engine/World/VDMaterialSystemModule.h"
#include "WorldFakes.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace worldtest {
namespace materialmanagertest {
namespace {

namespace fs = std::filesystem;

// Effect templates by name, as the template manager would find them.
class FakeTemplateFinder final : public IObjectTemplateFinder {
public:
    FakeTemplateFinder() { objectTemplateFinder = this; }
    ~FakeTemplateFinder() override { objectTemplateFinder = nullptr; }
    IObjectTemplate* getTemplate(const std::string& name) override {
        const auto found = templates.find(name);
        return found == templates.end() ? nullptr : found->second;
    }
    // Ownership stays in `owned` and the map holds plain pointers, so a returned template lives as
    // long as the finder. Adding a name twice redirects the lookup to the newer object while the
    // older one stays alive.
    FakeTemplate* add(const std::string& name) {
        owned.push_back(std::make_unique<FakeTemplate>(name));
        templates[name] = owned.back().get();
        return owned.back().get();
    }

    std::map<std::string, IObjectTemplate*> templates;
    std::vector<std::unique_ptr<FakeTemplate>> owned;
};

// A fresh manager in the global holder for each test.
class MaterialManagerTest : public ::testing::Test {
protected:
    // The previous global is kept for the destructor to put back. `manager` is a second, uncounted
    // pointer to the same object, so a test that swaps the global must update it too.
    MaterialManagerTest() {
        m_saved = materialManager;
        materialManager = static_cast<IMaterialManager*>(MaterialManager::create(IID_IMaterialManager, 0));
        manager = materialManager;
    }
    // Releases what the global holds at the end, not `manager`, so a test may put another manager
    // in place of the first.
    ~MaterialManagerTest() override {
        materialManager->release();
        materialManager = m_saved;
    }
    // GoogleTest calls this for each suite, and MaterialDumpTest inherits it, so it can run twice
    // in a process. The static variable limits the registration to the first call.
    static void SetUpTestSuite() {
        static const bool registered = consoleRegistry.registerConsoleObjects(materialManagerConsoleObjects());
        (void)registered;
    }

    // Hands back only what the console printed. The outcome of interpretLine is dropped, so a
    // refused command shows up as unchanged state or different text, not as a failure here.
    std::string line(const std::string& text) {
        std::string result;
        io::mainConsole.interpretLine(text, result, c_totalAccess);
        return result;
    }

    vdtest::LogCapture warnings{c_DTWarning, c_DTError};
    FakeTemplateFinder finder;
    IMaterialManager* manager = nullptr;

private:
    IMaterialManager* m_saved = nullptr;
};

TEST_F(MaterialManagerTest, TheFourteenCommandsInTheirOrder) {
    const char* names[] = {"material",         "materialDefGroup",   "materialAttGroup",   "materialDamage",
                           "materialFriction", "materialElasticity", "materialResistance", "attGroup",
                           "defGroup",         "damageMod",          "getDamageMod",       "setEffectTemplate",
                           "setCell",          "dumpMaterialList"};
    const ConsoleObjectList& list = materialManagerConsoleObjects();
    ASSERT_EQ(list.size(), std::size(names));
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_STRCASEEQ(list[i]->getObjectName(), "MaterialManager");
        EXPECT_STREQ(list[i]->getMethodName(), names[i]);
        EXPECT_EQ(list[i]->getAccessMask(), c_fullAccess);
    }
    // Entries 11 and 12 are setEffectTemplate, whose intensity is optional, and setCell, whose
    // effect template is optional.
    EXPECT_EQ(list[11]->getMinArguments(), 1);
    EXPECT_EQ(list[11]->getMaxArguments(), 2);
    EXPECT_EQ(list[12]->getMinArguments(), 2);
    EXPECT_EQ(list[12]->getMaxArguments(), 3);
}

TEST_F(MaterialManagerTest, LookupsFallBackToMaterialZeroThenToConstants) {
    struct Values {
        float damage, friction, elasticity, resistance;
    };
    const auto of = [&](uint32_t id) {
        return Values{manager->getMaterialDamage(id), manager->getFriction(id), manager->getElasticity(id),
                      manager->getResistance(id)};
    };
    const auto expect = [](const Values& v, const Values& want, const char* name) {
        EXPECT_FLOAT_EQ(v.damage, want.damage) << name;
        EXPECT_FLOAT_EQ(v.friction, want.friction) << name;
        EXPECT_FLOAT_EQ(v.elasticity, want.elasticity) << name;
        EXPECT_FLOAT_EQ(v.resistance, want.resistance) << name;
    };
    // Elasticity and resistance tell the two sets of defaults apart: 1 and 1 when no record is
    // found, 0 and 0.01 in a record that selectMaterial has just created.
    expect(of(9), {0.0f, 1.0f, 1.0f, 1.0f}, "no record, no material 0");
    manager->selectMaterial(9);
    expect(of(9), {0.0f, 1.0f, 0.0f, 0.01f}, "a new record");
    manager->selectMaterial(0);
    manager->getCurrentMaterial()->friction = 0.25f;
    manager->getCurrentMaterial()->damage = 3.0f;
    // The fallback depends on whether a record exists, not on what its fields hold: id 12 gets the
    // edited values of material 0, while id 9 keeps its own although they are still the defaults.
    expect(of(12), {3.0f, 0.25f, 0.0f, 0.01f}, "material 0 for an id without record");
    expect(of(9), {0.0f, 1.0f, 0.0f, 0.01f}, "the own record first");
    EXPECT_EQ(manager->getCurrentMaterialId(), 0u);
}

TEST_F(MaterialManagerTest, DamageModNeedsACellOfTheTwoMaterialsGroups) {
    EXPECT_FLOAT_EQ(manager->getDamageMod(1, 2), 0.0f);  // nothing at all: the default factor
    // The first argument supplies the attack group and the second the defence group, so (1, 2)
    // leads to cell (3, 4) once both groups are set.
    manager->selectMaterial(1);
    manager->getCurrentMaterial()->attackGroup = 3;
    manager->selectMaterial(2);
    manager->getCurrentMaterial()->defenceGroup = 4;
    EXPECT_FLOAT_EQ(manager->getDamageMod(1, 2), 0.0f);  // no cell: no damage
    manager->getOrCreateCell(3, 4)->damageFactor = 0.6f;
    EXPECT_FLOAT_EQ(manager->getDamageMod(1, 2), 0.6f);
    EXPECT_FLOAT_EQ(manager->getDamageMod(2, 1), 0.0f);  // groups -1 the other way round
    EXPECT_FLOAT_EQ(manager->getDamageMod(1, 77), 0.0f);  // no record and no material 0

    // Materials 1 and 2 have records of their own, so the groups of material 0 do not fill in
    // their missing ones. That is why (2, 1) still ends at the default factor below.
    manager->selectMaterial(0);
    manager->getCurrentMaterial()->attackGroup = 3;
    manager->getCurrentMaterial()->defenceGroup = 4;
    EXPECT_FLOAT_EQ(manager->getDamageMod(55, 66), 0.6f);  // both through material 0
    manager->setDefaultDamageMod(0.25f);
    EXPECT_FLOAT_EQ(manager->getDamageMod(2, 1), 0.25f);

    EXPECT_EQ(manager->getCell(3, c_noMaterialGroup), nullptr);
    // A pair with a missing group is not a valid key, so even the creating call returns null and
    // its result needs a check.
    EXPECT_EQ(manager->getOrCreateCell(c_noMaterialGroup, 4), nullptr);
    EXPECT_EQ(manager->getCell(3, 5), nullptr);  // looking never creates
    EXPECT_EQ(manager->getCell(3, 5), nullptr);
}

TEST_F(MaterialManagerTest, EffectIntensityPicksTheSmallestKeyAtOrAbove) {
    MaterialCell cell;
    EXPECT_EQ(cell.getEffectTemplate(0.5f), nullptr);
    IObjectTemplate* low = finder.add("low");
    IObjectTemplate* middle = finder.add("middle");
    IObjectTemplate* high = finder.add("high");
    cell.addEffectTemplate("middle", 0.5f);
    for (float intensity : {-1.0f, 0.0f, 0.5f, 1.0f, 7.0f}) EXPECT_EQ(cell.getEffectTemplate(intensity), middle);

    cell.addEffectTemplate("low", 0.2f);
    cell.addEffectTemplate("high", 0.8f);
    cell.addEffectTemplate("low", 0.8f);      // the first at an intensity stays
    cell.addEffectTemplate("unknown", 0.9f);  // no such template: nothing added
    EXPECT_EQ(cell.effects.size(), 3u);
    // With keys 0.2, 0.5 and 0.8, an intensity of 0.3 moves up to 0.5 and 0.6 moves up to 0.8.
    // Nothing lies at or above 0.9 or 1.7, so these take the largest key.
    const struct {
        float intensity;
        IObjectTemplate* want;
    } cases[] = {{0.1f, low},  {0.2f, low},  {0.3f, middle}, {0.5f, middle}, {0.6f, high},
                 {0.8f, high}, {0.9f, high}, {1.7f, high},   {-1.0f, low}};
    for (const auto& c : cases) EXPECT_EQ(cell.getEffectTemplate(c.intensity), c.want) << c.intensity;
}

TEST_F(MaterialManagerTest, EffectTemplateOfMaterialsGoesThroughTheirCell) {
    IObjectTemplate* splash = finder.add("splash");
    EXPECT_EQ(manager->getEffectTemplate(1, 2, 0.5f), nullptr);
    manager->selectMaterial(0);
    manager->getCurrentMaterial()->attackGroup = 1;
    manager->getCurrentMaterial()->defenceGroup = 1;
    EXPECT_EQ(manager->getEffectTemplate(1, 2, 0.5f), nullptr);
    // setCellWithEffect takes the attack group from the current selection and only the defence
    // group as an argument. Materials 1 and 2 have no records, so both sides resolve to material 0
    // and reach cell (1, 1).
    manager->setCurrentAttGroup(1);
    manager->setCellWithEffect(1, 0.5f, "splash");
    EXPECT_EQ(manager->getEffectTemplate(1, 2, 0.1f), splash);
}

TEST_F(MaterialManagerTest, RecordCommandsNeedACurrentMaterialAndPrintUnsigned) {
    const std::string refused = line("MaterialManager.materialFriction");
    line("MaterialManager.materialFriction 0.5");
    EXPECT_EQ(manager->getCurrentMaterial(), nullptr);
    // No selection is -1 in 32 unsigned bits, which prints as 2^32 - 1 = 4294967295. A missing
    // group prints the same way, although the record stores a signed -1.
    EXPECT_EQ(line("MaterialManager.material"), "4294967295");

    line("MaterialManager.material 7");
    EXPECT_EQ(line("MaterialManager.material"), "7");
    EXPECT_EQ(line("MaterialManager.materialFriction"), "1");
    EXPECT_EQ(line("MaterialManager.materialElasticity"), "0");
    EXPECT_EQ(line("MaterialManager.materialResistance"), "0.01");
    EXPECT_NE(refused, "1");
    EXPECT_EQ(line("MaterialManager.materialDefGroup"), "4294967295");
    line("MaterialManager.materialDefGroup 2");
    line("MaterialManager.materialAttGroup -1");
    line("MaterialManager.materialDamage 2.5");
    EXPECT_EQ(line("MaterialManager.materialDefGroup"), "2");
    EXPECT_EQ(line("MaterialManager.materialAttGroup"), "4294967295");
    const Material* record = manager->getMaterial(7);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->defenceGroup, 2);
    EXPECT_EQ(record->attackGroup, -1);
    EXPECT_FLOAT_EQ(record->damage, 2.5f);
    // This is the manager's current defence group for editing cells; the 2 given to
    // materialDefGroup belongs to record 7 alone.
    EXPECT_EQ(line("MaterialManager.defGroup"), "4294967295");
}

TEST_F(MaterialManagerTest, SetCellNeedsAnAttackGroupAndLeavesTheDefenceGroup) {
    line("MaterialManager.setCell 4 0.7");
    EXPECT_EQ(manager->getCell(1, 4), nullptr);
    line("MaterialManager.attGroup 1");
    line("MaterialManager.setCell 4 0.7");
    ASSERT_NE(manager->getCell(1, 4), nullptr);
    EXPECT_FLOAT_EQ(manager->getCell(1, 4)->damageFactor, 0.7f);
    // setCell uses its defence group for that one call only. The dump depends on this and writes a
    // defGroup line before the effects of a cell.
    EXPECT_EQ(manager->getCurrentDefGroup(), c_noMaterialGroup);

    IObjectTemplate* dust = finder.add("dust");
    line("MaterialManager.setCell 5 0.2 dust");
    line("MaterialManager.setCell 6 0.3 nosuch");
    ASSERT_NE(manager->getCell(1, 5), nullptr);
    EXPECT_EQ(manager->getCell(1, 5)->getEffectTemplate(0.0f), dust);
    EXPECT_FLOAT_EQ(manager->getCell(1, 6)->damageFactor, 0.3f);
    EXPECT_TRUE(manager->getCell(1, 6)->effects.empty());
    EXPECT_EQ(line("MaterialManager.getDamageMod 1 2"), "0");
}

TEST_F(MaterialManagerTest, CellCommandsNeedBothGroupsAndAskingCreatesTheCell) {
    finder.add("spark");
    finder.add("smoke");
    line("MaterialManager.attGroup 2");
    line("MaterialManager.damageMod 0.4");
    line("MaterialManager.setEffectTemplate spark");
    EXPECT_EQ(manager->getCell(2, 3), nullptr);
    line("MaterialManager.defGroup 3");
    // A cell made this way starts with factor 1, whereas groups without a cell give 0 in
    // getDamageMod. Merely asking for the value can therefore change the damage between two
    // groups.
    EXPECT_EQ(line("MaterialManager.damageMod"), "1");  // the check itself made the cell
    ASSERT_NE(manager->getCell(2, 3), nullptr);
    line("MaterialManager.damageMod 0.4");
    // Without an intensity the effect goes in at 1, which is why smoke finds that place taken on
    // the next line.
    line("MaterialManager.setEffectTemplate spark");
    line("MaterialManager.setEffectTemplate smoke 1");  // the same intensity: the first stays
    line("MaterialManager.setEffectTemplate smoke 0.5");
    const MaterialCell* cell = manager->getCell(2, 3);
    EXPECT_FLOAT_EQ(cell->damageFactor, 0.4f);
    ASSERT_EQ(cell->effects.size(), 2u);
    EXPECT_EQ(cell->effects.at(1.0f)->getName(), "spark");
    EXPECT_EQ(cell->effects.at(0.5f)->getName(), "smoke");
}

// The dump goes to "Logs/materialList.con" under the working folder, through the file manager, which keeps
// names on disk in lower case.
class MaterialDumpTest : public MaterialManagerTest {
protected:
    // The working folder is changed first because the dump path is relative to it.
    void SetUp() override {
        m_previous = fs::current_path();
        fs::current_path(m_dir.path());
        m_files = new io::FileManager();
        auto* unixFs = new io::UnixFileSystem();
        m_files->setFileSystem(unixFs);
        unixFs->release();
        m_savedFiles = io::fileManager;
        io::fileManager = m_files;
    }
    // The global is put back before the file manager behind it is released, and the working folder
    // is left before m_dir is destroyed with the fixture.
    void TearDown() override {
        io::fileManager = m_savedFiles;
        m_files->release();
        fs::current_path(m_previous);
    }
    std::string dumped() { return m_dir.read("logs/materiallist.con"); }

    vdtest::TempDir m_dir;

private:
    fs::path m_previous;
    io::FileManager* m_files = nullptr;
    io::IFileManager* m_savedFiles = nullptr;
};

TEST_F(MaterialDumpTest, WritesTheExampleByteForByte) {
    line("MaterialManager.material 5");
    line("MaterialManager.materialDefGroup 2");
    line("MaterialManager.materialAttGroup 3");
    line("MaterialManager.attGroup 3");
    line("MaterialManager.setCell 2 0.5");
    line("MaterialManager.dumpMaterialList");
    // The cell has no effects, so no defGroup line follows it. Floats are written with six
    // decimals, while the console prints the same default resistance as 0.01.
    EXPECT_EQ(dumped(),
              "MaterialManager.material 5\n"
              "MaterialManager.materialDefGroup 2\n"
              "MaterialManager.materialAttGroup 3\n"
              "MaterialManager.materialDamage 0.000000\n"
              "MaterialManager.materialFriction 1.000000\n"
              "MaterialManager.materialElasticity 0.000000\n"
              "MaterialManager.materialResistance 0.010000\n"
              "MaterialManager.attGroup 3\n"
              "MaterialManager.setCell 2 0.500000\n");
}

TEST_F(MaterialDumpTest, EffectsGoToTheirOwnCellWhenTheDumpIsRunBack) {
    finder.add("spark");
    finder.add("smoke");
    // This id has the same bits as "no material", yet it gets a record. The dump puts it after
    // material 1 but prints -1, so records are ordered as unsigned and written as signed.
    line("MaterialManager.material 4294967295");
    line("MaterialManager.material 1");
    line("MaterialManager.attGroup 1");
    line("MaterialManager.setCell 7 0.25 spark");
    line("MaterialManager.setCell 2 2");
    line("MaterialManager.defGroup 7");
    line("MaterialManager.setEffectTemplate smoke 0.5");
    // Group 0 is an ordinary attack group, not a missing one. It is used last yet dumped first:
    // cells come out by attack group, then by defence group.
    line("MaterialManager.attGroup 0");
    line("MaterialManager.setCell 1 1");
    line("MaterialManager.dumpMaterialList");
    const std::string first = dumped();
    // spark came in through setCell, which stores an effect at intensity 1, but it is dumped as a
    // setEffectTemplate line. Effects are written in rising intensity after defGroup 7, without
    // which they would not reach cell (1, 7).
    EXPECT_EQ(first,
              "MaterialManager.material 1\n"
              "MaterialManager.materialDefGroup -1\n"
              "MaterialManager.materialAttGroup -1\n"
              "MaterialManager.materialDamage 0.000000\n"
              "MaterialManager.materialFriction 1.000000\n"
              "MaterialManager.materialElasticity 0.000000\n"
              "MaterialManager.materialResistance 0.010000\n"
              "MaterialManager.material -1\n"
              "MaterialManager.materialDefGroup -1\n"
              "MaterialManager.materialAttGroup -1\n"
              "MaterialManager.materialDamage 0.000000\n"
              "MaterialManager.materialFriction 1.000000\n"
              "MaterialManager.materialElasticity 0.000000\n"
              "MaterialManager.materialResistance 0.010000\n"
              "MaterialManager.attGroup 0\n"
              "MaterialManager.setCell 1 1.000000\n"
              "MaterialManager.attGroup 1\n"
              "MaterialManager.setCell 2 2.000000\n"
              "MaterialManager.setCell 7 0.250000\n"
              "MaterialManager.defGroup 7\n"
              "MaterialManager.setEffectTemplate smoke 0.500000\n"
              "MaterialManager.setEffectTemplate spark 1.000000\n");

    // Run back into a fresh manager, the dump gives itself again.
    materialManager->release();
    // The finder is still in place, so spark and smoke resolve again when the script runs.
    materialManager = static_cast<IMaterialManager*>(MaterialManager::create(IID_IMaterialManager, 0));
    manager = materialManager;
    m_dir.write("again.con", first);
    std::string result;
    io::mainConsole.interpretLine("run again.con", result, c_totalAccess);
    ASSERT_NE(manager->getCell(1, 7), nullptr);
    EXPECT_EQ(manager->getCell(1, 7)->effects.size(), 2u);
    EXPECT_TRUE(manager->getCell(1, 2)->effects.empty());
    line("MaterialManager.dumpMaterialList");
    // Equality also requires the second dump to replace the file, since appending would leave both
    // dumps in it.
    EXPECT_EQ(dumped(), first);
}

TEST_F(MaterialDumpTest, AnUnopenableFileWritesNothing) {
    // A regular file under the folder's name keeps the folder from being made, so the dump file
    // cannot be opened, whatever rights the user running the test has.
    m_dir.write("logs", "a file where the folder should be");
    line("MaterialManager.material 5");
    line("MaterialManager.dumpMaterialList");
    EXPECT_TRUE(fs::is_regular_file(m_dir.path() / "logs"));
    EXPECT_TRUE(warnings.texts(c_DTError).empty());
}

}  // namespace
}  // namespace materialmanagertest
}  // namespace worldtest
