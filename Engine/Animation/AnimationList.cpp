// The state machine's list of bone animations: every file is read once, however many states name it.
#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Io/File/StreamHelpers.h"

namespace kesk::orn2::animationTools {

namespace {

// The BoneAnimation constructor reports through ok whether the file loaded. A failure drops the
// half-built record and gives null, so the list gets no record without a loaded animation.
std::unique_ptr<NamedAnimation> readNamedAnimation(const std::string& fileName) {
    bool ok = false;
    auto named = std::make_unique<NamedAnimation>();
    named->animation = std::make_unique<BoneAnimation>(fileName, ok);
    if (!ok) return nullptr;
    named->fileName = fileName;
    return named;
}

}  // namespace

NamedAnimation* AnimationStateMachine::getAnimation(const std::string& fileName) {
    // An empty list is first filled from the cache file. As long as nothing loads, each further
    // call tries the cache again.
    if (m_animations.empty()) loadAnimationCache();
    for (const std::unique_ptr<NamedAnimation>& named : m_animations) {
        if (named->fileName == fileName) return named.get();
    }
    std::unique_ptr<NamedAnimation> named = readNamedAnimation(fileName);
    if (!named) return nullptr;
    // States keep plain pointers to these records. Growing the vector moves the unique_ptrs but
    // not the records, so pointers handed out earlier stay valid.
    m_animations.push_back(std::move(named));
    return m_animations.back().get();
}

void AnimationStateMachine::loadAnimationCache() {
    io::StreamHolder file;
    if (!file.open(c_animationCachePath, io::FDOpenExisting, io::FARead, 0)) return;
    uint32_t count = 0;
    if (!file.readValue(&count)) return;
    std::vector<std::string> names;
    // Every entry takes at least its length, so a count beyond the file ends with the file.
    for (uint32_t i = 0; i < count && file.bytesLeft() >= 4; ++i) {
        std::string name;
        io::readString(file.get(), name);
        names.push_back(std::move(name));
    }
    // The names are gathered first so that the cache file is closed before the animation files are
    // read.
    file.close();
    for (const std::string& name : names) {
        bool listed = false;
        // Skips a name that the list already holds, which also covers a name the cache file
        // repeats.
        for (const std::unique_ptr<NamedAnimation>& named : m_animations) listed = listed || named->fileName == name;
        if (listed) continue;
        if (std::unique_ptr<NamedAnimation> named = readNamedAnimation(name)) m_animations.push_back(std::move(named));
    }
}

void AnimationStateMachine::saveAnimationCache() {
    io::StreamHolder file;
    if (!file.open(c_animationCachePath, io::FDCreateAlways, io::FAWrite, 0)) return;
    // This is the layout loadAnimationCache reads back: a 32-bit count, then that many names.
    file.writeValue(static_cast<uint32_t>(m_animations.size()));
    for (const std::unique_ptr<NamedAnimation>& named : m_animations) io::writeString(file.get(), named->fileName);
}

}  // namespace kesk::orn2::animationTools
