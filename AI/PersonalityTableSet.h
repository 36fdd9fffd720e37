#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace kesk::vd::ai {

class BotMain;

// Alternative moral weight vectors (one float per behaviour id), each with an orders flag and a probability.
class WeightedRandomTable {
public:
    struct Entry {
        float probability;
        std::vector<float> weights;
        bool ordersEnabled;
    };

    // At least one entry.
    explicit WeightedRandomTable(std::vector<Entry> entries);

    // One draw of the process-wide generator.
    void pick();
    // The first entry at which the running sum of the probabilities is strictly above the draw; the last entry
    // when the sum never gets there.
    void pick(float draw);
    const float* getChosenEntry() const { return m_entries[m_chosen].weights.data(); }
    bool getChosenFlag() const { return m_entries[m_chosen].ordersEnabled; }
    uint16_t getChosen() const { return m_chosen; }

private:
    std::vector<Entry> m_entries;
    uint16_t m_chosen = 0;
};

// The weight tables by moral value one side's bots share: bands of the moral value by ascending thresholds, one
// table per band. Brings a bot's moral weights and orders flag in line with its moral value, drawing only when
// the value moved into another band. Not owned by the bots; the AI console keeps the sets by name.
class PersonalityTableSet {
public:
    // One table per band and one threshold more than tables; band i runs from threshold i (included) to
    // threshold i + 1 (excluded).
    PersonalityTableSet(std::vector<std::unique_ptr<WeightedRandomTable>> tables, std::vector<float> thresholds);
    // The set of "default": the one band 0.0 to 1.0 whose one entry gives every behaviour 1.0, orders on.
    static std::unique_ptr<PersonalityTableSet> makeDefault(int32_t behaviourCount);
    virtual ~PersonalityTableSet();

    // A value below the lowest threshold takes band 0 and stays; one at or above the top is set to the top and
    // takes the last band.
    virtual void apply(BotMain* bot);
    // The band of a moral value, as `apply` finds it.
    uint8_t bandOf(float moral) const;

protected:
    // For stand-ins that bring the bot in line their own way.
    PersonalityTableSet() = default;

private:
    std::vector<std::unique_ptr<WeightedRandomTable>> m_tables;
    std::vector<float> m_thresholds;
};

}  // namespace kesk::vd::ai
