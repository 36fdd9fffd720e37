/*
 * Wraps one POSIX descriptor as a stream whose transfers are blocking system calls, the
 * asynchronous ones included. Until open() succeeds, m_descriptor is -1; the system calls then
 * fail and the methods turn that into 0, false or null. open() and close() keep the process-wide
 * descriptor set in step with m_descriptor. The kernel holds the file position, so read, write,
 * skip and seek share it, while readAsync and writeAsync carry their own offset.
 */
#include "Engine/Core/UnixFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Core/UnixFileSystem.h"

namespace kesk::orn2::io {

std::set<int32_t>& openFileDescriptors() {
    // Never destroyed: streams released by other static destructors at exit still find it.
    static std::set<int32_t>* descriptors = new std::set<int32_t>();
    return *descriptors;
}

void createMissingFolders(const std::string& normalizedPath) {
    const std::string folder = getDirectory(normalizedPath, '/');
    // Parents come first because mkdir makes one level at a time: a folder part of "a/b/" gives
    // "a", then "a/b".
    for (size_t i = folder.find('/'); i != std::string::npos; i = folder.find('/', i + 1)) {
        if (i == 0) continue;  // the root of an absolute path
        ::mkdir(folder.substr(0, i).c_str(), 0700);
    }
}

IBase* UnixFileAsyncResult::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IAsyncResult) return interfaceOf<IAsyncResult>(this);
    return nullptr;
}

UnixFileStream::UnixFileStream(IFileSystem* owner) : m_owner(owner) {
    if (m_owner) m_owner->addRef();
}

UnixFileStream::~UnixFileStream() {
    // Also takes the number out of the shared set; left there, it could later name a descriptor
    // that belongs to something else.
    close();
    if (m_owner) m_owner->release();
}

bool UnixFileStream::open(const std::string& path, uint32_t disposition, uint32_t access, uint32_t flags) {
    // Closing first means that a failed open leaves the stream closed, not still on its former
    // file.
    close();
    if (loadStats) {
        ++loadStats->filesOpened;
        loadStats->setCurrentFile(path);
    }
    m_path = UnixFileSystem::normalizePath(path);
    m_access = access;
    m_flags = flags;

    // Every descriptor is close-on-exec: the server restarts by executing itself.
    int platformFlags = O_CLOEXEC;
    // An unknown disposition or access returns before anything on disk is created or truncated.
    switch (disposition) {
        case FDCreateAlways: platformFlags |= O_CREAT | O_TRUNC; break;
        case FDCreateNew: platformFlags |= O_CREAT | O_EXCL; break;
        case FDOpenExisting: break;
        case FDOpenAlways: platformFlags |= O_CREAT; break;
        default: return false;
    }
    switch (access) {
        case FARead: platformFlags |= O_RDONLY; break;
        case FAReadWrite: platformFlags |= O_RDWR; break;
        case FAWrite: platformFlags |= O_WRONLY; break;
        default: return false;
    }
    // FDOpenAlways can create the file but not its folders, so it fails when the folder is
    // missing.
    if (disposition == FDCreateAlways || disposition == FDCreateNew) createMissingFolders(m_path);

    const int fd = ::open(m_path.c_str(), platformFlags, 0600);
    if (fd < 0) return false;
    m_descriptor = fd;
    // Registered only after success, so the set never receives -1.
    openFileDescriptors().insert(fd);
    return true;
}

// Does nothing on a closed stream, so open() and the destructor can both call it without checking.
void UnixFileStream::close() {
    if (m_descriptor < 0) return;
    ::close(m_descriptor);
    openFileDescriptors().erase(m_descriptor);
    m_descriptor = -1;
}

IBase* UnixFileStream::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IStream:
        case IID_INonlinearStream: return interfaceOf<INonlinearStream>(this);
        case IID_IAsyncStream: return interfaceOf<IAsyncStream>(this);
        default: return nullptr;
    }
}

uint32_t UnixFileStream::read(void* buffer, uint32_t length) {
    if (length == 0 || m_access == FAWrite) return 0;
    // May deliver fewer bytes than asked. End of file and an error both come back as 0.
    const ssize_t count = ::read(m_descriptor, buffer, length);
    if (count < 1) return 0;
    if (loadStats) {
        loadStats->bytesRead += static_cast<uint32_t>(count);
        if (loadStats->progressCallback) loadStats->progressCallback();
    }
    return static_cast<uint32_t>(count);
}

// One system call without a retry: a short write returns the smaller count, and the caller has to
// send the rest.
uint32_t UnixFileStream::write(const void* buffer, uint32_t length) {
    if (length == 0 || m_access == FARead) return 0;
    const ssize_t count = ::write(m_descriptor, buffer, length);
    return count < 1 ? 0 : static_cast<uint32_t>(count);
}

bool UnixFileStream::skip(uint32_t count) {
    // The full unsigned count: as a signed seek offset a large count would move backwards.
    return ::lseek(m_descriptor, static_cast<off_t>(count), SEEK_CUR) != -1;
}

uint32_t UnixFileStream::bytesLeft() {
    const uint32_t total = size();
    // With size 100 and position 120, a plain unsigned subtraction would give 4294967276 instead
    // of 0.
    const uint32_t position = tell();
    // A position past the end (seeks there are accepted) leaves nothing to read.
    return position < total ? total - position : 0;
}

IStream* UnixFileStream::clone() {
    // Opening again, rather than duplicating the descriptor, gives the copy a position of its own.
    // FDOpenExisting keeps a stream made with FDCreateAlways from emptying its file when cloned.
    UnixFileStream* copy = new UnixFileStream(m_owner);
    copy->open(m_path, FDOpenExisting, m_access, m_flags);
    return static_cast<INonlinearStream*>(copy);
}

bool UnixFileStream::canRead() { return m_access == FARead || m_access == FAReadWrite; }

bool UnixFileStream::canWrite() { return m_access == FAReadWrite || m_access == FAWrite; }

bool UnixFileStream::seek(uint32_t origin, int32_t offset) {
    // An origin that is neither SOBegin nor SOEnd counts from the current position. A target
    // before the start of the file fails and leaves the position unchanged.
    const int whence = origin == SOBegin ? SEEK_SET : origin == SOEnd ? SEEK_END : SEEK_CUR;
    return ::lseek(m_descriptor, offset, whence) != -1;
}

uint32_t UnixFileStream::tell() {
    const off_t position = ::lseek(m_descriptor, 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<uint32_t>(position);
}

uint32_t UnixFileStream::size() {
    struct stat st;
    if (::fstat(m_descriptor, &st) != 0) return 0;
    return static_cast<uint32_t>(st.st_size);
}

// The transfer is finished before this returns, and the result object only signals success. Null
// covers a zero length, a write-only stream, end of file and a failed read alike.
IAsyncResult* UnixFileStream::readAsync(void* buffer, uint32_t offset, uint32_t length) {
    if (length == 0 || m_access == FAWrite) return nullptr;
    // pread leaves the position alone, as the transfer at an offset must.
    if (::pread(m_descriptor, buffer, length, static_cast<off_t>(offset)) < 1) return nullptr;
    return new UnixFileAsyncResult();
}

// No byte count is kept, in line with hasByteCount() being false. The result is not released here.
uint32_t UnixFileStream::endRead(IAsyncResult*) { return 0; }

IAsyncResult* UnixFileStream::writeAsync(const void* buffer, uint32_t offset, uint32_t length) {
    if (length == 0 || m_access == FARead) return nullptr;
    if (::pwrite(m_descriptor, buffer, length, static_cast<off_t>(offset)) < 1) return nullptr;
    return new UnixFileAsyncResult();
}

uint32_t UnixFileStream::endWrite(IAsyncResult*) { return 0; }

}  // namespace kesk::orn2::io
