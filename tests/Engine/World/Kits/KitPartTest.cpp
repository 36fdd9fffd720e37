#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Engine/Animation/BoneNameTable.h"
#include "Engine/Geom/GeometryTemplateManager.h"
#include "KitFixture.h"

namespace worldtest {
namespace kitparttest {
namespace {

// A geometry template that counts the geometries asked of it and makes none.
class CountingGeometryTemplate final : public geom::IGeometryTemplate {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t) override { return nullptr; }
    uint32_t getClassId() override { return 0; }
    void setName(const std::string& n) override { m_name = n; }
    const std::string& getName() const override { return m_name; }
    geom::IGeometry* createGeometry() override {
        ++made;
        return nullptr;
    }
    int32_t made = 0;

private:
    std::string m_name;
};

class KitPartTest : public KitFixture {
protected:
    KitPartTest() : m_previous(geom::geometryTemplateManager) {
        geom::geometryTemplateManager = geometries;
        for (const char* name : {"pack_t0", "pack_t1", "pack_t2", "pack_other"}) geometries->addTemplate(&looks[name], name);
    }
    ~KitPartTest() override {
        geom::geometryTemplateManager = m_previous;
        geometries->release();
    }
    // The geometries asked of each name since the last call.
    std::map<std::string, int32_t> asked() {
        std::map<std::string, int32_t> counts;
        for (auto& [name, look] : looks) {
            if (look.made) counts[name] = look.made;
            look.made = 0;
        }
        return counts;
    }

    geom::GeometryTemplateManager* geometries = new geom::GeometryTemplateManager();
    std::map<std::string, CountingGeometryTemplate> looks;
    geom::IGeometryTemplateManager* m_previous;
};

// A team's own geometry, else team 0's, else the template's stays; a team keeps its first name.
TEST_F(KitPartTest, TheTeamGeometryFallsBackToTeamZeroOnly) {
    struct Case {
        std::vector<std::string> lines;
        int32_t team;
        std::map<std::string, int32_t> asked;
    };
    const Case cases[] = {
        {{"ObjectTemplate.setTeamGeometry 0 pack_t0"}, 2, {{"pack_t0", 1}}},
        {{"ObjectTemplate.setTeamGeometry 1 pack_t1", "ObjectTemplate.setTeamGeometry 2 pack_t2"}, 3, {}},
        {{"ObjectTemplate.setTeamGeometry 1 pack_t1", "ObjectTemplate.setTeamGeometry 0 pack_t0"}, 1, {{"pack_t1", 1}}},
        {{"ObjectTemplate.setTeamGeometry 1 pack_t1", "ObjectTemplate.setTeamGeometry 1 pack_other"}, 1,
         {{"pack_t1", 1}}},
        {{}, 1, {}},
    };
    int32_t made = 0;
    for (const Case& c : cases) {
        auto* t = dynamic_cast<KitPartTemplate*>(plain("KitPart", "part" + std::to_string(++made), c.lines));
        ASSERT_NE(t, nullptr);
        KitPart* p = make<KitPart>(t);
        asked();
        p->setTeam(c.team);
        EXPECT_EQ(p->getTeam(), c.team);
        EXPECT_EQ(asked(), c.asked) << "case " << made;
        EXPECT_FALSE(p->isActive());
    }
}

// The bone is kept as its id in the shared table: a name differing only in case takes the table's bone and is
// answered as the table spells it; '_' stays.
TEST_F(KitPartTest, TheBoneNameIsAnsweredInTheSharedTablesSpelling) {
    animationTools::BoneNameTable* table = animationTools::BoneNameTable::getInstance();
    const int16_t known = table->addBone("KitPartTest Back_Bone");
    auto* t = dynamic_cast<KitPartTemplate*>(plain("KitPart", "pack"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(run("ObjectTemplate.boneName"), "Invalid bone name index");
    EXPECT_EQ(run("ObjectTemplate.copyLinksCount"), "0");
    EXPECT_EQ(run("ObjectTemplate.boneName kitparttest"), "");
    EXPECT_EQ(run("ObjectTemplate.boneName"), "kitparttest") << "a new name is added";
    EXPECT_EQ(t->getBoneId(), table->findBone("kitparttest"));
    EXPECT_EQ(run("ObjectTemplate.copyLinksCount 3"), "");
    EXPECT_EQ(t->getCopyLinksCount(), 3);

    t->setBoneName("KITPARTTEST BACK_BONE");
    EXPECT_EQ(t->getBoneId(), known);
    EXPECT_EQ(t->getBoneName(), "KitPartTest Back_Bone");
}

}  // namespace
}  // namespace kitparttest
}  // namespace worldtest
