#pragma once
#include <map>

#include "Game/GameEvents/GameEvent.h"

namespace kesk::vd {

// Creates events of one class in the event pool: empty ones to read into, or copies of a template to send.
class GameEventMaker {
public:
    // Null when the pool is missing.
    virtual GameEvent* create() = 0;
    // Null when the pool is missing or `event` is not of this maker's class. The copy's link is null.
    virtual GameEvent* clone(const GameEvent& event) = 0;

protected:
    constexpr GameEventMaker() = default;
    ~GameEventMaker() = default;
};

void reportForeignClone(GameEventType makerType, GameEventType eventType);

template <class T>
class GameEventMakerMaker final : public GameEventMaker {
    static_assert(sizeof(T) <= c_gameEventBlockSize, "every game event fits one pool block");

public:
    constexpr GameEventMakerMaker() = default;

    GameEvent* create() override { return new T; }
    GameEvent* clone(const GameEvent& event) override {
        if (event.getType() != T::c_type) {
            reportForeignClone(T::c_type, event.getType());
            return nullptr;
        }
        T* copy = new T(static_cast<const T&>(event));
        if (copy) copy->m_link = nullptr;
        return copy;
    }
};

// Maker of every registered type id; it does not own the makers, which live until the process ends.
extern std::map<int, GameEventMaker*> gameEventMakers;

// Always true. An id that is registered already is reported and keeps its first maker.
bool registerGameEventMaker(int type, GameEventMaker* maker);
// Null when the id has no maker.
GameEventMaker* findGameEventMaker(int type);

// Run once by the game server's constructor, before any event is created: registers every maker, then creates the
// event pool.
void initGameEventSystem();

}  // namespace kesk::vd
