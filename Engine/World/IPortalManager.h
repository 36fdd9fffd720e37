#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {

class IObject;

constexpr uint32_t IID_IPortalManager = 0xE140C2FB;
constexpr uint32_t CID_PortalManager = 0x10EC7A00;
constexpr uint32_t IID_IPortalPassing = 0xEAA654FB;
constexpr uint32_t IID_ISector = 0x7B0FC3FD;

// What happened to a moving object at a sector's portal; it lives only while it is delivered.
class PortalEvent {
public:
    static constexpr int32_t c_entered = 0;
    static constexpr int32_t c_left = 1;

    PortalEvent(int32_t kind, IObject* object, IObject* sector, int32_t portal)
        : m_kind(kind), m_object(object), m_sector(sector), m_portal(portal) {}
    virtual ~PortalEvent() = default;

    int32_t getKind() const { return m_kind; }
    IObject* getObject() const { return m_object; }
    IObject* getSector() const { return m_sector; }
    // The crossed portal's number in the sector's portal mesh.
    int32_t getPortal() const { return m_portal; }

private:
    int32_t m_kind;
    IObject* m_object;
    IObject* m_sector;
    int32_t m_portal;
};

// Listeners are held without ownership; whoever adds one removes it before it goes.
class IPortalEventCallback {
public:
    virtual ~IPortalEventCallback() = default;
    virtual void onPortalEvent(PortalEvent& event) = 0;
};

// The component of an object followed through portals: its test point in its own frame and the sector it is in.
class IPortalPassing : public IBase {
public:
    virtual IObject* getUserValue() = 0;
    virtual void setUserValue(IObject* sector) = 0;
    virtual const Vec3& getLocalPosition() = 0;
};

// The component of a sector object: the followed objects inside it.
class ISector : public IBase {
public:
    // Appends them in set order.
    virtual void getObjects(std::vector<IObject*>& out) = 0;
    virtual void addObject(IObject* object) = 0;
    virtual void removeObject(IObject* object) = 0;
};

// Follows objects through the portals of sectors on levels with bots. Null until the portal module makes one.
// Listener kinds are PortalEvent's two; any other is refused with false.
class IPortalManager : public IBase {
public:
    virtual void addPortalPassingObject(IObject* object, const Vec3& position) = 0;
    virtual void removePortalPassingObject(IObject* object) = 0;
    virtual void addSector(IObject* object) = 0;
    virtual void removeSector(IObject* object) = 0;
    // Called for every event of the kind.
    virtual bool addListener(int32_t kind, IPortalEventCallback* callback) = 0;
    virtual bool removeListener(int32_t kind, IPortalEventCallback* callback) = 0;
    // For the events of one followed object; false when it is not followed.
    virtual bool addPortalListener(int32_t kind, IObject* object, IPortalEventCallback* callback) = 0;
    virtual bool removePortalListener(int32_t kind, IObject* object, IPortalEventCallback* callback) = 0;
    // For the events of one sector; false when the object is none.
    virtual bool addSectorListener(int32_t kind, IObject* object, IPortalEventCallback* callback) = 0;
    virtual bool removeSectorListener(int32_t kind, IObject* object, IPortalEventCallback* callback) = 0;
    // Moves the followed objects on through the portals, once per simulation tick.
    virtual void update(float dt) = 0;
    virtual void reserved0() {}

protected:
    ~IPortalManager() override = default;
};

inline IPortalManager* portalManager = nullptr;

}  // namespace kesk::orn2::world
