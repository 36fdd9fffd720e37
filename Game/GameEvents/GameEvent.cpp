/*
 * Gives events their storage in the shared pool and converts between strings and the zero-padded
 * character arrays they carry. The pool must exist before the first event is created with `new`.
 * The transfer hooks do nothing unless an event class overrides them.
 */
#include "Game/GameEvents/GameEvent.h"

#include <algorithm>
#include <cstring>

#include "Engine/Core/LogMessage.h"
#include "Game/GameEvents/IGameServer.h"

namespace kesk::vd {

orn2::IMemoryPool* gameEventPool = nullptr;

namespace {
}

void GameEvent::onTransfer(int, int) {}

void GameEvent::onDelivered(const int&) {}

// Being noexcept, a null result makes the `new` expression yield null without running the
// constructor, so creators must check for it.
void* GameEvent::operator new(std::size_t size) noexcept {
    if (!gameEventPool) {
        VD_LOG_FATAL << "mem err";
        return nullptr;
    }
    if (size > c_gameEventBlockSize) {
        VD_LOG_FATAL << "game event of " << size << " bytes does not fit its pool block";
        return nullptr;
    }
    void* block = gameEventPool->allocate(uint32_t(size));
    if (block) std::memset(block, 0, size);
    return block;
}

void GameEvent::operator delete(void* pointer) noexcept {
    if (!pointer) return;
    if (!gameEventPool) {
        VD_LOG_FATAL << "mem err";
        return;
    }
    gameEventPool->free(pointer);
}

uint32_t storeEventText(char* array, std::size_t arraySize, const std::string& text, std::size_t maxChars) {
    if (arraySize == 0) return 0;
    // One byte stays free for the terminating zero: 70 characters into a 64-byte array store 63.
    const std::size_t n = std::min({text.size(), maxChars, arraySize - 1});
    std::memcpy(array, text.data(), n);
    std::memset(array + n, 0, arraySize - n);
    return uint32_t(n);
}

std::string eventText(const char* array, std::size_t limit) {
    const void* zero = std::memchr(array, 0, limit);
    return std::string(array, zero ? static_cast<const char*>(zero) - array : limit);
}

IGameServer* findGameServer() { return orn2::queryAs<IGameServer>(game, IID_IGameServer); }

}  // namespace kesk::vd
