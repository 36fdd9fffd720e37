/*
 * Fills a template's plug-in slots and builds AI objects from it: two flags pick one of four
 * variants, and each held plug-in then adds its counterpart to the new object.
 */
#include "AI/AITemplate.h"

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

void AITemplate::addPlugIn(std::shared_ptr<AITemplatePlugIn> plugIn) {
    if (!plugIn) return;
    // The slot serves as array index and mask bit, so a type outside the table is dropped before
    // either is touched.
    const uint32_t slot = indexOf(plugIn->getType());
    if (slot >= c_plugInTypeCount) return;
    m_plugIns[slot] = std::move(plugIn);
    m_plugInMask |= 1u << slot;
}

AIObject* AITemplate::createAIObject(int32_t, orn2::world::IObject* owner) {
    // The new object shares ownership of its template, so this fails for a template no
    // `shared_ptr` holds.
    std::shared_ptr<const AITemplate> self = weak_from_this().lock();
    if (!self) {
        VD_LOG_FATAL << "AITemplate '" << m_name << "' is not held by the AI template manager";
        return nullptr;
    }
    AIObject* made = nullptr;
    if (m_secondary)
        made = m_commonKnowledge ? static_cast<AIObject*>(new AIObjectSecondaryShared(self, owner))
                                 : static_cast<AIObject*>(new AIObjectSecondaryReal(self, owner));
    else
        made = m_commonKnowledge ? static_cast<AIObject*>(new AIObjectPrimaryShared(self, owner))
                                 : static_cast<AIObject*>(new AIObjectPrimaryReal(self, owner));
    if (!made) {
        VD_LOG_FATAL << "AI::Allocation failed";
        return nullptr;
    }
    // Runs last because each plug-in needs the finished object; empty slots are skipped.
    for (const auto& plugIn : m_plugIns)
        if (plugIn) made->addPlugIn(plugIn->createObjectPlugIn(*made));
    return made;
}

}  // namespace kesk::vd::ai
