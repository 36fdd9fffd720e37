/*
 * Checks object templates made through the manager fixture: how flag changes combine, how
 * component references are counted, which script lines a template writes, and when pre-caching
 * creates an object. Recording streams keep each write as a separate string, so a test sees both
 * the text and how it was split up. The pre-cache test also follows the created object through the
 * object manager until killed objects are deleted.
 */
#include "Engine/World/ObjectTemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TemplateFixture.h"

namespace worldtest {
namespace objecttemplatetest {
namespace {

// A stream that takes at most `room` bytes of each write.
class ShortStream : public RecordingStream {
public:
    // Returns the cut count, so the caller can tell a short write from a full one; with room left
    // at 0 nothing is taken.
    uint32_t write(const void* buffer, uint32_t length) override {
        const uint32_t taken = length < room ? length : room;
        RecordingStream::write(buffer, taken);
        return taken;
    }
    uint32_t room = 0;
};

using TemplateBaseTest = TemplateManagerTest;

TEST_F(TemplateBaseTest, SetBitsGoInBeforeClearBits) {
    IObjectTemplate* t = create("SimpleObject", "t");
    t->setFlags(0x3, 0);
    // The word goes from 0x3 to 0x7 when 0x6 is set, then to 0x5 when 0x2 is cleared. Clearing
    // first would end at 0x7.
    t->setFlags(0x6, 0x2);
    EXPECT_EQ(t->getFlags(), 0x5u);
}

TEST_F(TemplateBaseTest, ComponentsHoldOneReferenceEach) {
    IObjectTemplate* t = create("SimpleObject", "t");
    FakeComponent first({77});
    FakeComponent second({77});
    t->setComponent(77, &first);
    // One reference is the test's own, the other the template's.
    EXPECT_EQ(first.refs, 2u);
    t->setComponent(77, &first);
    EXPECT_EQ(first.refs, 2u) << "storing it again keeps one reference";
    t->setComponent(77, &second);
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(second.refs, 2u);
    EXPECT_EQ(t->queryComponent(77), &second);
    EXPECT_EQ(t->queryComponent(78), nullptr);
    t->setComponent(78, nullptr);
    EXPECT_EQ(t->queryComponent(78), nullptr);
    manager->removeAllTemplates();
    EXPECT_EQ(second.refs, 1u) << "the template let go of its component";
}

TEST_F(TemplateBaseTest, ScriptLinesComeInOneWriteWithTheFlagsInBitOrder) {
    IObjectTemplate* t = create("SimpleObject", "Rock");
    RecordingStream plain;
    EXPECT_TRUE(t->saveAsScript(&plain));
    EXPECT_EQ(plain.writes, (std::vector<std::string>{"ObjectTemplate.create SimpleObject Rock\n"}));

    t->setFlags(isNotSaveable | removeAtRestart | preCacheObject | templateHasBeenUsed, 0);
    // Of the six flags set here and above, removeAtRestart, preCacheObject and templateHasBeenUsed
    // get no script line.
    t->setFlags(createNotInGrid | saveInSeparateFile, 0);
    t->setNetworkableInfo("RockInfo");
    RecordingStream full;
    auto* saveable = static_cast<IConsoleSaveable*>(t->queryInterface(IID_IConsoleSaveable));
    ASSERT_NE(saveable, nullptr);
    EXPECT_TRUE(saveable->saveAsScript(&full));
    EXPECT_EQ(full.writes, (std::vector<std::string>{"ObjectTemplate.create SimpleObject Rock\n"
                                                     "ObjectTemplate.setNetworkableInfo RockInfo\n"
                                                     "ObjectTemplate.saveInSeparateFile 1\n"
                                                     "ObjectTemplate.createNotInGrid 1\n"
                                                     "ObjectTemplate.isNotSaveable 1\n"}));

    manager->registerTemplateType(39999, "SimpleObject");
    RecordingStream unknown;
    // Bare is created before its type name is registered under 39998. The save still succeeds, but
    // with the placeholder class name.
    IObjectTemplate* bare = create("Bundle", "Bare");
    manager->registerTemplateType(39998, "Bundle");
    EXPECT_TRUE(bare->saveAsScript(&unknown));
    EXPECT_EQ(unknown.writes, (std::vector<std::string>{"ObjectTemplate.create UnknownTemplateClass Bare\n"}));

    ShortStream cut;
    // Ten bytes are fewer than the create line needs, so the save must notice the short count and
    // report failure.
    cut.room = 10;
    EXPECT_FALSE(bare->saveAsScript(&cut));
    EXPECT_FALSE(bare->saveAsScript(nullptr));
}

TEST_F(TemplateBaseTest, PreCacheMakesOneObjectUnlessTheTemplateWasUsed) {
    IObjectTemplate* t = create("SimpleObject", "t");
    t->setFlags(templateHasBeenUsed, 0);
    const size_t before = objects->getAllObjects().size();
    t->preCache();
    EXPECT_EQ(objects->getAllObjects().size(), before);
    t->setFlags(0, templateHasBeenUsed);
    t->preCache();
    EXPECT_TRUE(t->getFlags() & templateHasBeenUsed);
    // The killed object stays in the list until deleteKilledObjects runs, which is why the count
    // is one higher here and back to before afterwards.
    EXPECT_EQ(objects->getAllObjects().size(), before + 1);
    objects->deleteKilledObjects();
    EXPECT_EQ(objects->getAllObjects().size(), before) << "the object was killed";
}

}  // namespace
}  // namespace objecttemplatetest
}  // namespace worldtest
