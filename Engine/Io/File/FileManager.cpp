/*
 * Answers reads from mounted archives first and from the real file system after them, and hands
 * writes, moves and deletes straight to the real one. mountArchive fills m_mounts, which maps a
 * folder name, ignoring case, to its archives in mount order; findArchive climbs a path to its
 * deepest mounted folder. open and fileExists repeat that look-up for the path and then for each
 * search root. Handlers have to be added before archives are mounted, since the collected
 * extensions decide what may be mounted, and addMergeDirectory also needs the file system to be
 * set.
 */
#include "Engine/Io/File/FileManager.h"

#include <cctype>
#include <unordered_set>

#include "Engine/Core/LogMessage.h"

namespace kesk::orn2::io {

namespace {

// The folder a candidate path lies in, with a trailing '/'; empty for a bare name.
std::string folderOf(const std::string& path) { return withTrailingSeparator(getDirectory(path, '/'), '/'); }

void noteCurrentFile(const std::string& path) {
    if (loadStats) loadStats->setCurrentFile(path);
}

void countLookup() {
    if (loadStats) ++loadStats->lookups;
}

}  // namespace

FileManager::~FileManager() {
    // Handlers and the file system hold the reference taken when they were added or set; mounted
    // archives hold the one that openArchive handed over.
    for (IArchiveHandler* handler : m_archiveHandlers) handler->release();
    if (m_fileSystem) m_fileSystem->release();
    unmountAllArchives();
}

IBase* FileManager::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IFileSystem:
        case IID_IFileManager: return interfaceOf<IFileManager>(this);
        default: return nullptr;
    }
}

// With the search root "mods", index 1 turns "a/b.txt" into "mods/a/b.txt". The result refers to
// either path or scratch, so the next call with the same scratch overwrites an earlier result.
const std::string& FileManager::candidate(const std::string& path, size_t index, std::string& scratch) const {
    if (index == 0) return path;
    scratch = m_searchRoots[index - 1];
    scratch += '/';
    scratch += path;
    return scratch;
}

std::string FileManager::normalizePath(const std::string& path) {
    std::string t = path;
    // Each removal can leave a new leading '/', so the clean-up runs again: "b/../c" becomes "/c"
    // and then "c".
    for (;;) {
        size_t twice;
        while ((twice = t.find("//")) != std::string::npos) t.erase(twice, 1);
        if (!t.empty() && t.front() == '/') t.erase(0, 1);
        const size_t up = t.find("/../");
        if (up == std::string::npos) return t;
        // Finds the '/' before the folder that "/../" cancels. In "a/b/../c", up is 3 and start is
        // 1, so five characters go and "a/c" remains. Without an earlier '/', the cut starts at 0.
        const size_t from = up == 0 ? std::string::npos : t.rfind('/', up - 1);
        const size_t start = from == std::string::npos ? 0 : from;
        t.erase(start, up + 3 - start);
    }
}

const std::vector<IArchive*>* FileManager::findArchive(const std::string& folder) const {
    if (folder.empty()) return nullptr;
    std::string name = normalizePath(folder);
    if (name.empty()) return nullptr;
    // Removes the trailing '/', which the folder has to bring along; without it the last letter of
    // the name would be lost. Mount names are stored without one.
    name.pop_back();
    // Climbs one folder at a time, so the deepest mount wins: "data/tex/wood" is tried before
    // "data/tex" and "data". Archives mounted higher up are not consulted once a match is found.
    for (;;) {
        if (!name.empty()) {
            const auto found = m_mounts.find(name);
            if (found != m_mounts.end()) {
                if (found->second.empty()) VD_LOG_FATAL << "archives empty";
                return &found->second;
            }
        }
        const size_t cut = name.rfind('/');
        if (cut == std::string::npos) return nullptr;
        name.erase(cut);
    }
}

const std::vector<IArchive*>* FileManager::findMergeDir(const std::string& folder) const {
    VD_LOG(c_DTWarning) << "DO NOT USE findMergeDir, use findArchive() instead!";
    for (const MergeDirectory& merged : m_mergeDirectories)
        if (equalsNoCase(merged.folder, folder)) return &merged.archives;
    return nullptr;
}

// Gathers mounts above the path first, then those below it. For "data/tex", the first pass takes
// "data" and the second takes "data/tex/wood". A mount named exactly like the path is found by
// both passes, so callers have to cope with duplicates. The pointers hold until the mounts are
// cleared.
std::vector<const std::vector<IArchive*>*> FileManager::collectMounts(const std::string& path) const {
    std::vector<const std::vector<IArchive*>*> found;
    for (const auto& [name, archives] : m_mounts)
        if (path.size() >= name.size() && equalsNoCaseN(path, name, static_cast<uint32_t>(name.size())))
            found.push_back(&archives);
    for (const auto& [name, archives] : m_mounts)
        if (name.size() >= path.size() && equalsNoCaseN(name, path, static_cast<uint32_t>(path.size())))
            found.push_back(&archives);
    return found;
}

INonlinearStream* FileManager::open(const std::string& path, uint32_t disposition, uint32_t access,
                                    uint32_t flags) {
    // A write never lands on an archive entry, where it would be lost: only reads ask the archives.
    const bool readExisting = disposition == FDOpenExisting && access == FARead;
    std::string scratch;
    for (size_t i = 0; i <= m_searchRoots.size(); ++i) {
        const std::string& candidate = this->candidate(path, i, scratch);
        // Only an empty path can give an empty candidate, because a search root adds at least a
        // '/'. The search therefore ends here before any root is tried.
        if (candidate.empty()) return nullptr;
        // Reset for each candidate, so the flag describes the stream that is returned and not an
        // earlier attempt.
        lastOpenFromArchive = false;
        noteCurrentFile(candidate);
        if (!readExisting) {
            if (m_fileSystem)
                if (INonlinearStream* stream = m_fileSystem->open(candidate, disposition, access, flags))
                    return stream;
            // A write moves on to the next search root only when the file system could not open
            // this candidate.
            continue;
        }
        if (const std::vector<IArchive*>* archives = findArchive(folderOf(candidate))) {
            for (IArchive* archive : *archives) {
                if (INonlinearStream* stream = archive->open(candidate, disposition, access, flags)) {
                    lastOpenFromArchive = true;
                    return stream;
                }
            }
        }
        // A miss in the archives falls through to the loose file here, unlike in fileExists. The
        // archives-only switch blocks this step for reads but does not affect the writes above.
        if (!m_archivesOnly && m_fileSystem)
            if (INonlinearStream* stream = m_fileSystem->open(candidate, disposition, access, flags)) return stream;
    }
    return nullptr;
}

bool FileManager::fileExists(const std::string& path) {
    std::string scratch;
    for (size_t i = 0; i <= m_searchRoots.size(); ++i) {
        const std::string& candidate = this->candidate(path, i, scratch);
        if (candidate.empty()) return false;
        noteCurrentFile(candidate);
        countLookup();
        // An archive miss settles this candidate without a look at the loose file, but the
        // remaining search roots are still tried.
        if (const std::vector<IArchive*>* archives = findArchive(folderOf(candidate))) {
            for (IArchive* archive : *archives)
                if (archive->fileExists(candidate)) return true;
        } else if (m_fileSystem && m_fileSystem->fileExists(candidate)) {
            return true;
        }
    }
    return false;
}

bool FileManager::deleteFile(const std::string& path) { return m_fileSystem && m_fileSystem->deleteFile(path); }

bool FileManager::moveFile(const std::string& from, const std::string& to) {
    return m_fileSystem && m_fileSystem->moveFile(from, to);
}

bool FileManager::copyFile(const std::string& from, const std::string& to, bool failIfExists) {
    return m_fileSystem && m_fileSystem->copyFile(from, to, failIfExists);
}

bool FileManager::readFile(const std::string& path, void* buffer, uint32_t maxLength, uint32_t& bytesRead) {
    if (!m_fileSystem) {
        bytesRead = 0;
        return false;
    }
    return m_fileSystem->readFile(path, buffer, maxLength, bytesRead);
}

bool FileManager::writeFile(const std::string& path, const void* buffer, uint32_t length, bool truncate) {
    return m_fileSystem && m_fileSystem->writeFile(path, buffer, length, truncate);
}

uint32_t FileManager::listDirectory(const std::string& path, bool recursive, std::list<FileInfo>& out) {
    // An empty path leaves the caller's list untouched; any other path clears it first.
    if (path.empty()) return 0;
    out.clear();
    const std::string folder = withTrailingSeparator(path, '/');
    countLookup();
    const std::vector<const std::vector<IArchive*>*> mounts = collectMounts(path);
    std::unordered_set<std::string> listed;
    for (const std::vector<IArchive*>* archives : mounts) {
        for (IArchive* archive : *archives) {
            std::list<FileInfo> entries;
            archive->listDirectory(folder, recursive, entries);
            // The first archive to list a path wins. This hides the same entry in later archives
            // and also absorbs mounts that collectMounts returned twice.
            for (FileInfo& entry : entries)
                if (listed.insert(entry.path).second) out.push_back(std::move(entry));
        }
    }
    // A mount that touches the path hides the real folder even when its archives list nothing.
    if (out.empty() && mounts.empty() && m_fileSystem) m_fileSystem->listDirectory(folder, recursive, out);
    return static_cast<uint32_t>(out.size());
}

bool FileManager::getFileInfo(const std::string& path, FileInfo& info) {
    if (path.empty()) return false;
    noteCurrentFile(path);
    const std::vector<IArchive*>* archives = findArchive(folderOf(path));
    if (!archives) return false;
    for (IArchive* archive : *archives) {
        if (archive->getFileInfo(path, info)) {
            // The caller gets back the path it asked with, whatever spelling the archive filled
            // in.
            info.path = path;
            return true;
        }
    }
    return false;
}

bool FileManager::getName(std::string& name) { return m_fileSystem && m_fileSystem->getName(name); }

void FileManager::update() {
    if (m_fileSystem) m_fileSystem->update();
}

void FileManager::setFileSystem(IFileSystem* fileSystem) {
    // The new reference is taken before the old one is dropped, so setting the same file system
    // again cannot destroy it in between. Null just clears the current one.
    if (fileSystem) fileSystem->addRef();
    if (m_fileSystem) m_fileSystem->release();
    m_fileSystem = fileSystem;
}

IFileSystem* FileManager::getFileSystem() { return m_fileSystem; }

void FileManager::addArchiveHandler(IArchiveHandler* handler) {
    if (handler) {
        handler->addRef();
        m_archiveHandlers.push_back(handler);
    }
    rebuildExtensionList();
}

void FileManager::removeArchiveHandler(IArchiveHandler* handler) {
    for (auto it = m_archiveHandlers.begin(); it != m_archiveHandlers.end(); ++it) {
        // Handlers are matched by pointer, and one call undoes one registration: a handler added
        // twice stays in the list once.
        if (*it == handler) {
            handler->release();
            m_archiveHandlers.erase(it);
            break;
        }
    }
    rebuildExtensionList();
}

// Upper case matches the extensions that mountArchive looks up. The space keeps the end of one
// handler's list from running into the start of the next and forming a false match.
void FileManager::rebuildExtensionList() {
    m_handlerExtensions.clear();
    for (IArchiveHandler* handler : m_archiveHandlers) m_handlerExtensions += handler->getExtensions() + " ";
    makeUpperCase(m_handlerExtensions);
}

bool FileManager::addPathOverload(const std::string& from, const std::string& to) {
    std::string key = withTrailingSeparator(from, '/');
    // "/" is stored as an empty key; removePathOverload applies the same rule, so the two agree on
    // the root.
    if (key == "/") key.clear();
    // A multimap lets one folder have several targets, which is why removal has to match both key
    // and value.
    m_pathOverloads.emplace(std::move(key), withTrailingSeparator(to, '/'));
    return true;
}

bool FileManager::removePathOverload(const std::string& from, const std::string& to) {
    std::string key = withTrailingSeparator(from, '/');
    if (key == "/") key.clear();
    const std::string value = withTrailingSeparator(to, '/');
    for (auto it = m_pathOverloads.begin(); it != m_pathOverloads.end(); ++it) {
        if (equalsNoCase(it->first, key) && equalsNoCase(it->second, value)) {
            m_pathOverloads.erase(it);
            return true;
        }
    }
    return false;
}

// Lists the subfolder recursively and mounts what passes the filter. The result is true even
// without a file system or when a mount fails, so it does not tell whether anything was mounted.
bool FileManager::addMergeDirectory(const std::string& folder, const std::string& subFolder,
                                    const std::string& filter) {
    const std::string base = withTrailingSeparator(folder, '/');
    if (!m_fileSystem) return true;
    std::list<FileInfo> entries;
    m_fileSystem->listDirectory(base + subFolder, true, entries);
    // Both are tested as lower-case prefixes of the entry path. The filter "Texture" lets
    // "texture.okr" and "texture_001.okr" through but not "texture2.okr"; an empty filter lets all
    // entries through.
    const std::string whole = toLowerCase(filter + ".okr");
    const std::string part = toLowerCase(filter + "_00");
    for (const FileInfo& entry : entries) {
        if (!filter.empty()) {
            const std::string lowered = toLowerCase(entry.path);
            if (lowered.compare(0, whole.size(), whole) != 0 && lowered.compare(0, part.size(), part) != 0)
                continue;
        }
        // Entries that no handler's extension covers are turned away by mountArchive, so they need
        // no check here.
        mountArchive(base, subFolder + entry.path);
    }
    return true;
}

bool FileManager::removeMergeDirectory(const std::string& folder) {
    for (auto it = m_mergeDirectories.begin(); it != m_mergeDirectories.end(); ++it) {
        if (equalsNoCase(it->folder, folder)) {
            for (IArchive* archive : it->archives) archive->release();
            m_mergeDirectories.erase(it);
            return true;
        }
    }
    return false;
}

// Asks the handlers in the order they were added and returns the first archive one of them opens.
// A handler that matches the extension but fails to open the file does not end the search. The
// caller owns the returned reference.
IArchive* FileManager::openArchive(const std::string& path, bool writable) {
    const std::string extension = toUpperCase(getFileExtension(path));
    if (extension.empty()) return nullptr;
    for (IArchiveHandler* handler : m_archiveHandlers) {
        if (toUpperCase(handler->getExtensions()).find(extension) == std::string::npos) continue;
        if (IArchive* archive = handler->openArchive(path, m_fileSystem, writable)) return archive;
    }
    return nullptr;
}

bool FileManager::mountArchive(const std::string& folder, const std::string& file) {
    const std::string base = withTrailingSeparator(folder, '/');
    const std::string extension = toUpperCase(getFileExtension(file));
    // Rejects short and unlisted extensions before any handler tries to open the file.
    if (extension.size() <= 2 || m_handlerExtensions.find(extension) == std::string::npos) return false;
    IArchive* archive = openArchive(base + file, false);
    if (!archive) return false;

    // The mount name comes from the file argument alone; the folder goes only into the path that
    // is opened. "tex/wood.okr" is mounted as "tex/wood", in the form findArchive looks up.
    std::string name = withTrailingSeparator(getDirectory(file, '/') + getFileBaseName(file), '/');
    if (!name.empty()) name.pop_back();
    // Numbered parts ("texture_001") join the mount of their base ("texture").
    const size_t underscore = name.rfind('_');
    if (underscore != std::string::npos && underscore + 1 < name.size() &&
        std::isdigit(static_cast<unsigned char>(name[underscore + 1])))
        name.erase(underscore);
    // Appending keeps mount order, which is also search order, so an archive mounted earlier hides
    // equal entries in later ones. The reference from openArchive passes to the map.
    m_mounts[name].push_back(archive);
    return true;
}

// Lists obtained earlier from findArchive or collectMounts are invalid after this.
void FileManager::unmountAllArchives() {
    for (auto& [name, archives] : m_mounts)
        for (IArchive* archive : archives) archive->release();
    m_mounts.clear();
}

void FileManager::setArchivesOnly(bool archivesOnly) { m_archivesOnly = archivesOnly; }

// Roots are tried in the order they were added, after the plain path. They are given without a
// trailing '/', since candidate inserts one.
void FileManager::addSearchRoot(const std::string& folder) { m_searchRoots.push_back(folder); }

void FileManager::setSearchRoots(const std::vector<std::string>& folders) { m_searchRoots = folders; }

}  // namespace kesk::orn2::io
