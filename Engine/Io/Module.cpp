#include "Engine/Io/Module.h"

#include "Engine/Core/IFileManager.h"
#include "Engine/Io/File/FileManager.h"

namespace kesk::orn2::io {

void Module::getSingletons(std::vector<SingletonInfo>& singletons) {
    singletons.push_back({"FileManager", holderOf(&fileManager), IID_IFileManager, CID_FileManager});
}

}  // namespace kesk::orn2::io
