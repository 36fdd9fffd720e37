/*
 * Checks who owns a reference as a RefPtr is adopted, shared, copied, moved, reset and detached.
 * Small reference-counted objects report their own destruction through a flag, so each test can
 * see the moment the last reference goes, and refCount() shows the steps before it. The flags are
 * locals declared ahead of the holders, because the destructors write to them.
 */
#include "Engine/Core/RefPtr.h"

#include <gtest/gtest.h>

#include <utility>

#include "Engine/Core/IBase.h"

namespace kesk::orn2 {
namespace refptrtest {
namespace {

// Counts its references and notes its deletion in the flag it was given.
class Counted : public IBase {
    VD_IMPLEMENT_REFCOUNT

public:
    explicit Counted(bool* deleted) : m_deleted(deleted) {}
    IBase* queryInterface(uint32_t) override { return nullptr; }

protected:
    // Protected, so outside code has to end the object's life through release() and cannot delete
    // it directly.
    ~Counted() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

TEST(RefPtrTest, AdoptReleasesOnResetAndDestruction) {
    bool deleted = false;
    {
        RefPtr<Counted> held = RefPtr<Counted>::adopt(new Counted(&deleted));
        ASSERT_TRUE(held);
        EXPECT_EQ(held->refCount(), 1u) << "adopting adds no reference";
    }
    EXPECT_TRUE(deleted) << "the last holder's destruction releases";

    deleted = false;
    RefPtr<Counted> held = RefPtr<Counted>::adopt(new Counted(&deleted));
    held.reset();
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(held);
    held.reset();  // empty: nothing to release
}

TEST(RefPtrTest, ShareAndCopiesHoldTheirOwnReference) {
    bool deleted = false;
    // The creator's own reference, which share leaves in place: 1 here, 2 once shared, 3 with the
    // copy, and 1 again after the block.
    Counted* object = new Counted(&deleted);
    {
        RefPtr<Counted> shared = RefPtr<Counted>::share(object);
        EXPECT_EQ(object->refCount(), 2u);
        RefPtr<Counted> copy = shared;
        EXPECT_EQ(object->refCount(), 3u);
        copy = shared;  // same object: the count stays
        EXPECT_EQ(object->refCount(), 3u);
    }
    EXPECT_EQ(object->refCount(), 1u);
    EXPECT_FALSE(deleted);
    object->release();
    EXPECT_TRUE(deleted);
}

TEST(RefPtrTest, MovesAndDetachHandTheReferenceOver) {
    bool deleted = false;
    RefPtr<Counted> first = RefPtr<Counted>::adopt(new Counted(&deleted));
    RefPtr<Counted> second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(second->refCount(), 1u);

    bool otherDeleted = false;
    RefPtr<Counted> other = RefPtr<Counted>::adopt(new Counted(&otherDeleted));
    // The first object has now passed from first to second to other with its count still at 1,
    // while other's earlier object loses its only reference.
    other = std::move(second);
    EXPECT_TRUE(otherDeleted) << "assignment releases what the holder had";
    EXPECT_FALSE(deleted);

    Counted* raw = other.detach();
    EXPECT_FALSE(other);
    EXPECT_FALSE(deleted) << "detach does not release";
    EXPECT_EQ(raw->refCount(), 1u);
    raw->release();
    EXPECT_TRUE(deleted);
}

// What a release that reaches back to its holder sees.
class Reentrant : public IBase {
    VD_IMPLEMENT_REFCOUNT

public:
    explicit Reentrant(RefPtr<Reentrant>* holder, bool* sawEmpty) : m_holder(holder), m_sawEmpty(sawEmpty) {}
    IBase* queryInterface(uint32_t) override { return nullptr; }

protected:
    // Runs inside the holder's release, so it sees what the holder looks like at that moment.
    ~Reentrant() override { *m_sawEmpty = !*m_holder; }

private:
    RefPtr<Reentrant>* m_holder;
    bool* m_sawEmpty;
};

TEST(RefPtrTest, TheHolderIsEmptyBeforeTheReleaseRuns) {
    bool sawEmpty = false;
    RefPtr<Reentrant> holder;
    // The object keeps a pointer to the very holder that owns it. If reset() released before
    // clearing its pointer, the destructor would find the holder still full and sawEmpty would
    // stay false.
    holder = RefPtr<Reentrant>::adopt(new Reentrant(&holder, &sawEmpty));
    holder.reset();
    EXPECT_TRUE(sawEmpty);
}

}  // namespace
}  // namespace refptrtest
}  // namespace kesk::orn2
