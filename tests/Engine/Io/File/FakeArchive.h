/*
 * Supplies an in-memory archive and the handler that builds it. openArchive reads the archive file
 * to its end through the file system it is given, splits the text into lines and fills a
 * FakeArchive, which then answers lookups from its map without going back to the file. Entry names
 * and looked-up paths both pass through key, so differently written paths meet in one spelling.
 * Deleting, moving, copying and writing are refused. The handler holds a reference to each archive
 * it built until it is destroyed, while the archive points back without holding one.
 */
#pragma once
// A stand-in archive type for the file manager's tests. Its files are text: one entry a line,
// "path=content". Entry names compare ignoring case, with '\\' as '/', as real archives do.
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/File/MemStream.h"

namespace vdtest {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

class FakeArchive : public IArchive {
    VD_IMPLEMENT_REFCOUNT
public:
    // The handler is kept as a plain pointer with no reference taken, so it must outlive any use
    // of getArchiveHandler.
    FakeArchive(IArchiveHandler* handler, std::string path) : m_handler(handler), m_path(std::move(path)) {}

    // A later entry with the same key replaces the earlier one: "A\\b.con" followed by "a/b.con"
    // leaves one entry, spelled the second way.
    void add(const std::string& entry, const std::string& content) { m_entries[key(entry)] = {entry, content}; }
    const std::string& path() const { return m_path; }

    IBase* queryInterface(uint32_t id) override {
        return id == IID_IBase || id == IID_IFileSystem || id == IID_IArchive ? interfaceOf<IArchive>(this)
                                                                             : nullptr;
    }
    // The counter rises before the checks, so refused opens count too. Access must equal FARead
    // exactly; FARead combined with another flag gives null.
    INonlinearStream* open(const std::string& path, uint32_t disposition, uint32_t access, uint32_t) override {
        ++opens;
        const auto found = m_entries.find(key(path));
        if (found == m_entries.end() || disposition != FDOpenExisting || access != FARead) return nullptr;
        MemStream* stream = new MemStream();
        stream->write(found->second.content.data(), static_cast<uint32_t>(found->second.content.size()));
        // Writing leaves the position at the end, so without this the caller's first read would
        // find nothing.
        stream->seek(SOBegin, 0);
        return stream;
    }
    bool fileExists(const std::string& path) override { return m_entries.count(key(path)) != 0; }
    bool deleteFile(const std::string&) override { return false; }
    bool moveFile(const std::string&, const std::string&) override { return false; }
    bool copyFile(const std::string&, const std::string&, bool) override { return false; }
    bool readFile(const std::string&, void*, uint32_t, uint32_t& bytesRead) override {
        bytesRead = 0;
        return false;
    }
    bool writeFile(const std::string&, const void*, uint32_t, bool) override { return false; }
    // Entries below the folder, named relative to it; without `recursive` only those directly in it.
    uint32_t listDirectory(const std::string& folder, bool recursive, std::list<FileInfo>& out) override {
        // An empty folder gives an empty prefix, which matches the whole archive. Any other folder
        // needs its trailing '/': with "a/", the entry "a/b/c.con" becomes "b/c.con", listed only
        // when recursive, and "a/d.con" becomes "d.con".
        const std::string prefix = key(folder);
        for (const auto& [k, entry] : m_entries) {
            if (k.compare(0, prefix.size(), prefix) != 0) continue;
            // The prefix is measured on the lower-cased folder but cut from the name as it was
            // added, so listings keep the original letter case. This relies on lower-casing
            // leaving lengths unchanged.
            const std::string rest = withNormalizedSeparators(entry.name, '/').substr(prefix.size());
            if (!recursive && rest.find('/') != std::string::npos) continue;
            FileInfo info;
            info.path = rest;
            info.size = static_cast<uint32_t>(entry.content.size());
            out.push_back(info);
        }
        return static_cast<uint32_t>(out.size());
    }
    bool getFileInfo(const std::string& path, FileInfo& info) override {
        const auto found = m_entries.find(key(path));
        if (found == m_entries.end()) return false;
        info = FileInfo();
        info.path = found->second.name;
        info.size = static_cast<uint32_t>(found->second.content.size());
        return true;
    }
    bool getName(std::string& name) override {
        name = m_path;
        return true;
    }
    void update() override {}
    IArchiveHandler* getArchiveHandler() override { return m_handler; }

    int opens = 0;

private:
    struct Entry {
        std::string name;
        std::string content;
    };
    static std::string key(const std::string& path) { return toLowerCase(withNormalizedSeparators(path, '/')); }
    ~FakeArchive() override = default;

    IArchiveHandler* m_handler;
    std::string m_path;
    std::map<std::string, Entry> m_entries;
};

// Opens "*.fak"-style archives (extensions as given) by reading the archive file through the file system it is
// handed. It keeps every archive it opened alive for the test to inspect.
class FakeArchiveHandler : public IArchiveHandler {
    VD_IMPLEMENT_REFCOUNT
public:
    explicit FakeArchiveHandler(std::string extensions = "OKR") : m_extensions(std::move(extensions)) {}

    IBase* queryInterface(uint32_t id) override {
        return id == IID_IBase || id == IID_IArchiveHandler ? interfaceOf<IArchiveHandler>(this) : nullptr;
    }
    IArchive* openArchive(const std::string& path, IFileSystem* fileSystem, bool) override {
        openedPaths.push_back(path);
        if (!fileSystem) return nullptr;
        INonlinearStream* file = fileSystem->open(path, FDOpenExisting, FARead, 1);
        if (!file) return nullptr;
        std::string text;
        char chunk[256];
        while (uint32_t n = file->read(chunk, sizeof(chunk))) text.append(chunk, n);
        file->release();

        FakeArchive* archive = new FakeArchive(this, path);
        size_t start = 0;
        // The last line needs no '\n'. For "a=1\nb=2" the first line ends at 3 and the next starts
        // at 4; there find fails, end becomes the size 7, and start moves to 8, which ends the
        // loop.
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            // The first '=' splits the line, so "a=b=c" stores "b=c" under "a". A line without '='
            // is skipped.
            const size_t eq = line.find('=');
            if (eq != std::string::npos) archive->add(line.substr(0, eq), line.substr(eq + 1));
            start = end + 1;
        }
        // This reference belongs to the archives list; the handler's destructor gives it back.
        archive->addRef();
        archives.push_back(archive);
        return archive;
    }
    std::string getExtensions() override { return m_extensions; }
    IBase* reservedQuery() override { return nullptr; }

    std::vector<std::string> openedPaths;
    std::vector<FakeArchive*> archives;

private:
    ~FakeArchiveHandler() override {
        for (FakeArchive* archive : archives) archive->release();
    }
    std::string m_extensions;
};

}  // namespace vdtest
