/*
 * Supplies cameras, seats and networked parts that record in public fields what is done to them,
 * for a test to read afterwards. A Seat is a LoggedObject that also answers as a player control
 * object and hands out its cameras; a LoggedObject can carry a FakeNetworkable and hold children.
 * Releasing these does not free them, so a test has to keep them alive while something points to
 * them.
 */
#pragma once
// World stand-ins for the player's tests: objects that log the messages and input they get, seats with cameras,
// a camera and the networkable part a controlled object carries.
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/World/BObject.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/WorldFakes.h"
#include "Game/PlayerActions/PlayerInput.h"

namespace playertest {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// Answers getClassId with the id given at construction, so a test chooses what class a template
// claims to be.
class ClassTemplate : public worldtest::FakeTemplate {
public:
    ClassTemplate(std::string name, uint32_t classId) : FakeTemplate(std::move(name)), m_classId(classId) {}
    uint32_t getClassId() override { return m_classId; }

private:
    uint32_t m_classId;
};

class FakeCamera final : public ICameraObject {
public:
    // Fixed answers, not a count: release never reaches 0 and deletes nothing, so a camera can be
    // a plain local of a test.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        // A camera is an IObject only through view; with view null the request falls through to
        // the next line and gets null.
        if (iid == IID_IObject && view) return interfaceOf<IObject>(view);
        return iid == IID_IBase || iid == IID_ICameraObject ? this : nullptr;
    }
    bool updateCamera(float, Mat4&) override { return false; }
    bool setViewMode(int32_t mode, int32_t, bool useHudOffset) override {
        viewMode = mode;
        hudOffset = useHudOffset;
        ++viewModeSets;
        return true;
    }
    int32_t getViewMode() override { return viewMode; }
    bool getUseHudOffset() override { return hudOffset; }
    void setUseHudOffset(bool on) override { hudOffset = on; }
    bool getCameraFlag() override { return false; }
    void setCameraFlag(bool) override {}
    int32_t getCameraId() override { return 0; }
    void restorePreviousViewMode() override {}
    void setTargetObjectId(int32_t) override {}
    int32_t getTargetObjectId() override { return -1; }
    void setCameraMatrix(const Mat4&) override {}
    const Mat4* getCameraMatrix() override { return nullptr; }
    bool isToggleMouseLook() override { return toggleMouseLook; }
    bool setSoldierAnimationState(int32_t) override { return false; }
    void applyVehicleFov(RenderView&) override {}
    void startTrace(const Mat4&, float) override {}

    int32_t viewMode = 0;
    bool hudOffset = false;
    bool toggleMouseLook = false;
    int32_t viewModeSets = 0;
    // The world object the camera is, when it is one (null: none).
    IObject* view = nullptr;
};

// The networkable of a controlled part: only its controlling player matters here.
class FakeNetworkable final : public NetworkableObjectBase {
public:
    uint32_t addRef() override { return ++refs; }
    // Unlike the fixed answers elsewhere this really counts, so a test can compare refs with the
    // starting 1 to see whether a reference was kept. Reaching 0 deletes nothing.
    uint32_t release() override { return --refs; }  // the test owns it
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_INetworkableObject ? this : nullptr;
    }
    void predict(float) override {}

    uint32_t refs = 1;
};

// An object that writes the messages it gets into the test's log and keeps the last input.
class LoggedObject : public BObject<IObject> {
public:
    LoggedObject(IObjectTemplate* objectTemplate, std::string name, std::vector<std::string>* log)
        : BObject<IObject>(objectTemplate), tag(std::move(name)), m_log(log) {}
    // Runs before the base class destructor, which then finds no networkable; that object belongs
    // to the test.
    ~LoggedObject() override { m_networkable = nullptr; }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }  // the test owns it
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
    void handleMessage(uint32_t message, uint32_t argument) override {
        // A tag of "seat" with message 7 and argument 1 logs "seat 7 1". Objects may share one
        // log, which then shows the order across them; with a null log the message is dropped.
        if (m_log) m_log->push_back(tag + " " + std::to_string(message) + " " + std::to_string(argument));
    }
    void handleInput(const kesk::vd::PlayerInput& input) override {
        lastInput = input;
        ++inputs;
    }
    IObject* getFirstChild() override { return m_firstChild; }
    void addChild(IObject* child) override {
        // The child must not be in a list already, because its sibling link is cut here. The walk
        // moves a pointer to the link itself, so an empty list needs no special case and children
        // keep the order they were added in.
        child->m_parent = this;
        child->m_nextSibling = nullptr;
        IObject** end = &m_firstChild;
        while (*end) end = &(*end)->m_nextSibling;
        *end = child;
    }
    void carry(FakeNetworkable& networkable) { m_networkable = &networkable; }

    std::string tag;
    kesk::vd::PlayerInput lastInput;
    int32_t inputs = 0;

private:
    std::vector<std::string>* m_log;
    IObject* m_firstChild = nullptr;
};

// A position a player can take, with the cameras it offers.
class Seat final : public LoggedObject, public IPlayerControlObject {
public:
    using LoggedObject::LoggedObject;
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        // The cast picks the IPlayerControlObject side of the seat; other ids are left to
        // LoggedObject.
        if (iid == IID_IPlayerControlObject) return static_cast<IPlayerControlObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    bool isOccupied() override { return false; }
    const std::vector<ICameraObject*>& getCameras() override { return cameras; }
    bool enter(IPlayer* player, bool fake) override {
        // Records and accepts each attempt. isOccupied stays false whatever is recorded, so a seat
        // can be entered repeatedly.
        entered.push_back({player, fake});
        return true;
    }

    std::vector<ICameraObject*> cameras;
    std::vector<std::pair<IPlayer*, bool>> entered;
};

}  // namespace playertest
