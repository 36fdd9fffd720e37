#pragma once

namespace kesk::vd::ai {

class Bot;

// Something that bids for a bot's attention: a behaviour, or a merger over several. Each keeps, per bot, a
// current urgency, the urgency last committed and a flag. Plain and abstract: no reference count.
class UrgencyGenerator {
public:
    virtual ~UrgencyGenerator() = default;

    virtual float getUrgency(Bot* bot) = 0;
    virtual float getCommittedUrgency(Bot* bot) = 0;
    // The current urgency becomes the committed one, which is answered; a merger chooses its winner here.
    virtual float commitUrgency(Bot* bot) = 0;
    virtual bool getFlag(Bot* bot) = 0;
    // The current urgency has left the band [low, high] relative to the committed one.
    virtual bool hasChanged(Bot* bot, float low, float high) = 0;
    // The caller should commit again.
    virtual bool needsEvaluation(Bot* bot, float low, float high) = 0;
    // The leaf generator that stands for this one: a behaviour itself, a merger its current winner.
    virtual UrgencyGenerator* getSelected() = 0;
    virtual void reset(Bot* bot) = 0;

protected:
    UrgencyGenerator() = default;
    UrgencyGenerator(const UrgencyGenerator&) = delete;
    UrgencyGenerator& operator=(const UrgencyGenerator&) = delete;
};

}  // namespace kesk::vd::ai
