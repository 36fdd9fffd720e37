#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "AI/AIHandleTable.h"
#include "AI/AIPlugInTypes.h"
#include "AI/AIPool.h"
#include "Engine/Core/IBase.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/IAIObject.h"

namespace kesk::orn2::world {
class IObject;
}

namespace kesk::vd::ai {

class AIObjectArmament;
class AIObjectMobile;
class AIObjectPhysical;
class AIObjectPlugIn;
class AIObjectUnit;
class AITemplate;
class Information;

// The AI's record of one world object: its side, its plug-ins and each side's information about it. The owner
// holds it as its component IID_IAIObject and so decides its life; it reads the owner as it is now. Built by
// `AITemplate::createAIObject` in one of four variants: primary (a soldier, a vehicle, a stationary object) or
// secondary (a part of a vehicle, such as a gun position, whose primary object stands above it), each real (a
// record per side) or shared (one record every side holds).
//
// The soldiers give the pose offsets (until then a zero offset), and the enter and exit of vehicles gives the occupants their side.
class AIObject : public orn2::world::IAIObject {
    VD_IMPLEMENT_REFCOUNT

public:
    // Sides run from 0 (neutral) below this; a side outside has no information.
    static constexpr int32_t c_sideCount = 32;
    // Answered with the object itself by `queryInterface` and by no other component: `aiObjectOf` asks it of
    // every object it meets in a walk of the world tree, for which a dynamic cast costs too much.
    static constexpr uint32_t c_selfInterfaceId = 9990100;

    IBase* queryInterface(uint32_t interfaceId) override;
    void onOwnerInit() override;

    virtual bool isPrimary() const = 0;
    virtual bool isShared() const = 0;

    orn2::world::IObject* getOwner() const { return m_owner; }
    const AITemplate& getTemplate() const { return *m_template; }
    // Bit (1 << type) for each plug-in type of the template.
    uint32_t getTemplateFlags() const;
    // Bit `type` of the template's information types.
    bool hasInfoType(uint32_t type) const;

    AIObjectPlugIn* getPlugIn(AIObjectPlugInType type) const { return m_plugIns[indexOf(type)].get(); }
    AIObjectPhysical* getPhysical() const;
    AIObjectMobile* getMobile() const;
    AIObjectUnit* getUnit() const;
    AIObjectArmament* getArmament() const;

    // The side (0 neutral).
    int32_t getId() const { return m_side; }
    // A new side: each side's record is made again behind the handle it had, and a primary object passes the
    // side on to its parts.
    void setSide(int32_t side) override;
    // The handle of that side's information, made when it does not resolve; `c_noHandle` for a side outside
    // 0 to c_sideCount - 1, while no handle table exists or when it is full.
    uint32_t getInformationHandle(int32_t side);
    // Each plug-in takes the owner's new state; the records are made again behind their handles.
    void refreshPlugIns() override;

    // The primary object itself; for a part the AI object of the nearest owner above it that is primary, or
    // null.
    AIObject* getPrimary();
    // A primary object's parts, in the order of the owner's tree: the first with the walk set going, then the
    // next until null, which leaves the walk at -1 (as does any AI object that is not primary).
    AIObject* getFirstPart(int32_t& walk);
    AIObject* getNextPart(int32_t& walk);
    // The side's information about each part in turn, up to the first part whose information does not resolve.
    template <typename Visit>
    void forEachPartInformation(int32_t side, const Visit& visit);
    // The same walk, with the handle of each part's information: visit(information, handle).
    template <typename Visit>
    void forEachPartHandle(int32_t side, const Visit& visit);

    // The soldier sits in an object a player controls; the AI object of that object (or of the nearest above it
    // that has one).
    bool isInVehicle() const { return getVehicleObject() != nullptr; }
    AIObject* getVehicleObject() const;

    // 1 standing, 2 crouching, 3 prone for a soldier; 0 for any other object.
    int32_t getPose() const;
    // The point in object space of that pose; "Unknown pose used" is warned of for a pose outside 1 to 3,
    // which answers the standing point.
    orn2::Vec3 getPoseOffset(int32_t pose) const;

    orn2::Vec3 getPosition() const;
    float getRadius() const;
    const orn2::Mat4& getTransform() const;
    // With the key of the object's side, the owner takes the transform; another key changes nothing (false).
    bool setTransform(const orn2::Mat4& transform, int32_t key);

    // Every AI object that exists, in no particular order.
    static const std::vector<AIObject*>& getLiving();

    // Made by `AITemplate::createAIObject` only.
    AIObject(std::shared_ptr<const AITemplate> objectTemplate, orn2::world::IObject* owner);

protected:
    ~AIObject() override;

private:
    friend class AITemplate;

    struct SideRecord {
        uint32_t handle = c_noHandle;
        Information* information = nullptr;
    };

    // Where a side's record is kept: the one place for all sides of a shared object.
    SideRecord* recordFor(int32_t side);
    void rebuildInformation();
    // Null, with the allocation failure reported, when the pool is out of blocks.
    Information* makeInformation();
    bool addPlugIn(std::unique_ptr<AIObjectPlugIn> plugIn);

    orn2::world::IObject* m_owner;
    std::shared_ptr<const AITemplate> m_template;
    std::unique_ptr<AIObjectPlugIn> m_plugIns[c_plugInTypeCount];
    std::vector<SideRecord> m_records;
    std::vector<AIObject*> m_parts;
    int32_t m_side = 0;
    size_t m_livingIndex;
};

template <typename Visit>
void AIObject::forEachPartHandle(int32_t side, const Visit& visit) {
    int32_t walk = -1;
    for (AIObject* part = getFirstPart(walk); part; part = getNextPart(walk)) {
        const uint32_t handle = part->getInformationHandle(side);
        Information* known = aiHandleTable ? aiHandleTable->resolve(handle) : nullptr;
        if (!known) return;
        visit(*known, handle);
    }
}

template <typename Visit>
void AIObject::forEachPartInformation(int32_t side, const Visit& visit) {
    forEachPartHandle(side, [&visit](Information& known, uint32_t) { visit(known); });
}

// The four kinds, each from its own pool: primary or a part, and knowledge per side or shared by all.
template <bool Primary, bool Shared>
class AIObjectKind final : public AIObject, public AIPooled<AIObjectKind<Primary, Shared>, 64> {
public:
    using AIObject::AIObject;
    bool isPrimary() const override { return Primary; }
    bool isShared() const override { return Shared; }
};

using AIObjectPrimaryReal = AIObjectKind<true, false>;
using AIObjectPrimaryShared = AIObjectKind<true, true>;
using AIObjectSecondaryReal = AIObjectKind<false, false>;
using AIObjectSecondaryShared = AIObjectKind<false, true>;

// The AI object a world object carries; null for none.
AIObject* aiObjectOf(orn2::world::IObject* object);

}  // namespace kesk::vd::ai
