/*
 * Lists the file layer's classes for the class manager, one entry per class with its id, its name
 * and a function that creates it.
 */
#include "Engine/Io/File/FileModule.h"

#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/File/AsyncMultiStreamer.h"
#include "Engine/Io/File/BufferedStream.h"
#include "Engine/Io/File/FileChangeManager.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Io/File/FlatArchive.h"
#include "Engine/Io/File/MemStream.h"
#include "Engine/Io/File/ZipArchive.h"

namespace kesk::orn2::io {

// Entries are appended, so whatever the vector already holds stays. Code elsewhere depends on
// these ids: FlatArchive asks for CID_BufferedStream when it wraps a stored entry, and goes on
// unbuffered if creation fails.
void FileModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back({CID_FileManager, c_fileManagerClassName, createObject<FileManager>});
    classes.push_back({CID_FileChangeManager, c_fileChangeManagerClassName, createObject<FileChangeManager>});
    classes.push_back({CID_UnixFileSystem, c_unixFileSystemClassName, createObject<UnixFileSystem>});
    classes.push_back({CID_ZipArchiveHandler, c_zipArchiveHandlerClassName, createObject<ZipArchiveHandler>});
    classes.push_back({CID_FlatArchiveHandler, c_flatArchiveHandlerClassName, createObject<FlatArchiveHandler>});
    classes.push_back({CID_MemStream, c_memStreamClassName, createObject<MemStream>});
    classes.push_back({CID_BufferedStream, c_bufferedStreamClassName, createObject<BufferedStream>});
    classes.push_back({CID_AsyncMultiStreamer, c_asyncMultiStreamerClassName, createObject<AsyncMultiStreamer>});
}

}  // namespace kesk::orn2::io
