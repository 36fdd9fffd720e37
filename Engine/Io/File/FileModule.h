#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::io {

// Makes the file layer's classes creatable through the class manager: the file manager, the file-change manager,
// the Unix file system, both archive handlers, the memory and buffered streams and the asynchronous
// multi-streamer. It has no singletons and no commands of its own.
class FileModule : public ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;

protected:
    ~FileModule() override = default;
};

}  // namespace kesk::orn2::io
