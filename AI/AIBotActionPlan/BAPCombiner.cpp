/*
 * Steps a list of child statements as one statement, either one child at a time or all that fit in
 * the same step. The interpreter calls execute once per step; each child runs through
 * runStatement, and its ok and finished results are folded into the combiner's own. The serial
 * form remembers its place in an index between steps, while the parallel form starts from the
 * first child at every step. Child lists and flag lists are borrowed from shared spares on
 * construction and handed back on destruction.
 */
#include "AI/AIBotActionPlan/BAPCombiner.h"

#include "AI/AIBotActionPlan/BAPRun.h"
#include "AI/AIBotActionPlan/SpareLists.h"

namespace kesk::vd::ai {

namespace bapcombiner {
namespace {

// Never destroyed: a plan may go after the process's statics.
SpareLists<BAPStatement*>& spareChildren() {
    static auto* spares = new SpareLists<BAPStatement*>();
    return *spares;
}
SpareLists<uint8_t>& spareFlags() {
    static auto* spares = new SpareLists<uint8_t>();
    return *spares;
}

}  // namespace
}  // namespace bapcombiner

BAPCombiner::BAPCombiner(int32_t behaviourId)
    : BAPStatement(0, 0, behaviourId), m_children(bapcombiner::spareChildren().take()) {}

// Copies the pointers, not the statements: from here on this combiner deletes them, so a child
// must not be deleted elsewhere or appear in two combiners.
BAPCombiner::BAPCombiner(const std::vector<BAPStatement*>& children, int32_t behaviourId)
    : BAPStatement(0, 0, behaviourId), m_children(bapcombiner::spareChildren().take()) {
    m_children.assign(children.begin(), children.end());
    for (BAPStatement* child : m_children) child->setOwner(this);
}

BAPCombiner::~BAPCombiner() {
    // The children go before the list is handed back, because the spare store may pass it to
    // another combiner.
    for (BAPStatement* child : m_children) delete child;
    bapcombiner::spareChildren().give(m_children);
}

BAPCombinerSerial::BAPCombinerSerial(int32_t behaviourId, bool waitForEach)
    : BAPCombiner(behaviourId), m_waitForEach(waitForEach) {}

BAPCombinerSerial::BAPCombinerSerial(const std::vector<BAPStatement*>& children, int32_t behaviourId)
    : BAPCombiner(children, behaviourId) {}

// The answer changes as the index advances, so a parallel parent has to ask again at each step.
uint64_t BAPCombinerSerial::getResourceMask() const {
    return m_current < m_children.size() ? m_children[m_current]->getResourceMask() : 0;
}

void BAPCombinerSerial::addStatement(BAPStatement* child) {
    child->setOwner(this);
    m_children.push_back(child);
    m_current = 0;
}

bool BAPCombinerSerial::execute(Bot* bot, bool* ok, bool* finished) {
    const auto count = uint32_t(m_children.size());
    // The index is kept below the count after every step, so this branch serves the empty list,
    // which succeeds and finishes at once.
    if (m_current >= count) {
        *ok = true;
        *finished = true;
        m_current = 0;
        return true;
    }
    runStatement(m_children[m_current], bot, ok, finished);
    if (m_waitForEach) {
        if (!*finished) return true;
        // The child's finished result is withdrawn while others remain. With three children, the
        // first finishing moves the index to 1 and reports unfinished; the third finishing makes
        // it 3 and falls through to the reset.
        if (++m_current < count) {
            *finished = false;
            return true;
        }
    } else if (++m_current < count && !*finished) {
        // Without waiting, the index has already moved on even though the child is unfinished.
        // Three unfinished children leave it at 1, then 2, then back at 0 with finished set.
        return true;
    }
    *finished = true;
    m_current = 0;
    return true;
}

BAPCombinerParallel::BAPCombinerParallel(int32_t behaviourId, bool waitForAll)
    : BAPCombiner(behaviourId), m_waitForAll(waitForAll), m_finishedFlags(bapcombiner::spareFlags().take()) {}

BAPCombinerParallel::BAPCombinerParallel(const std::vector<BAPStatement*>& children, int32_t behaviourId,
                                         bool waitForAll)
    : BAPCombiner(children, behaviourId), m_waitForAll(waitForAll), m_finishedFlags(bapcombiner::spareFlags().take()) {
    m_finishedFlags.assign(children.size(), 0);
    for (BAPStatement* child : m_children) m_resourceMask |= child->getResourceMask();
}

BAPCombinerParallel::~BAPCombinerParallel() { bapcombiner::spareFlags().give(m_finishedFlags); }

void BAPCombinerParallel::addStatement(BAPStatement* child) {
    child->setOwner(this);
    m_children.push_back(child);
    m_resourceMask |= child->getResourceMask();
    m_finishedFlags.push_back(0);
}

bool BAPCombinerParallel::execute(Bot* bot, bool* ok, bool* finished) {
    *finished = m_waitForAll;
    *ok = true;
    uint64_t taken = 0;
    for (size_t i = 0; i < m_children.size(); ++i) {
        BAPStatement* child = m_children[i];
        const uint64_t mask = child->getResourceMask();
        // A skipped child claims nothing and leaves ok, finished and its own flag untouched. With
        // masks 011, 110 and 100, the first runs, the second clashes on 010, and the third still
        // runs because the second's bits were not taken. A mask of 0 never clashes.
        if (taken & mask) continue;
        taken |= mask;
        bool childOk = true;
        bool childFinished = false;
        runStatement(child, bot, &childOk, &childFinished);
        *ok = *ok && childOk;
        *finished = m_waitForAll ? (*finished && childFinished) : (*finished || childFinished);
        m_finishedFlags[i] = childFinished ? 1 : 0;
    }
    return true;
}

}  // namespace kesk::vd::ai
