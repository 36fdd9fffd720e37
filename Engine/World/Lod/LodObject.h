#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/World/Bundle.h"
#include "Engine/World/Lod/ILodObject.h"

namespace kesk::orn2::world {

class LodObjectTemplate;

// A composite that holds the levels of detail of one thing and shows one of them, the one its selector picks, as
// its only child: the levels are kept in a list of their own, never linked as siblings, so a walk through
// getFirstChild and the sibling links meets exactly one. The levels never collide by themselves.
class LodObject final : public Bundle, public ILodObject {
public:
    explicit LodObject(LodObjectTemplate* objectTemplate);

    uint32_t addRef() override { return Bundle::addRef(); }
    uint32_t release() override { return Bundle::release(); }
    IBase* queryInterface(uint32_t iid) override;
    ILodSelector* getLodSelector() override { return m_selector; }
    const std::vector<IObject*>& getChildren() override { return m_children; }

    uint32_t getClassId() override { return CID_LodObject; }
    // Takes a selector from the named selector template; false, keeping the selector it has, when the template
    // manager has no such template.
    bool setLodSelector(const std::string& selectorTemplateName);
    using Bundle::initFromTemplate;
    void initFromTemplate(LodObjectTemplate* objectTemplate);
    // The level shown now: level 0 while forceLodLevelZero is raised or without a selector; an answer past the
    // last level shows the last; null without levels.
    IObject* getActiveChild();

    IObject* getFirstChild() override { return getActiveChild(); }
    void destroy() override;
    void addChild(IObject* child) override;
    void removeChild(IObject* child) override;
    void invalidateRootCache() override;
    void setInputId(int8_t id) override;
    void setChildrenFlags(uint32_t set, uint32_t clear) override;

private:
    ~LodObject() override;

    std::vector<IObject*> m_children;
    ILodSelector* m_selector = nullptr;
};

static_assert(sizeof(LodObject) <= c_objectPoolElementSize, "LodObject does not fit objectPool");

}  // namespace kesk::orn2::world
