// The file layer's hot paths. Each pair sets the file layer's way against the floor it cannot beat:
// - a 64 MiB file read as 4-byte values through the stream holder (buffered stream over the Unix file) against
//   one plain read of the whole file;
// - CRC-32 of that file through the file manager against the same bytes already in memory;
// - 10,000 opens by name through 40 mounted archives against asking the right archive directly.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/Crc32.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/File/BufferedStream.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Io/File/MemStream.h"
#include "support/TempDir.h"

namespace filebench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

constexpr uint32_t c_fileBytes = 64u << 20;
constexpr uint32_t c_mounts = 40;
constexpr uint32_t c_entriesPerMount = 250;
constexpr uint32_t c_opens = 10000;

class BufferedModule : public IModule {
    VD_IMPLEMENT_REFCOUNT
public:
    IBase* queryInterface(uint32_t id) override {
        return id == IID_IBase || id == IID_IClassServer || id == IID_IModule ? interfaceOf<IModule>(this) : nullptr;
    }
    void getClasses(std::vector<ClassInfo>& classes) override {
        classes.push_back({CID_BufferedStream, c_bufferedStreamClassName, createObject<BufferedStream>});
    }
    void getSingletons(std::vector<SingletonInfo>&) override {}
    bool init() override { return true; }
    bool shutdown() override { return true; }
};

// A 64 MiB file in a temporary folder and a file manager over the Unix file system. Built once for the whole
// run; `FileScope` puts it in place for one benchmark.
struct FileEnv {
    vdtest::TempDir dir;
    std::string path = "big.bin";
    FileManager* manager = new FileManager();

    FileEnv() {
        const vdtest::ScopedWorkingFolder folder(dir.path());
        std::vector<uint8_t> bytes(c_fileBytes);
        uint32_t x = 2463534242u;
        for (uint8_t& b : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<uint8_t>(x);
        }
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (size_t done = 0; fd >= 0 && done < bytes.size();) {
            const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (put <= 0) break;
            done += static_cast<size_t>(put);
        }
        if (fd >= 0) ::close(fd);

        // The class manager cannot forget a class, so the buffered stream's stays registered for the run.
        BufferedModule* module = new BufferedModule();
        classManager->registerModule(module);
        module->release();
        UnixFileSystem* unixFs = new UnixFileSystem();
        manager->setFileSystem(unixFs);
        unixFs->release();
    }
};

// A static, so the temporary folder and its file go away at exit.
FileEnv& fileEnv() {
    static FileEnv env;
    return env;
}

// For one benchmark, the file layer as start-up installs it: the file's folder as the working folder and the
// file manager. Whatever was there before comes back at its end.
class FileScope {
public:
    FileScope() : m_env(fileEnv()), m_folder(m_env.dir.path()), m_savedManager(fileManager) {
        fileManager = m_env.manager;
    }
    ~FileScope() { fileManager = m_savedManager; }
    FileScope(const FileScope&) = delete;
    FileScope& operator=(const FileScope&) = delete;

    FileEnv& env() { return m_env; }
    bool ready() const { return m_folder.entered(); }

private:
    FileEnv& m_env;
    vdtest::ScopedWorkingFolder m_folder;
    IFileManager* m_savedManager;
};

void BM_HolderReadUInt32(benchmark::State& state) {
    FileScope scope;
    if (!scope.ready()) {
        state.SkipWithError("the file's folder cannot be entered");
        return;
    }
    FileEnv& env = scope.env();
    for (auto _ : state) {
        StreamHolder file(env.path, FDOpenExisting, FARead, 0);
        uint32_t value = 0, sum = 0;
        while (file.readValue(&value)) sum += value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * c_fileBytes);
}
BENCHMARK(BM_HolderReadUInt32)->Unit(benchmark::kMillisecond);

void BM_PlainReadWholeFile(benchmark::State& state) {
    FileScope scope;
    if (!scope.ready()) {
        state.SkipWithError("the file's folder cannot be entered");
        return;
    }
    FileEnv& env = scope.env();
    std::vector<uint8_t> buffer(c_fileBytes);
    for (auto _ : state) {
        const int fd = ::open(env.path.c_str(), O_RDONLY);
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        ::close(fd);
        benchmark::DoNotOptimize(got);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * c_fileBytes);
}
BENCHMARK(BM_PlainReadWholeFile)->Unit(benchmark::kMillisecond);

void BM_FileCrc32ThroughFileManager(benchmark::State& state) {
    FileScope scope;
    if (!scope.ready()) {
        state.SkipWithError("the file's folder cannot be entered");
        return;
    }
    FileEnv& env = scope.env();
    for (auto _ : state) {
        uint32_t crc = 0;
        computeFileCrc32(env.path, crc, 0, 0);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * c_fileBytes);
}
BENCHMARK(BM_FileCrc32ThroughFileManager)->Unit(benchmark::kMillisecond);

void BM_Crc32InMemory(benchmark::State& state) {
    FileScope scope;
    if (!scope.ready()) {
        state.SkipWithError("the file's folder cannot be entered");
        return;
    }
    FileEnv& env = scope.env();
    std::vector<uint8_t> bytes(c_fileBytes);
    const int fd = ::open(env.path.c_str(), O_RDONLY);
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    benchmark::DoNotOptimize(got);
    for (auto _ : state) {
        uint32_t crc = 0;
        updateCrc32(crc, bytes.data(), static_cast<int32_t>(bytes.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * c_fileBytes);
}
BENCHMARK(BM_Crc32InMemory)->Unit(benchmark::kMillisecond);

// An archive held in memory: entry names compare ignoring case, as real archives' do.
class MemoryArchive : public IArchive {
    VD_IMPLEMENT_REFCOUNT
public:
    void add(const std::string& name) { m_entries[toLowerCase(name)] = "entry contents " + name; }

    IBase* queryInterface(uint32_t id) override {
        return id == IID_IBase || id == IID_IFileSystem || id == IID_IArchive ? interfaceOf<IArchive>(this) : nullptr;
    }
    INonlinearStream* open(const std::string& path, uint32_t, uint32_t, uint32_t) override {
        const auto found = m_entries.find(toLowerCase(withNormalizedSeparators(path, '/')));
        if (found == m_entries.end()) return nullptr;
        MemStream* stream = new MemStream();
        stream->write(found->second.data(), static_cast<uint32_t>(found->second.size()));
        return stream;
    }
    bool fileExists(const std::string& path) override { return m_entries.count(toLowerCase(path)) != 0; }
    bool deleteFile(const std::string&) override { return false; }
    bool moveFile(const std::string&, const std::string&) override { return false; }
    bool copyFile(const std::string&, const std::string&, bool) override { return false; }
    bool readFile(const std::string&, void*, uint32_t, uint32_t&) override { return false; }
    bool writeFile(const std::string&, const void*, uint32_t, bool) override { return false; }
    uint32_t listDirectory(const std::string&, bool, std::list<FileInfo>&) override { return 0; }
    bool getFileInfo(const std::string&, FileInfo&) override { return false; }
    bool getName(std::string&) override { return false; }
    void update() override {}
    IArchiveHandler* getArchiveHandler() override { return nullptr; }

private:
    std::map<std::string, std::string> m_entries;
};

MemoryArchive* g_opening = nullptr;

// Hands out the archive prepared for the next mount.
class MemoryArchiveHandler : public IArchiveHandler {
    VD_IMPLEMENT_REFCOUNT
public:
    IBase* queryInterface(uint32_t id) override {
        return id == IID_IBase || id == IID_IArchiveHandler ? interfaceOf<IArchiveHandler>(this) : nullptr;
    }
    IArchive* openArchive(const std::string&, IFileSystem*, bool) override {
        g_opening->addRef();
        return g_opening;
    }
    std::string getExtensions() override { return "OKR"; }
    IBase* reservedQuery() override { return nullptr; }
};

// Forty mod folders with an archive each, and the requests spread over all of them in a fixed shuffle.
struct MountEnv {
    FileManager* manager = new FileManager();
    std::vector<MemoryArchive*> archives;
    std::vector<std::string> paths;
    std::vector<MemoryArchive*> owners;

    MountEnv() {
        MemoryArchiveHandler* handler = new MemoryArchiveHandler();
        manager->addArchiveHandler(handler);
        handler->release();
        for (uint32_t m = 0; m < c_mounts; ++m) {
            MemoryArchive* archive = new MemoryArchive();
            const std::string mount = "Vd2740/Levels/level" + std::to_string(m);
            for (uint32_t e = 0; e < c_entriesPerMount; ++e)
                archive->add(mount + "/objects/object" + std::to_string(e) + ".con");
            g_opening = archive;
            manager->mountArchive("Mods/vd2740/Archives/", mount + ".okr");
            archives.push_back(archive);
        }
        uint32_t x = 88172645u;
        for (uint32_t i = 0; i < c_opens; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const uint32_t m = x % c_mounts, e = (x >> 8) % c_entriesPerMount;
            // Requests are written the way scripts spell them, in another case than the mount.
            paths.push_back("vd2740/levels/level" + std::to_string(m) + "/Objects/Object" + std::to_string(e) + ".con");
            owners.push_back(archives[m]);
        }
    }
};

MountEnv& mountEnv() {
    static MountEnv* env = new MountEnv();
    return *env;
}

void BM_OpenThroughFortyMounts(benchmark::State& state) {
    MountEnv& env = mountEnv();
    for (auto _ : state) {
        for (const std::string& path : env.paths) {
            INonlinearStream* s = env.manager->open(path, FDOpenExisting, FARead, 0);
            benchmark::DoNotOptimize(s);
            s->release();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * c_opens);
}
BENCHMARK(BM_OpenThroughFortyMounts)->Unit(benchmark::kMillisecond);

void BM_OpenFromTheArchiveDirectly(benchmark::State& state) {
    MountEnv& env = mountEnv();
    for (auto _ : state) {
        for (size_t i = 0; i < env.paths.size(); ++i) {
            INonlinearStream* s = env.owners[i]->open(env.paths[i], FDOpenExisting, FARead, 0);
            benchmark::DoNotOptimize(s);
            s->release();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * c_opens);
}
BENCHMARK(BM_OpenFromTheArchiveDirectly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace filebench
