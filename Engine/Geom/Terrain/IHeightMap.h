#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IHeightMap = 0x6FB4F5FD;
constexpr uint32_t IID_IHeightMapDeformable = 0x6C5FC3FD;
constexpr uint32_t CID_HeightMap = 0x8B039BFD;
constexpr uint32_t CID_NullHeightMap = 0x5E5BEEFE;
inline constexpr const char* c_heightMapClassName = "kesk.orn2.geom.HeightMap";
inline constexpr const char* c_nullHeightMapClassName = "kesk.orn2.geom.HeightMap.Null";

// A square grid of 16-bit ground samples. Grid coordinates count samples; every lookup wraps, so the map repeats
// outside 0 ... side - 1.
class IHeightMap : public IBase {
public:
    virtual void clear() = 0;
    // The first place where the line from `start` along `direction` meets the ground from above, walking the cells
    // the segment start-end crosses. The walk ends on the vertical range of `direction`, not at `end`, so hits
    // beyond `end` are reported too. `hit` is undefined on false.
    virtual bool intersectSegment(const Vec3& start, const Vec3& end, const Vec3& direction, Vec3& hit) = 0;
    virtual int getSizeX() = 0;
    virtual int getSizeZ() = 0;
    // Only defined while samples are loaded.
    virtual int getSample(int x, int z) = 0;
    // Null while empty.
    virtual const uint16_t* getSamples() = 0;
};

class IHeightMapDeformable : public IBase {
public:
    // Reads "name.raw" (and "name_d.raw" beside an 8-bit map).
    virtual bool load(const std::string& name) = 0;
    virtual bool save(const std::string& name, bool eightBit, bool withDetail) = 0;
    virtual void deformUnsupported1() = 0;
    virtual void deformUnsupported2() = 0;
    virtual void deformUnsupported3() = 0;
    virtual void deformUnsupported4() = 0;
    virtual void deformUnsupported5() = 0;
    // A brush is a height map of weights 0 ... 65535 whose corner lands on (x, z).
    virtual void blendBrush(float x, float z, IHeightMap* brush, float target) = 0;
    virtual void smoothBrush(float x, float z, IHeightMap* brush, float strength) = 0;
};

// The "HeightMap" singleton while it exists.
extern IHeightMap* heightMap;

}  // namespace kesk::orn2::geom
