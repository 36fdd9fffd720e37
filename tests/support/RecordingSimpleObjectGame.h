#pragma once
// A game holder for world tests that look at what objects ask of the game: it holds itself as the world's game
// while it lives, says whether it is networked, its time and its kit table as the test sets them, and records each
// object it is asked to take out of the game by its template's name, destroying none.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/Object/IObjectTemplate.h"
#include "NeutralSimpleObjectGame.h"

namespace testsupport {

class RecordingSimpleObjectGame final : public NeutralSimpleObjectGame {
public:
    RecordingSimpleObjectGame() : m_previous(kesk::orn2::world::simpleObjectGame) {
        kesk::orn2::world::simpleObjectGame = this;
    }
    ~RecordingSimpleObjectGame() override { kesk::orn2::world::simpleObjectGame = m_previous; }
    RecordingSimpleObjectGame(const RecordingSimpleObjectGame&) = delete;
    RecordingSimpleObjectGame& operator=(const RecordingSimpleObjectGame&) = delete;

    bool isNetworked() override { return networked; }
    void destroyObject(IObject* object) override {
        destroyed.push_back(object && object->m_template ? object->m_template->getName() : std::string("?"));
    }

    double getGameTime() override { return time; }
    int32_t getInputTick() override { return inputTick; }
    const std::map<int32_t, std::string>* getKitTable() override { return &kitTable; }

    bool networked = true;
    int32_t inputTick = 0;
    double time = 0.0;
    std::map<int32_t, std::string> kitTable;
    std::vector<std::string> destroyed;

private:
    kesk::orn2::world::ISimpleObjectGame* m_previous;
};

}  // namespace testsupport
