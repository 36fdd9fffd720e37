#pragma once
#include <cstdint>

#include "Engine/Core/Mat4.h"
#include "Engine/World/SimpleObject.h"

namespace kesk::orn2::world {

class BundleTemplate;

// The speed at which a part that breaks away leaves its former vehicle.
constexpr float c_breakAwaySpeed = 10.0f;

// A simple object whose parts are made from its template's child entries while it is constructed, so they exist
// before the constructor of any class derived from it runs. It passes every message on to its parts and, when its
// template says so, breaks away from its parent when the armour that decides for it is destroyed.
class Bundle : public SimpleObject {
public:
    explicit Bundle(BundleTemplate* objectTemplate);

    void handleMessage(uint32_t message, uint32_t argument) override;
    // Its own id, and to each part the id of the part's entry or, when the entry forces none, this one.
    void setInputId(int8_t id) override;
    void handleInput(const vd::PlayerInput&) override {}

    BundleTemplate* getBundleTemplate() const;
    // The rest transform of this part on its parent: its entry's matrix, the identity for anything else.
    const Mat4& getTemplateChildMatrix();

protected:
    ~Bundle() override = default;

    // Leaves the parent with a push away from the former root's centre.
    virtual void breakAway();
};

static_assert(sizeof(Bundle) <= c_objectPoolElementSize, "Bundle does not fit objectPool");

}  // namespace kesk::orn2::world
