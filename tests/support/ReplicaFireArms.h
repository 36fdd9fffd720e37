#pragma once
// A client's weapon of a template with the given magazine size and count: the sizes bound the codes its ghost reads,
// and it keeps the magazines the reads load into it, starting from none.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Engine/World/CompositeObject.h"
#include "Engine/World/IFireArmsReplication.h"

namespace vdtest {

class ReplicaFireArms final : public kesk::orn2::world::PlayerObject, public kesk::orn2::world::IFireArmsReplication {
public:
    ReplicaFireArms(int32_t magSize, int32_t numOfMag)
        : PlayerObject(nullptr), m_magSize(magSize), m_numOfMag(numOfMag) {}
    IFireArmsReplication* getAmmunitionSource() override { return this; }
    int32_t getMagSize() const override { return m_magSize; }
    int32_t getNumOfMag() const override { return m_numOfMag; }
    int32_t getMagazineCount() const override { return static_cast<int32_t>(magazines.size()); }
    int32_t getFirstMagazineRounds() const override { return magazines.empty() ? 0 : magazines.front(); }
    void setFirstMagazineRounds(int32_t rounds) override {
        if (!magazines.empty()) magazines.front() = rounds;
    }
    void resizeMagazines(int32_t count, int32_t rounds) override {
        magazines.resize(static_cast<size_t>(std::max(count, 0)), rounds);
    }
    void raiseEmptyMagazineFlag() override {}
    void raiseLoadedMagazineFlag() override {}

    std::vector<int32_t> magazines;

private:
    int32_t m_magSize;
    int32_t m_numOfMag;
};

}  // namespace vdtest
