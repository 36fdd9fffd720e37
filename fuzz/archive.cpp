// Archive files through the file layer: the input is written as an archive file in a scratch folder, mounted
// by the file manager, and every entry it lists is opened and read. The first byte picks the kind:
//   bit 0 clear: a flat archive; bit 1 set makes the harness seal its header first (the check word at bytes
//                152-155 set to the plain sum of bytes 8 to 150), so that inputs get past the check; bit 1
//                clear keeps the bytes as they came;
//   bit 0 set:   a zip archive.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Io/File/FlatArchive.h"
#include "Engine/Io/File/FlatArchiveFormat.h"
#include "Engine/Io/File/ZipArchive.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/StreamClasses.h"

namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

FileManager* g_files = nullptr;

// The check word as written: the plain sum of header bytes 8 to 150, little-endian at 152.
void sealFlatHeader(std::string& bytes) {
    if (bytes.size() < c_flatHeaderSize) return;
    uint32_t sum = 0;
    for (size_t i = 8; i <= 150; ++i) sum += uint8_t(bytes[i]);
    for (size_t i = 0; i < 4; ++i) bytes[152 + i] = char(uint8_t(sum >> (8 * i)));
}

void readEverything(const std::string& mount) {
    std::list<FileInfo> listed;
    g_files->listDirectory(mount, true, listed);
    size_t opened = 0;
    for (const FileInfo& info : listed) {
        if (info.isDirectory || ++opened > 64) continue;
        g_files->fileExists(info.path);
        FileInfo again;
        g_files->getFileInfo(info.path, again);
        if (INonlinearStream* stream = g_files->open(info.path, FDOpenExisting, FARead, 0)) {
            char chunk[4096];
            uint32_t total = 0;
            while (total < (8u << 20)) {
                const uint32_t n = stream->read(chunk, sizeof(chunk));
                if (n == 0) break;
                total += n;
            }
            stream->release();
        }
        std::vector<char> buffer(4096);
        uint32_t n = 0;
        g_files->readFile(info.path, buffer.data(), uint32_t(buffer.size()), n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vdfuzz::installLogSinks();
    vdfuzz::enterScratchFolder();
    vdfuzz::registerStreamClasses();
    g_files = new FileManager();
    UnixFileSystem* unixFs = new UnixFileSystem();
    g_files->setFileSystem(unixFs);
    unixFs->release();
    IArchiveHandler* flat = new FlatArchiveHandler();
    IArchiveHandler* zip = new ZipArchiveHandler();
    g_files->addArchiveHandler(flat);
    g_files->addArchiveHandler(zip);
    flat->release();
    zip->release();
    fileManager = g_files;
    std::filesystem::create_directories("archives/vd2740/levels");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t kind = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool zip = kind & 1;
    if (!zip && (kind & 2)) sealFlatHeader(bytes);
    const std::string file = zip ? "vd2740/levels/sample.zip" : "vd2740/levels/sample.okr";
    {
        std::ofstream out("archives/" + file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    if (g_files->mountArchive("archives/", file)) readEverything("vd2740/levels/sample/");
    g_files->unmountAllArchives();
    return 0;
}
