/*
 * Creates memory streams through the class manager and replaces files by way of a temporary
 * neighbour. The target path is touched only by the final move, after every byte has been written.
 */
#include "Engine/Io/File/ScriptFiles.h"

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/IFileManager.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Io/File/MemStream.h"

namespace kesk::orn2::io {

RefPtr<IMemStream> createMemStream() {
    if (!classManager) return nullptr;
    return RefPtr<IMemStream>::adopt(
        static_cast<IMemStream*>(classManager->createInstance(CID_MemStream, IID_IMemStream, 0)));
}

bool replaceFileWith(const std::string& path, const uint8_t* data, uint32_t size) {
    IFileManager* files = fileManager;
    if (!files) return false;
    const std::string temporary = path + ".tmp";
    bool written = false;
    {
        // The inner scope ends the stream's life before the file is moved or deleted.
        StreamHolder out;
        if (!out.open(temporary, FDCreateAlways, FAWrite, 0)) return false;
        // Empty data is a success without a write call.
        written = size == 0 || out.write(data, size) == size;
    }
    if (!written || !files->moveFile(temporary, path)) {
        files->deleteFile(temporary);
        return false;
    }
    return true;
}

}  // namespace kesk::orn2::io
