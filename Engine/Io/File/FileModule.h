#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::io {

// Makes the file layer's classes creatable through the class manager. The file-change manager and the
// asynchronous multi-streamer join the list when they exist.
class FileModule : public ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;

protected:
    ~FileModule() override = default;
};

}  // namespace kesk::orn2::io
