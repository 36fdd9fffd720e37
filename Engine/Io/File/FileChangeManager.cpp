/*
 * Turns reports about changed folders into announcements about single files. addFileChangeListener
 * has the file system's notifier watch the file's folder and stores the file's current
 * modification time as a baseline. onDirectoryChange only queues the reported folder with a time
 * stamp, so listeners are told solely from update, which has to be called regularly. update picks
 * a folder that has settled, and dispatch compares stored times with current ones. Each record
 * holds a reference to its listener until it is removed or the manager dies.
 */
#include "Engine/Io/File/FileChangeManager.h"

#include <cctype>

#include "Engine/Core/IFileManager.h"
#include "Engine/Io/File/System.h"

namespace kesk::orn2::io {

namespace {

bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // std::tolower is defined only for unsigned char values and EOF, so a negative char has to
        // be converted first.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

std::string fileNameOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The reported folder as a key: '/' separators, no trailing '/'.
std::string normalisedFolder(const std::string& directory) {
    std::string key = directory;
    for (char& c : key)
        if (c == '\\') c = '/';
    if (!key.empty() && key.back() == '/') key.pop_back();
    return key;
}

}  // namespace

// Orders by the first differing lower-case character, then by length: "data" sorts before
// "Data/tex". "Data" and "data" are equivalent, so they share one entry in m_files.
bool FileChangeManager::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

FileChangeManager::FileChangeManager() : m_clock(getSystemTime) {}

FileChangeManager::~FileChangeManager() {
    for (auto& [key, records] : m_files)
        for (ListenerRecord& record : records) record.listener->release();
}

uint32_t FileChangeManager::release() {
    // The count starts at 1 for the creator. It is copied to a local because the member is gone
    // after the delete.
    const uint32_t left = --m_refCount;
    if (left == 0) delete this;
    return left;
}

IBase* FileChangeManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IFileChangeManager) return interfaceOf<IFileChangeManager>(this);
    if (interfaceId == IID_IDirectoryChangeListener) return static_cast<IBase*>(static_cast<IDirectoryChangeListener*>(this));
    return nullptr;
}

void FileChangeManager::setClock(Clock clock) { m_clock = clock ? clock : getSystemTime; }

// Keeps the spelling of the folder: "Data\Tex\wood.png" gives "Data/Tex". Case is ignored later,
// by the map's ordering.
std::string FileChangeManager::directoryKey(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return std::string();
    return normalisedFolder(path.substr(0, cut));
}

uint64_t FileChangeManager::modificationTime(const std::string& path) {
    FileInfo info;
    if (fileManager && fileManager->getFileInfo(path, info)) return static_cast<uint64_t>(info.modificationTime);
    // Zero stands for "no information" and is compared like a real time, so a step between 0 and a
    // real time counts as a change.
    return 0;
}

bool FileChangeManager::watchDirectory(const std::string& key) {
    // Watched folders stay in the list after their listeners have gone, so a later registration
    // reuses the existing watch.
    for (const std::string& watched : m_watchedDirectories)
        if (watched == key) return true;
    IFileSystem* fileSystem = fileManager ? fileManager->getFileSystem() : nullptr;
    auto* notifier = queryAs<IDirectoryChangeNotifier>(fileSystem, IID_IDirectoryChangeNotifier);
    if (!notifier) return false;
    if (!notifier->addDirectoryChangeListener(this, key, 0, 16)) return false;
    m_watchedDirectories.push_back(key);
    return true;
}

bool FileChangeManager::addFileChangeListener(IFileChangeListener* listener, const std::string& path,
                                              uint32_t userValue) {
    if (!m_enabled || !listener) return false;
    const std::string key = directoryKey(path);
    // The watch comes first, so a failure leaves neither a record nor an extra reference behind.
    if (!watchDirectory(key)) return false;
    m_initialised = true;
    m_files[key].push_back({listener, fileNameOf(path), userValue, modificationTime(path)});
    listener->addRef();
    m_listenersChanged = true;
    return true;
}

bool FileChangeManager::removeFileChangeListener(IFileChangeListener* listener, const std::string& path) {
    auto entry = m_files.find(directoryKey(path));
    if (entry == m_files.end()) return false;
    const std::string name = fileNameOf(path);
    std::vector<ListenerRecord>& records = entry->second;
    bool removed = false;
    for (size_t i = 0; i < records.size();) {
        if (records[i].listener == listener && (path.empty() || equalsNoCase(records[i].fileName, name))) {
            IFileChangeListener* gone = records[i].listener;
            // The next record slides into slot i, so i does not advance. The listener pointer was
            // copied out because erase destroys the record that held it.
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
            gone->release();
            m_listenersChanged = true;
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

bool FileChangeManager::removeListener(IFileChangeListener* listener) {
    return removeFileChangeListener(listener, std::string());
}

void FileChangeManager::onDirectoryChange(const std::string& directoryPath) {
    if (m_pending.size() >= c_maxPendingChanges) return;
    const float now = static_cast<float>(m_clock());
    for (PendingChange& change : m_pending) {
        if (equalsNoCase(change.directory, directoryPath)) {
            // A repeated report restarts the wait, so a burst of writes ends in one dispatch.
            change.time = now;
            return;
        }
    }
    m_pending.push_back({directoryPath, now});
}

void FileChangeManager::update() {
    if (!m_enabled) return;
    const float now = static_cast<float>(m_clock());
    for (size_t i = 0; i < m_pending.size(); ++i) {
        // With a delay of 0.1, a folder reported at 5.00 and again at 5.05 is left alone at 5.10
        // and dispatched at 5.20. At most one folder is handled per call; the others wait for
        // later calls.
        if (now > m_pending[i].time + m_delayTime) {
            // Copied out first: a listener may report further changes while it is told of this one.
            const std::string directory = m_pending[i].directory;
            m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(i));
            dispatch(directory);
            return;
        }
    }
}

void FileChangeManager::dispatch(const std::string& directory) {
    const std::string key = normalisedFolder(directory);
    bool rescan = true;
    while (rescan) {
        rescan = false;
        m_listenersChanged = false;
        auto entry = m_files.find(key);
        if (entry == m_files.end()) return;
        std::vector<ListenerRecord>& records = entry->second;
        for (size_t i = 0; i < records.size(); ++i) {
            const std::string fullPath = key + "/" + records[i].fileName;
            const uint64_t time = modificationTime(fullPath);
            if (time == records[i].modificationTime) continue;
            // Stored before the call, so a rescan does not announce the same change twice.
            records[i].modificationTime = time;
            // The listener may drop its own registration while it is told; it stays alive for the call.
            IFileChangeListener* listener = records[i].listener;
            const uint32_t userValue = records[i].userValue;
            listener->addRef();
            listener->onFileChanged(fullPath, userValue);
            listener->release();
            // Adding or removing a listener during the call can move or erase records, so the
            // reference and the index are no longer usable. The scan starts again from the map
            // look-up; records already announced are skipped by their updated times.
            if (m_listenersChanged) {
                rescan = true;
                break;
            }
        }
    }
}

}  // namespace kesk::orn2::io
