#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IObjectTemplate;

constexpr uint32_t IID_IObjectTemplateManager = 50030;
constexpr uint32_t CID_ObjectTemplateManager = 50031;

// What the console's text form of a template asks of the object-template manager.
class IObjectTemplateManager : public IBase {
public:
    // Any letter case; null when no template has the name.
    virtual IObjectTemplate* getTemplate(const std::string& name) = 0;

protected:
    ~IObjectTemplateManager() override = default;
};

// The "ObjectTemplateManager" singleton; null while none exists.
extern IObjectTemplateManager* objectTemplateManager;

}  // namespace kesk::orn2::world
