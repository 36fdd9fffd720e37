/*
 * Holds the levels of one thing in a list and puts forward one of them, asking the selector afresh
 * at each look. addChild and removeChild are mirror images: physics node, parent, flags, grid and
 * response manager are changed by one and put back by the other. What concerns the whole thing,
 * such as input ids, flags, the root cache and destruction, goes through the list instead of
 * getFirstChild, or the levels not shown would miss it.
 */
#include "Engine/World/Lod/LodObject.h"

#include <algorithm>

#include "Engine/Core/LogMessage.h"
#include "Engine/World/Lod/LodObjectTemplate.h"
#include "Engine/World/Lod/LodSelectorTemplateManager.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/IResponsePhysics.h"

namespace kesk::orn2::world {

namespace lodobject {
namespace {

IResponsePhysics* responseOf(IObject* object) { return static_cast<IResponsePhysics*>(object->m_responsePhysics); }

// Its geometry changed, and with it the pairs the collision pass tests.
void markForCheck(IResponsePhysics* response) {
    response->setGeometryDirty();
    response->setDirtyNextToCheck();
}

std::string templateNameOf(IObject* object) {
    return object->m_template ? object->m_template->getName() : std::string();
}

// Every level and the objects of its sibling chain.
template <typename F>
void forEachLevelObject(const std::vector<IObject*>& levels, F&& f) {
    // The next link is read after f has run, so f must not unlink or destroy its object.
    for (IObject* level : levels)
        for (IObject* o = level; o; o = o->m_nextSibling) f(o);
}

}  // namespace
}  // namespace lodobject

using lodobject::markForCheck;
using lodobject::responseOf;
using lodobject::templateNameOf;

LodObject::LodObject(LodObjectTemplate* objectTemplate) : Bundle(objectTemplate) { m_children.reserve(2); }

LodObject::~LodObject() {
    // The object holds one reference to its selector and gives it back here.
    if (m_selector) m_selector->release();
    // As every composite does: no level keeps a pointer to this object.
    while (!m_children.empty()) removeChild(m_children.front());
}

IBase* LodObject::queryInterface(uint32_t iid) {
    // The cast goes through ILodObject to settle which IBase is meant, so both ids give the same
    // pointer.
    if (iid == IID_IBase || iid == IID_ILodObject) return static_cast<IBase*>(static_cast<ILodObject*>(this));
    return Bundle::queryInterface(iid);
}

bool LodObject::setLodSelector(const std::string& selectorTemplateName) {
    ILodSelectorTemplateManager* manager = lodSelectorTemplateManager;
    if (!manager) return false;
    ILodSelectorTemplate* selectorTemplate = manager->getTemplate(selectorTemplateName);
    if (!selectorTemplate) return false;
    // The old selector goes only once the new template is found. If createSelector then gives
    // null, the object has no selector and shows level 0.
    if (m_selector) m_selector->release();
    m_selector = selectorTemplate->createSelector();
    return m_selector != nullptr;
}

void LodObject::initFromTemplate(LodObjectTemplate* objectTemplate) {
    if (objectTemplate && !objectTemplate->getLodSelectorName().empty())
        setLodSelector(objectTemplate->getLodSelectorName());
}

IObject* LodObject::getActiveChild() {
    if (m_children.empty()) return nullptr;
    if (forceLodLevelZero || !m_selector) return m_children.front();
    // A destroyed look can answer one past the levels a template gave.
    const int32_t last = static_cast<int32_t>(m_children.size()) - 1;
    // With three levels, last is 2: an answer of 3 shows level 2 and -1 shows level 0. The empty
    // list has to be handled earlier, since clamp needs an upper bound no lower than 0.
    const int32_t index = std::clamp(m_selector->selectLod(this), 0, last);
    return m_children[static_cast<size_t>(index)];
}

void LodObject::addChild(IObject* child) {
    if (!child) {
        VD_LOG_FATAL << "addChild: no child given to " << templateNameOf(this);
        return;
    }
    // Both nodes are checked before the first change, so a child refused here has not been half
    // attached.
    if (!m_physicsNode) {
        VD_LOG_FATAL << "No physicsNodeComp!";
        return;
    }
    if (!child->m_physicsNode) {
        VD_LOG_FATAL << "No physicsNodeComp!";
        return;
    }
    static_cast<IPhysicsNode*>(child->m_physicsNode)->setParentNode(static_cast<IPhysicsNode*>(m_physicsNode));
    // A missing response component is reported, but the child is still added.
    if (IResponsePhysics* own = responseOf(this))
        markForCheck(own);
    else
        VD_LOG_FATAL << "No parent responseComp for:" << templateNameOf(this);
    if (IResponsePhysics* its = responseOf(child)) markForCheck(its);
    // The level leaves the response manager so that it is not tested on its own; removeChild hands
    // it back.
    if (responsePhysicsManager) responsePhysicsManager->removeObject(child);
    child->setParent(this);
    m_flags |= queryParts;
    m_children.push_back(child);
    if (m_flags & ownPhysicsNode) child->setFlags(parentPhysicsNode, 0);
    IObjectManagerForImpl* manager = objectManagerForImpl();
    if ((child->m_flags & inGrid) && manager) manager->removeFromGrid(child);
    child->setFlags(0, absoluteTransformMaster);
    // With no offset of its own the level sits exactly where this object is.
    child->setRelativeTransform(Mat4::identity());
    setFlags(c_radiusChangedFlags, 0);
}

void LodObject::removeChild(IObject* child) {
    // The erase further down relies on this test: the child must be in the list, as erasing the
    // end iterator is undefined.
    if (!child || child->m_parent != this) {
        VD_LOG_FATAL << "tried to break a non child->parent relation";
        return;
    }
    child->setFlags(absoluteTransformMaster, parentPhysicsNode);
    child->setParent(nullptr);
    IObjectManagerForImpl* manager = objectManagerForImpl();
    if ((child->m_flags & inGrid) && manager) manager->addToGrid(child);
    setFlags(c_radiusChangedFlags, 0);
    m_children.erase(std::find(m_children.begin(), m_children.end(), child));
    if (m_children.empty()) m_flags &= ~static_cast<uint32_t>(queryParts);
    // The child's node still points to this object's node from addChild, and would go on doing so
    // after the parting.
    if (auto* node = static_cast<IPhysicsNode*>(child->getComponent(IID_IPhysicsNode, IID_IPhysicsNode)))
        node->setParentNode(nullptr);
    else
        VD_LOG_FATAL << "No physicsNodeComp!";
    if (IResponsePhysics* own = responseOf(this))
        markForCheck(own);
    else
        VD_LOG_FATAL << "No parent responseComp for:" << templateNameOf(this);
    if (IResponsePhysics* its = responseOf(child)) markForCheck(its);
    if (responsePhysicsManager) responsePhysicsManager->addObject(child);
}

void LodObject::destroy() {
    // The parent lets go first, so it no longer lists this object while the levels are destroyed.
    if (m_parent) m_parent->removeChild(this);
    // A destroyed level leaves through removeChild, which shortens the list.
    while (!m_children.empty()) m_children.front()->destroy();
    // The list is empty by now, so getFirstChild answers null to the base.
    Bundle::destroy();
}

void LodObject::invalidateRootCache() {
    if (m_nextSibling) m_nextSibling->invalidateRootCache();
    // An empty cache stops the descent to the levels. The sibling is called before this test, so
    // the rest of the chain is still reached.
    if (!m_cachedRoot) return;
    m_cachedRoot = nullptr;
    for (IObject* level : m_children) level->invalidateRootCache();
}

void LodObject::setInputId(int8_t id) {
    SimpleObject::setInputId(id);
    auto* t = m_template ? queryAs<ILodObjectTemplate>(m_template, IID_ILodObjectTemplate) : nullptr;
    if (!t) return;
    lodobject::forEachLevelObject(m_children, [&](IObject* o) {
        const int32_t i = o->getTemplateChildIndex();
        // An object whose index matches no child entry keeps the input id it has.
        if (i < 0 || i >= t->getNumberOfChilds()) return;
        const int32_t forced = t->getChildInputId(i);
        // For id 5, an entry that forces 3 gives its object 3, while an entry with -1 passes on 5.
        o->setInputId(forced >= 0 ? static_cast<int8_t>(forced) : id);
    });
}

void LodObject::setChildrenFlags(uint32_t set, uint32_t clear) {
    // Hidden levels get the flags too, so they are up to date when the selector turns to them.
    lodobject::forEachLevelObject(m_children, [&](IObject* o) { o->setFlags(set, clear); });
}

}  // namespace kesk::orn2::world
