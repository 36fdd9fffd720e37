#pragma once
#include <cstdint>

#include "AI/AIHandleTable.h"
#include "AI/AIPool.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class AIFireEvent;
class Information;

// The source of a danger a bot reacts to: a fire event that came near it, or an object its side knows of. The
// behaviour that finds the danger owns the object; it only names its source, which may go at any time. The two
// kinds come from pools of their own: a bot's dangers change kind as often as it weighs them.
class DangerObject {
public:
    virtual ~DangerObject() = default;

    virtual bool isFireDanger() const = 0;
    virtual bool isInfoDanger() const = 0;
    // Where the danger comes from; false when its source is gone or missing.
    virtual bool getPosition(orn2::Vec3& out) const = 0;
    // What the danger stands for, as an identity (the fire event or the information); null for none.
    virtual const void* getSource() const = 0;
    // Both dangers of one kind with one source that exists.
    bool isSameDanger(const DangerObject& other) const;
};

class FireDanger final : public DangerObject, public AIPooled<FireDanger, 64> {
public:
    explicit FireDanger(const AIFireEvent* event = nullptr) : m_event(event) {}

    bool isFireDanger() const override { return true; }
    bool isInfoDanger() const override { return false; }
    // The event's start point.
    bool getPosition(orn2::Vec3& out) const override;
    const void* getSource() const override { return m_event; }

    const AIFireEvent* getEvent() const { return m_event; }
    void setEvent(const AIFireEvent* event) { m_event = event; }

private:
    const AIFireEvent* m_event;
};

// A danger named by the AI handle of an information.
class InfoDanger final : public DangerObject, public AIPooled<InfoDanger, 64> {
public:
    explicit InfoDanger(uint32_t handle) : m_handle(handle) {}

    bool isFireDanger() const override { return false; }
    bool isInfoDanger() const override { return true; }
    bool getPosition(orn2::Vec3& out) const override;
    const void* getSource() const override { return getInformation(); }

    // Null when the handle no longer resolves.
    Information* getInformation() const;
    uint32_t getHandle() const { return m_handle; }
    void setHandle(uint32_t handle) { m_handle = handle; }

private:
    uint32_t m_handle;
};

}  // namespace kesk::vd::ai
