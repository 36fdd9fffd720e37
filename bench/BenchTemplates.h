#pragma once
#include <map>
#include <string>

#include "Engine/Core/MemoryPool.h"
#include "Engine/World/ObjectTemplateManager.h"

namespace benchtemplates {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// Finds the bench's own templates by name, without the class registry the other benchmarks fill.
class Templates final : public ObjectTemplateManager {
public:
    IObjectTemplate* getTemplate(const std::string& name) override {
        auto found = byName.find(name);
        return found == byName.end() ? nullptr : found->second;
    }
    std::map<std::string, IObjectTemplate*> byName;
};

template <typename T>
T* make(Templates& templates, const char* name) {
    auto* made = static_cast<T*>(static_cast<IObjectTemplate*>(T::create(IID_IObjectTemplate, 0)));
    made->setName(name);
    templates.byName[name] = made;
    return made;
}

// A pool of `count` elements of the size.
inline MemoryPool* pool(uint32_t elementSize, uint32_t count) {
    auto* made = new MemoryPool();
    made->init(elementSize, elementSize * count, 0);
    return made;
}

}  // namespace benchtemplates
