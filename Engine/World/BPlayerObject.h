#pragma once
#include <cstdint>

#include "Engine/World/BCompositeObject.h"

namespace kesk::orn2::world {

// A composite that routes player input to its parts through three small indexes.
template <typename I>
class BPlayerObject : public BCompositeObject<I> {
public:
    explicit BPlayerObject(IObjectTemplate* objectTemplate) : BCompositeObject<I>(objectTemplate) {}

    void init() override {
        BCompositeObject<I>::init();
        if (this->m_template) initFromTemplate();
    }

    int8_t getInputId() override { return m_inputId; }
    void setInputId(int8_t id) override { m_inputId = id; }
    int8_t getTemplateChildIndex() override { return m_templateChildIndex; }
    void setTemplateChildIndex(int8_t index) override { m_templateChildIndex = index; }
    virtual int8_t getAuxIndex() { return m_auxIndex; }
    virtual void setAuxIndex(int8_t index) { m_auxIndex = index; }
    // What a game object takes from its template when it is initialised.
    virtual void initFromTemplate() {}
    virtual void noOperation() {}

private:
    int8_t m_inputId = -1;
    int8_t m_templateChildIndex = -1;
    int8_t m_auxIndex = -1;
};

}  // namespace kesk::orn2::world
