// okrpack: packs a folder of loose files into a flat archive (".okr") that the server mounts.
//
//   okrpack [-z] [-a ALIGNMENT] ARCHIVES_FOLDER NAME.okr SOURCE_FOLDER
//
// NAME is the archive's path below the mod's "Archives/" folder, as the server mounts it; its mount prefix is
// derived from it exactly as the reader derives it ("vd2740/levels/tiny.okr" gives "vd2740/levels/tiny/",
// "texture_001.okr" gives "texture/"). Every regular file below SOURCE_FOLDER becomes the entry prefix + its path
// relative to SOURCE_FOLDER, with '/' separators. The archive is written to ARCHIVES_FOLDER/NAME with NAME in
// lower case, because the server's file system looks files up by their lower-cased paths.
//   -z            compress every entry with LZO1X-999 (default: stored)
//   -a ALIGNMENT  start every entry at a multiple of the power of two that ALIGNMENT rounds up to
// Exit status: 0 written, 1 failed, 2 bad arguments.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Core/StringUtils.h"
#include "Engine/Io/File/FlatArchiveWriter.h"
#include "Engine/Io/File/MemStream.h"

using namespace kesk::orn2;
using namespace kesk::orn2::io;
namespace fs = std::filesystem;

namespace {

int usage() {
    std::cerr << "usage: okrpack [-z] [-a ALIGNMENT] ARCHIVES_FOLDER NAME.okr SOURCE_FOLDER\n";
    return 2;
}

bool readWhole(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t compression = FCStored;
    uint32_t alignment = 0;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-z") {
            compression = FCLzo;
        } else if (arg == "-a" && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long value = std::strtoul(argv[++i], &end, 10);
            if (!end || *end != '\0' || value > UINT32_MAX) return usage();
            alignment = static_cast<uint32_t>(value);
        } else if (!arg.empty() && arg[0] == '-') {
            return usage();
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.size() != 3) return usage();
    const fs::path archivesFolder = operands[0];
    const std::string name = withNormalizedSeparators(operands[1], '/');
    const fs::path source = operands[2];
    const bool climbs = name == ".." || name.rfind("../", 0) == 0 || name.find("/../") != std::string::npos;
    if (name.empty() || name.front() == '/' || climbs || toUpperCase(getFileExtension(name)) != "OKR") {
        std::cerr << "okrpack: NAME must be a relative path ending in .okr: " << operands[1] << "\n";
        return 2;
    }

    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    if (ec) {
        std::cerr << "okrpack: cannot list " << source << ": " << ec.message() << "\n";
        return 1;
    }
    std::sort(files.begin(), files.end());

    MemStream* memory = new MemStream();
    FlatArchiveWriter writer;
    bool ok = writer.create(static_cast<IMemStream*>(memory), "Archives/" + name, compression);
    if (ok && alignment) writer.archive()->setAlignment(alignment);
    const std::string prefix = writer.mountPrefix();
    for (const fs::path& file : files) {
        if (!ok) break;
        std::string bytes;
        const std::string entry = prefix + fs::relative(file, source).generic_string();
        if (!readWhole(file, bytes) || bytes.size() > UINT32_MAX) {
            std::cerr << "okrpack: cannot read " << file << "\n";
            ok = false;
        } else if (!writer.add(entry, bytes)) {
            std::cerr << "okrpack: cannot add " << entry << "\n";
            ok = false;
        }
    }
    ok = ok && writer.finish();

    const fs::path target = archivesFolder / toLowerCase(name);
    if (ok) {
        fs::create_directories(target.parent_path(), ec);
        const fs::path partial = target.string() + ".part";
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(memory->getData()), memory->size());
        out.close();
        ok = out.good();
        if (ok) fs::rename(partial, target, ec);
        ok = ok && !ec;
        if (!ok) {
            fs::remove(partial, ec);
            std::cerr << "okrpack: cannot write " << target << "\n";
        }
    }
    memory->release();
    if (!ok) return 1;
    std::cout << "okrpack: " << target.string() << ": " << files.size() << " entries below " << prefix << "\n";
    return 0;
}
