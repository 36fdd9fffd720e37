/*
 * Hands the class manager one module whose class list pairs two stream ids and names with their
 * creator functions. Registration has to come before the first request for either class by id.
 */
#pragma once
// The memory and buffered stream classes that archives create through the class manager, registered once the
// way the file module offers them.
#include <string>
#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/IModule.h"
#include "Engine/Io/File/BufferedStream.h"
#include "Engine/Io/File/MemStream.h"

namespace vdfuzz {

class StreamClasses : public kesk::orn2::IModule {
    VD_IMPLEMENT_REFCOUNT
public:
    kesk::orn2::IBase* queryInterface(uint32_t id) override {
        using namespace kesk::orn2;
        // The conditional binds last, so a match on one of the three ids yields this object and
        // other ids yield null; no reference is added here.
        return id == IID_IBase || id == IID_IClassServer || id == IID_IModule ? this : nullptr;
    }
    void getClasses(std::vector<kesk::orn2::ClassInfo>& classes) override {
        using namespace kesk::orn2;
        using namespace kesk::orn2::io;
        // Entries carry the creator function, not a call to it, so listing builds no stream.
        classes.push_back({CID_MemStream, c_memStreamClassName, createObject<MemStream>});
        classes.push_back({CID_BufferedStream, c_bufferedStreamClassName, createObject<BufferedStream>});
    }
    void getSingletons(std::vector<kesk::orn2::SingletonInfo>&) override {}
    bool init() override { return true; }
    bool shutdown() override { return true; }
};

inline void registerStreamClasses() {
    StreamClasses* module = new StreamClasses();
    kesk::orn2::classManager->registerModule(module);
    // Gives up the creating reference; the module's life then rests on whatever references remain,
    // so don't touch the pointer afterwards.
    module->release();
}

}  // namespace vdfuzz
