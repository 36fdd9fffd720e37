#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/IBase.h"

namespace kesk::orn2 {

constexpr uint32_t IID_IClassServer = 40000;
constexpr uint32_t IID_IModule = 40003;

// Creates an object and answers it as the interface; null for a non-zero outer or an interface it lacks.
using ClassFactory = IBase* (*)(uint32_t interfaceId, uint32_t outer);

struct ClassInfo {
    uint32_t classId;
    std::string className;
    ClassFactory factory;
};

// The global pointer variable that receives a singleton, typed as its interface.
struct SingletonHolder {
    void* slot = nullptr;
    IBase* (*get)(void* slot) = nullptr;
    void (*set)(void* slot, IBase* value) = nullptr;

    IBase* load() const { return slot ? get(slot) : nullptr; }
    void store(IBase* value) const {
        if (slot) set(slot, value);
    }
};

// `value` passed to `store` is what `queryInterface` answered for the interface `I`.
template <typename I>
SingletonHolder holderOf(I** variable) {
    SingletonHolder h;
    h.slot = variable;
    h.get = [](void* s) -> IBase* {
        I* p = *static_cast<I**>(s);
        return p ? static_cast<IBase*>(p) : nullptr;
    };
    h.set = [](void* s, IBase* v) { *static_cast<I**>(s) = static_cast<I*>(v); };
    return h;
}

struct SingletonInfo {
    std::string name;
    SingletonHolder holder;
    uint32_t interfaceId;
    uint32_t classId;
};

class IClassServer : public IBase {
public:
    virtual void getClasses(std::vector<ClassInfo>& classes) = 0;
    virtual void getSingletons(std::vector<SingletonInfo>& singletons) = 0;
};

class IModule : public IClassServer {
public:
    virtual bool init() = 0;
    virtual bool shutdown() = 0;
};

// The factory every class uses: construct, ask for the interface, keep the construction reference only on success.
template <typename T>
IBase* createObject(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    T* object = new T();
    IBase* answer = object->queryInterface(interfaceId);
    if (!answer) object->release();
    return answer;
}

}  // namespace kesk::orn2
