#pragma once
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "Engine/Core/IStream.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/World/IArmor.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"

namespace kesk::orn2::world {

// The manager's object-side interface, asked of the singleton once and kept until the singleton changes.
IObjectManagerForImpl* objectManagerForImpl();
const Mat4& sharedIdentity();
const Vec3& sharedZeroVector();
// A Vec3 as console text: x/y/z, each in the stream's default float format.
void writeVec3(std::ostream& out, const Vec3& v);

// Bits IObject::destroy and the destructor take away.
constexpr uint32_t c_destroyClearFlags = 0x29C39;
constexpr uint32_t c_destructorClearFlags = 0x29838;
constexpr uint32_t c_movedFlags = moved | transformDirty | stateChanged;
constexpr uint32_t c_radiusChangedFlags = radiusChanged | radiusDirty | stateChanged;

// The implementation every world object shares, over the interface it implements. A concrete class adds the
// reference count, the IBase operations, releaseSelf and its class id.
template <typename I>
class BObject : public I, public IConsoleSaveable {
public:
    explicit BObject(IObjectTemplate* objectTemplate) : m_transform(Mat4::identity()) {
        this->m_template = objectTemplate;
        if (IObjectManagerForImpl* manager = objectManagerForImpl()) {
            this->m_id = manager->newObjectId();
            manager->registerObject(this);
        }
    }

    void init() override {
        m_killed = false;
        IObjectTemplate* objectTemplate = this->m_template;
        if (!objectTemplate) return;
        const uint32_t f = objectTemplate->getFlags();
        // Visible first, so the object enters the grid visible.
        if (!(f & createInvisible)) this->setFlags(visible, 0);
        if (!(f & createNotInGrid)) this->setFlags(inGrid, 0);
        if (!(f & createVisibleInEditor)) this->setFlags(visibleInEditor, 0);
        objectTemplate->setFlags(templateHasBeenUsed, 0);
    }

    void kill() override {
        if (m_killed) return;
        this->setFlags(disabled, 0);
        if (IObjectManagerForImpl* manager = objectManagerForImpl()) manager->killObject(this);
        m_killed = true;
    }

    void destroy() override {
        this->setFlags(0, c_destroyClearFlags);
        if (IObjectManagerForImpl* manager = objectManagerForImpl()) manager->objectDestroyed(this);
        releaseSelf();
    }

    bool isKilled() override { return m_killed; }

    bool setComponent(uint32_t iid, IBase* component) override {
        if (IBase* part = component ? component->queryInterface(IID_IObjectComponent) : nullptr)
            static_cast<IObjectComponent*>(part)->setOwner(this);
        if (IBase** member = memberFor(iid)) {
            replaceMember(*member, iid, component);
            if (iid == IID_IGeometryComponent) {
                if (component)
                    this->setFlags(hasGeometry, 0);
                else
                    this->setFlags(0, hasGeometry);
                this->setFlags(c_radiusChangedFlags, 0);
            }
            return true;
        }
        if (component)
            m_components.try_emplace(iid, RefPtr<IBase>::share(component));
        else
            m_components.erase(iid);
        // An armour brings the hit points into the replicated state, and takes them out.
        if (iid == IID_IArmor) noteReplicatedChange(this);
        return true;
    }

    void* getComponent(uint32_t iid, uint32_t wantedIid) override {
        static constexpr uint32_t c_memberOrder[] = {IID_IResponsePhysics, IID_IGeometryComponent, IID_INetworkable,
                                                     IID_IAIObject};
        for (uint32_t fixed : c_memberOrder) {
            if (iid != fixed) continue;
            IBase* member = *memberFor(fixed);
            if (member) return wantedIid == iid ? member : member->queryInterface(wantedIid);
        }
        const auto found = m_components.find(iid);
        return found == m_components.end() ? nullptr : found->second->queryInterface(wantedIid);
    }

    void setFlags(uint32_t set, uint32_t clear) override { applyFlags(set, clear); }

    const std::string& getName() override { return m_name; }

    // An empty name is never entered in the name table.
    void setName(const std::string& name) override {
        if (this->m_flags & named) this->setFlags(0, named);
        m_name = name;
        if (!m_name.empty()) this->setFlags(named, 0);
    }

    const Vec3& getPosition() override { return positionRow(); }
    void setPosition(const Vec3& position) override {
        m_transform.m[3][0] = position.x;
        m_transform.m[3][1] = position.y;
        m_transform.m[3][2] = position.z;
        this->setFlags(c_movedFlags, 0);
        noteReplicatedChange(this);
    }
    const Mat4& getTransform() override { return m_transform; }
    void setTransform(const Mat4& transform) override {
        m_transform = transform;
        this->setFlags(c_movedFlags, 0);
        noteReplicatedChange(this);
    }

    float getRadius() override {
        if (this->m_flags & disabled) return 0.0f;
        if (!(this->m_flags & radiusDirty)) return m_radius;
        const float r = this->m_geometry ? geometry()->getRadius() : m_radius;
        if (r != m_radius) {
            m_radius = r;
            this->setFlags(c_radiusChangedFlags, 0);
        }
        this->m_flags &= ~static_cast<uint32_t>(radiusDirty);
        return m_radius;
    }

    void updateAnimation(float, float) override {}
    void frameUpdate(float) override {}
    void update(float, uint32_t) override {}
    bool handleCollision(IObject*, const CollisionContact*) override { return true; }
    // The geometry keeps the pointer to the object's own transform.
    void updateGeometryTransform() override {
        if (this->m_geometry) geometry()->setTransform(&this->getTransform());
    }
    uint32_t getUserValue() override { return m_userValue; }
    uint32_t getUpdateCategory() override { return m_updateCategory; }
    void setUpdateCategory(uint32_t category) override { m_updateCategory = category; }
    const Vec3& getRelativePosition() override { return sharedZeroVector(); }
    void setRelativePosition(const Vec3&) override {}
    const Mat4& getRelativeTransform() override { return sharedIdentity(); }
    void setRelativeTransform(const Mat4&) override {}
    IObject* getFirstChild() override { return nullptr; }
    void addChild(IObject*) override { VD_LOG_FATAL << "TRIED TO ADD CHILD FOR A NON COMPOSITE OBJECT"; }
    void removeChild(IObject*) override { VD_LOG_FATAL << "TRIED TO REMOVE CHILD FOR A NON COMPOSITE OBJECT"; }
    void addSibling(IObject*) override { VD_LOG_FATAL << "TRIED TO ADD SIBLING FOR A NON COMPOSITE OBJECT"; }
    void removeSibling(IObject*) override {
        VD_LOG_FATAL << "TRIED TO REMOVE SIBLING FOR A NON COMPOSITE OBJECT";
    }
    void setParent(IObject*) override { VD_LOG_FATAL << "TRIED TO SET PARENT FOR A NON COMPOSITE OBJECT"; }
    void invalidateRootCache() override {}
    void handleInput(const vd::PlayerInput&) override {}
    void handleMessage(uint32_t, uint32_t) override {}
    int8_t getInputId() override { return 0; }
    void setInputId(int8_t) override {}
    int8_t getTemplateChildIndex() override { return 0; }
    void setTemplateChildIndex(int8_t) override {}

    // Objects without a template cannot be re-created by script, so nothing is written for them.
    bool saveAsScript(io::IStream* out) override {
        if (!this->m_template || !out) return true;
        std::ostringstream text;
        text << "Object.create " << this->m_template->getName() << " \n";
        if (!m_name.empty()) text << "Object.name " << m_name << '\n';
        text << "Object.absolutePosition ";
        writeVec3(text, positionRow());
        text << '\n';
        const Vec3 angles = getYawPitchRoll(m_transform);
        if (angles.x != 0.0f || angles.y != 0.0f || angles.z != 0.0f) {
            text << "Object.rotation ";
            writeVec3(text, angles);
            text << '\n';
        }
        const std::string script = text.str();
        out->write(script.data(), static_cast<uint32_t>(script.size()));
        if (IBase* saveable = this->m_geometry ? this->m_geometry->queryInterface(IID_IConsoleSaveable) : nullptr)
            static_cast<IConsoleSaveable*>(saveable)->saveAsScript(out);
        return true;
    }

    // The final release of a destroyed object; every concrete class replaces it by its release.
    virtual void releaseSelf() { VD_LOG_FATAL << "Should not have come here!!"; }

protected:
    ~BObject() override {
        // Not the virtual setFlags: a composite's rules do not apply while it is being torn down.
        applyFlags(0, c_destructorClearFlags);
        if (IObjectManagerForImpl* manager = objectManagerForImpl()) {
            manager->unregisterObject(this);
            manager->objectDestroyed(this);
        }
        m_name.clear();
        m_components.clear();
        // Before the transform it may point at goes.
        if (IBase* held = std::exchange(this->m_geometry, nullptr)) held->release();
    }

    // The new reference is taken before the old one goes, so storing the same component again keeps it.
    static void replaceMember(IBase*& member, uint32_t iid, IBase* component) {
        IBase* answer = component ? component->queryInterface(iid) : nullptr;
        if (answer) answer->addRef();
        if (IBase* old = member) {
            member = nullptr;
            old->release();
        }
        member = answer;
    }

    const Vec3& positionRow() const { return *reinterpret_cast<const Vec3*>(&m_transform.m[3][0]); }

    // The absolute transform and the radius; a composite derives both from its tree.
    Mat4 m_transform;
    float m_radius = 0.01f;

    // Steps of a flag change, each reported to the manager before the word changes.
    void applyFlags(uint32_t set, uint32_t clear) {
        const uint32_t cur = this->m_flags;
        uint32_t toClear = clear & cur;
        uint32_t toSet = set & ~cur;
        if (toClear == 0 && toSet == 0) return;
        toClear &= ~static_cast<uint32_t>(absoluteTransformMaster);
        if (toSet & ownPhysicsNode) toSet = ~cur & (set | stateChanged);
        if ((toClear & ownPhysicsNode) && (cur & stateChanged)) toClear |= stateChanged;
        IObjectManagerForImpl* manager = objectManagerForImpl();
        if (manager) {
            if (((toSet | toClear) & disabled) && (cur & root) && !(cur & ownPhysicsNode))
                manager->queueCullerUpdate(this);
            if (toSet & inGrid)
                manager->addToGrid(this);
            else if (toClear & inGrid)
                manager->removeFromGrid(this);
            if (toSet & hasUpdate)
                manager->addToUpdateMap(this);
            else if (toClear & hasUpdate)
                manager->removeFromUpdateMap(this);
            if (toSet & named)
                manager->registerName(this);
            else if (toClear & named)
                manager->unregisterName(this);
        }
        // A change of collision moves a grid object to the other grid map; one leaving the grid stays out.
        const bool regrid = manager && ((toSet | toClear) & hasCollision) && (cur & root) && (cur & inGrid) &&
                            !(toClear & inGrid);
        if (regrid) manager->removeFromGrid(this);
        this->m_flags = (this->m_flags | toSet) & ~toClear;
        if (regrid) manager->addToGrid(this);
        // A disabled object is neither snapshotted nor scoped.
        if ((toSet | toClear) & disabled) noteReplicatedChange(this);
    }

private:
    IBase** memberFor(uint32_t iid) {
        switch (iid) {
            case IID_IAIObject: return &this->m_aiObject;
            case IID_INetworkable: return &this->m_networkable;
            case IID_IResponsePhysics: return &this->m_responsePhysics;
            case IID_IGeometryComponent: return &this->m_geometry;
            default: return nullptr;
        }
    }
    geom::IGeometry* geometry() const { return static_cast<geom::IGeometry*>(this->m_geometry); }

    std::map<uint32_t, RefPtr<IBase>> m_components;
    std::string m_name;
    uint32_t m_userValue = 0;
    uint32_t m_updateCategory = 0;
    bool m_killed = false;
};

}  // namespace kesk::orn2::world
