#pragma once

namespace kesk::vd::ai {

class BotMain;

// The weight tables by moral value one side's bots share: brings a bot's moral weights and orders flag in line
// with its moral value. Not owned by the bots.
//
// Seam: the banded tables, their draws and the default set come with the moral tables (#110); the tests fake the
// set.
class PersonalityTableSet {
public:
    virtual ~PersonalityTableSet() = default;
    virtual void apply(BotMain* bot) = 0;
};

}  // namespace kesk::vd::ai
