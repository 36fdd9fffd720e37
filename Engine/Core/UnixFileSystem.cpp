/*
 * Turns file requests into POSIX calls and reports failure as false, null or 0. open() hands out a
 * UnixFileStream, placed behind a buffered stream from the class manager for plain reads, and
 * readFile() uses the same class for the length of one call. copyFile(), writeFile() and the
 * folder listing work on raw descriptors that do not enter the shared descriptor set, so each
 * closes its own on every path out. listDirectory() builds an absolute folder and leaves the walk
 * to listFolder(), which calls itself for subfolders.
 */
#include "Engine/Core/UnixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Core/UnixFileStream.h"

namespace kesk::orn2::io {

namespace {

constexpr uint32_t c_bufferedStreamClassId = 0xFFB8F1FA;
// Either bit asks `open` for the plain stream.
constexpr uint32_t c_unbufferedFlags = 0x3;
constexpr size_t c_copyChunk = 4096;
// Empty reads in a row after which copyFile gives up; a read that delivers data starts the count
// again.
constexpr int c_copyEmptyReads = 5;

// Orders the listing and also decides equality: "Readme" and "README" are one key, so the second
// emplace is ignored.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return compareNoCase(a, b) < 0; }
};

void fillInfo(FileInfo& info, const std::string& path, const struct stat& st) {
    info.path = path;
    info.isDirectory = S_ISDIR(st.st_mode);
    info.size = static_cast<uint32_t>(st.st_size);
    info.creationTime = static_cast<int64_t>(st.st_ctime);
    info.accessTime = static_cast<int64_t>(st.st_atime);
    info.modificationTime = static_cast<int64_t>(st.st_mtime);
}

// Lists `folder` (absolute, ending in '/') into `out`; false when it cannot be opened.
bool listFolder(const std::string& folder, bool recursive, std::list<FileInfo>& out) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // On success the DIR owns the descriptor and closedir closes it; only the failure path closes
    // it directly.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    std::map<std::string, FileInfo, NoCaseLess> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        // stat follows symbolic links, so a link to a folder is listed as a folder. Entries that
        // cannot be examined, such as dangling links, are left out.
        if (::stat((folder + name).c_str(), &st) != 0) continue;
        const std::string shown = withNormalizedSeparators(name, '/');
        FileInfo info;
        fillInfo(info, shown, st);
        entries.emplace(shown, info);
        if (info.isDirectory && recursive) {
            // The folder's own part is already built; only the entry's name is normalised, so the working folder
            // prefixed to a relative path keeps its case on the way down.
            std::list<FileInfo> inner;
            listFolder(folder + UnixFileSystem::normalizePath(name) + "/", true, inner);
            for (FileInfo& sub : inner) {
                // The inner paths are relative to the subfolder: "x.con" found inside "Maps"
                // becomes "Maps/x.con".
                sub.path = shown + "/" + sub.path;
                // The key is a separate copy because the entry, path included, is moved into the
                // map.
                std::string key = sub.path;
                entries.emplace(std::move(key), std::move(sub));
            }
        }
    }
    ::closedir(dir);
    for (auto& [key, info] : entries) out.push_back(std::move(info));
    return true;
}

}  // namespace

// Applying this to its own result changes nothing, so a stored path can pass through again, as it
// does in UnixFileStream::clone().
std::string UnixFileSystem::normalizePath(const std::string& path) {
    std::string normalized = path;
    makeLowerCase(normalized);
    normalizeSeparators(normalized, '/');
    return normalized;
}

IBase* UnixFileSystem::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IFileSystem: return interfaceOf<IFileSystem>(this);
        case IID_IDirectoryChangeNotifier: return interfaceOf<IDirectoryChangeNotifier>(this);
        default: return nullptr;
    }
}

INonlinearStream* UnixFileSystem::open(const std::string& path, uint32_t disposition, uint32_t access,
                                       uint32_t flags) {
    UnixFileStream* stream = new UnixFileStream(this);
    if (!stream->open(path, disposition, access, flags)) {
        stream->release();
        return nullptr;
    }
    INonlinearStream* plain = stream;
    // Only a read of an existing file is buffered; whatever may write or create goes straight to
    // the descriptor.
    if (disposition != FDOpenExisting || access != FARead || (flags & c_unbufferedFlags) != 0) return plain;

    // Without a buffered stream class (the io file module registers it) the plain stream serves as well.
    IBufferedStream* buffered =
        classManager ? static_cast<IBufferedStream*>(
                           classManager->createInstance(c_bufferedStreamClassId, IID_IBufferedStream, 0))
                     : nullptr;
    if (!buffered) return plain;
    INonlinearStream* view = queryAs<INonlinearStream>(buffered, IID_INonlinearStream);
    if (!view) {
        buffered->release();
        return plain;
    }
    // The wrapper must have the stream before the local reference is dropped, or the release could
    // destroy it first.
    buffered->setStream(plain);
    plain->release();
    return view;
}

// Tests existence alone: a folder counts, and so does a file that cannot be read.
bool UnixFileSystem::fileExists(const std::string& path) {
    if (loadStats) loadStats->setCurrentFile(path);
    return ::access(normalizePath(path).c_str(), F_OK) == 0;
}

bool UnixFileSystem::deleteFile(const std::string& path) { return ::unlink(normalizePath(path).c_str()) == 0; }

bool UnixFileSystem::moveFile(const std::string& from, const std::string& to) {
    // rename replaces an existing destination in one step. It fails across file systems and when
    // the destination folder is missing.
    return ::rename(normalizePath(from).c_str(), normalizePath(to).c_str()) == 0;
}

bool UnixFileSystem::copyFile(const std::string& from, const std::string& to, bool failIfExists) {
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return false;
    struct stat sourceStat;
    if (::fstat(source, &sourceStat) != 0) {
        ::close(source);
        return false;
    }
    struct stat old;
    // lstat looks at the name itself, so even a dangling symbolic link counts as an existing
    // destination.
    const bool hadOld = ::lstat(to.c_str(), &old) == 0;
    if (failIfExists && hadOld) {
        ::close(source);
        return false;
    }

    // The copy goes to a temporary file beside the destination and replaces it only when complete, so a copy
    // that fails partway leaves the old destination as it was.
    std::string temporary = to + ".XXXXXX";
    // mkostemp writes the chosen name over the X characters, so temporary holds the real name from
    // here on. It lies in the destination's folder because link and rename work only within one
    // file system.
    const int target = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (target < 0) {
        ::close(source);
        return false;
    }
    // Carries over the permissions of a regular file about to be replaced; otherwise the copy
    // keeps the 0600 of mkostemp.
    if (hadOld && S_ISREG(old.st_mode)) ::fchmod(target, old.st_mode & 0777);

    // Fixed at the start: growth of the source is not copied, and a source that shrinks makes the
    // copy fail. An empty source skips the loop and succeeds.
    const uint64_t total = static_cast<uint64_t>(sourceStat.st_size);
    uint64_t written = 0;
    int emptyReads = 0;
    bool writeFailed = false;
    char chunk[c_copyChunk];
    while (written < total && !writeFailed) {
        // A file of 10000 bytes is asked for as 4096, 4096 and 1808.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(c_copyChunk, total - written));
        const ssize_t got = ::read(source, chunk, want);
        if (got < 0) break;
        if (got == 0) {
            if (++emptyReads >= c_copyEmptyReads) break;
            continue;
        }
        emptyReads = 0;
        // Repeats after short writes: if 1000 of 4096 bytes go out, the next write sends 3096 from
        // chunk + 1000.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(target, chunk + done, static_cast<size_t>(got - done));
            if (put <= 0) {
                writeFailed = true;
                break;
            }
            done += put;
            written += static_cast<uint64_t>(put);
        }
    }
    ::close(source);
    // close comes first in the condition so that it runs even after an incomplete copy, and its
    // result counts because it can report a late write error.
    bool copied = ::close(target) == 0 && written == total;
    if (copied) {
        // link refuses an existing name, so a destination that appeared meanwhile is not replaced either.
        copied = failIfExists ? ::link(temporary.c_str(), to.c_str()) == 0
                              : ::rename(temporary.c_str(), to.c_str()) == 0;
        // link leaves the temporary name as a second name for the file, so it goes even on
        // success; a successful rename has already used it up.
        if (failIfExists || !copied) ::unlink(temporary.c_str());
    } else {
        ::unlink(temporary.c_str());
    }
    return copied;
}

bool UnixFileSystem::readFile(const std::string& path, void* buffer, uint32_t maxLength, uint32_t& bytesRead) {
    bytesRead = 0;
    UnixFileStream* stream = new UnixFileStream(this);
    const bool opened = stream->open(path, FDOpenExisting, FARead, 0);
    // Asks for the smaller of file size and maxLength: 64 for a file of 100 bytes and a limit of
    // 64. The result tells only whether the file opened, so an empty file gives true with 0 bytes.
    if (opened) bytesRead = stream->read(buffer, std::min(stream->size(), maxLength));
    stream->release();
    return opened;
}

bool UnixFileSystem::writeFile(const std::string& path, const void* buffer, uint32_t length, bool truncate) {
    const std::string normalized = normalizePath(path);
    createMissingFolders(normalized);
    const int fd = ::open(normalized.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND), 0600);
    if (fd < 0) return false;
    const ssize_t count = ::write(fd, buffer, length);
    // Closing before testing count frees the descriptor even when the write failed. A length of 0
    // gives false, although the file has been created or truncated by then.
    return ::close(fd) == 0 && count >= 1;
}

uint32_t UnixFileSystem::listDirectory(const std::string& path, bool recursive, std::list<FileInfo>& out) {
    std::string folder = normalizePath(path);
    // listFolder() appends names directly, so the final '/' is required. The empty test must
    // precede back(), and front() below relies on the string now having a character.
    if (folder.empty() || folder.back() != '/') folder += '/';
    if (folder.front() != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof(cwd))) return 0;
        folder = std::string(cwd) + "/" + folder;
    }
    if (!listFolder(folder, recursive, out)) return 0;
    return static_cast<uint32_t>(out.size());
}

bool UnixFileSystem::getFileInfo(const std::string& path, FileInfo& info) {
    const std::string normalized = normalizePath(path);
    struct stat st;
    if (::stat(normalized.c_str(), &st) != 0) {
        // Clears the caller's structure so that no values of an earlier file remain in it.
        info = FileInfo();
        return false;
    }
    fillInfo(info, normalized, st);
    return true;
}

bool UnixFileSystem::getName(std::string&) { return false; }

void UnixFileSystem::update() {}

bool UnixFileSystem::addDirectoryChangeListener(IDirectoryChangeListener*, const std::string&, uint32_t, uint32_t) {
    return true;
}

void UnixFileSystem::removeDirectoryChangeListener(IDirectoryChangeListener*) {}

}  // namespace kesk::orn2::io
