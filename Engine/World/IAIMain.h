#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {

class IObject;
class IPlayer;

// What the world and the game tell the AI. The AI main object sets the pointer below while it exists: the world
// and the game sit below the AI and cannot reach it otherwise.
class IAIMain {
public:
    virtual ~IAIMain() = default;
    // The object carrying this AI component has a fresh culler entry.
    virtual void objectMoved(IBase* aiObject) = 0;
    // A new object of a template that names an AI or weapon template on an AI level: the AI gives it its AI
    // data as a component. A name the AI holds no template of gives nothing.
    virtual void attachAIData(IObject*, const std::string&) {}
    // Set up for the level: only then does the game run the AI's step.
    virtual bool isInitialized() { return false; }
    virtual void advanceTime(float) {}
    virtual bool update() { return true; }
    // A bot joins the AI's players, and leaves them when its player goes.
    virtual void addPlayer(IPlayer*) {}
    virtual void removePlayer(IPlayer*) {}
    // The view distance of a bot's eye.
    virtual float getViewDistance() { return 0.0f; }
    // The spawn group the strategic planner gives a new bot of the team; 0 for none.
    virtual int32_t chooseSpawnGroup(int32_t) { return 0; }
    // The bots the AI is set to run and those it runs; the game fills the teams with bots up to the first.
    virtual int32_t getMaxNBots() { return 0; }
    virtual int32_t getBotCount() { return 0; }
    // The AI takes a bot's player over, on the team and under the name it was made with.
    virtual void addBotForPlayer(IPlayer*, int32_t, const std::string&) {}
    // Places a bot of the team at one of the level's bot placements; false when none is left.
    virtual bool spawnBot(int32_t) { return false; }
    // Every side's strategy starts again on a restarted map.
    virtual void onRestartMap() {}
    // The bot of that player id has died; a deactivated bot is out of play until its player goes.
    virtual void onBotDied(int32_t) {}
    virtual void deactivateBot(int32_t) {}
    // The bot of that player id has been spawned (or respawned).
    virtual void onBotSpawned(int32_t) {}
    // Entering and leaving vehicles: a bot of that player id got in or out; a human left the vehicle of that AI
    // component.
    virtual void onBotVehicleChanged(int32_t) {}
    virtual void onExitVehicle(IBase*) {}
    // The object the bot has chosen to enter; null for none and for humans.
    virtual IObject* getChosenVehicle(IPlayer*) { return nullptr; }
    // The human asks the bot, when it is of the human's team, to give up its position.
    virtual void requestPositionForPlayer(IPlayer*, IPlayer*) {}
    // The bots hear a radio message of a speaker of that team and player id, spoken at that place; a broadcast
    // reaches the whole team.
    virtual void hearRadioMessage(uint16_t /*message*/, int32_t /*team*/, int32_t /*senderId*/, const Vec3& /*at*/,
                                  bool /*broadcast*/) {}

protected:
    IAIMain() = default;
};

inline IAIMain* aiMain = nullptr;

}  // namespace kesk::orn2::world
