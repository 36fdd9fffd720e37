#pragma once
// A fire plan builder that records what it is handed, of the fire type the test gives, and builds no plan.
#include <cstdint>

#include "AI/BBPFire.h"

namespace testsupport {

class RecordingFire final : public kesk::vd::ai::BBPFire {
public:
    explicit RecordingFire(int32_t id, int32_t fireType = 5) : BBPFire(id, "BBPFireInfantery"), m_type(fireType) {}
    void setTarget(kesk::vd::ai::Bot* bot, uint32_t target, int32_t weaponIndex, bool first, bool second) override {
        store(bot, target, weaponIndex);
        storeFlags(first, second);
        ++handOvers;
    }
    int32_t getFireType() const override { return m_type; }
    int handOvers = 0;

protected:
    kesk::vd::ai::BAPStatement* build(kesk::vd::ai::Bot*) override { return nullptr; }

private:
    int32_t m_type;
};

}  // namespace testsupport
