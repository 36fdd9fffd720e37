/*
 * Computes ground positions that put cover, or lower ground, between a unit and a danger. With a
 * cover object that has cover points, coverSpotAtPoints picks the point that best faces the danger
 * and steps sideways from it; coverSpotTowards only traces a line from the cover towards a given
 * surface point. lowestGroundAwayFrom needs no cover object and searches the terrain instead. The
 * functions keep no state, and the path finder decides which positions are usable for the given
 * search type.
 */
#include "AI/CoverDestination.h"

#include <algorithm>
#include <cmath>

#include "AI/AIObjectPlugIns.h"
#include "AI/IAISettings.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/Mat4.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace coverdestination {
namespace {

constexpr float c_unitTolerance = 1.1920929e-07f;
constexpr float c_pointVectorLimit = 1.1920929e-07f;
constexpr float c_groundDirectionLimit = 1.4210855e-14f;
constexpr float c_behindPoint = 2.0f;
constexpr int32_t c_boxDepth = 100;
constexpr int32_t c_boxHalfWidth = 50;
constexpr int32_t c_groundStep = 4;

}  // namespace
}  // namespace coverdestination

// The limit applies to the squared length, so 1.19e-7 stands for a length of about 0.00035.
// Anything shorter yields a default vector instead of a division by almost zero.
Vec3 coverNormalised(const Vec3& v, float limit) {
    const float q = orn2::dot(v, v);
    if (std::fabs(q - 1.0f) < coverdestination::c_unitTolerance) return v;
    // Divided, not scaled by the reciprocal: a diagonal then comes out at exactly 0.70710677.
    if (std::fabs(q) >= limit) {
        const float size = std::sqrt(q);
        return Vec3(v.x / size, v.y / size, v.z / size);
    }
    return Vec3();
}

// The box holds the minimum x, y, z followed by the maximum. Width is the larger of the two
// horizontal sides, whichever way the object is turned.
void coverExtents(const IPIPhysical& physical, float& width, float& height) {
    const float* box = physical.getBoundingBox();
    width = std::max(box[3] - box[0], box[5] - box[2]);
    height = box[4] - box[1];
}

float coverArrivalRadius(float maxSpeed) { return maxSpeed >= 4.0f ? 0.5f * maxSpeed : 4.0f; }

Vec2 coverSpotTowards(const IAIPathfinding& paths, int32_t searchType, const Vec3& coverPosition,
                      const Vec3& surfacePoint) {
    Vec2 spot(0.0f, 0.0f);
    paths.traceLine(searchType, Vec2(coverPosition.x, coverPosition.z), Vec2(surfacePoint.x, surfacePoint.z), &spot);
    return spot;
}

bool coverSpotAtPoints(const IAIPathfinding& paths, int32_t searchType, const Information& cover,
                       const AIObjectCover& data, const Vec3& danger, Vec2& spot) {
    using namespace coverdestination;
    const AITemplateCover& points = data.getTemplate();
    // Limited by both counts, so that no index runs past the template's points. Without points the
    // answer is false and spot stays untouched.
    const uint32_t count = std::min<uint32_t>(data.getPortalCount(), uint32_t(points.m_coverPoints.size()));
    if (count == 0) return false;
    const orn2::Mat4& frame = cover.getTransform();
    orn2::Mat4 inverse;
    inverse.invertOrthonormal(frame);
    // Moving the danger into the cover's frame once spares transforming each point and vector in
    // the loop.
    const Vec3 local = orn2::transformPoint(danger, inverse);
    float best = -3.4028235e+38f;
    uint32_t chosen = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3 toward = coverNormalised(orn2::sub(local, data.getCoverPoint(i)), c_pointVectorLimit);
        const float score = orn2::dot(toward, data.getCoverPointVector(i));
        // The score is highest where the point's vector looks straight at the danger. On a tie the
        // earlier point stays.
        if (score > best) {
            best = score;
            chosen = i;
        }
    }
    const Vec3 at = orn2::transformPoint(data.getCoverPoint(chosen), frame);
    const Vec3 facing = orn2::rotateVector(data.getCoverPointVector(chosen), frame);
    Vec2 free(at.x, at.z);
    // No free point behind it: the cover point itself.
    if (!paths.findValidOnLine(searchType, Vec2(at.x, at.z),
                               Vec2(at.x - c_behindPoint * facing.x, at.z - c_behindPoint * facing.z), free))
        free = Vec2(at.x, at.z);
    // The horizontal perpendicular of the facing: (0, 0, 1) gives (1, 0, 0). With the point at the
    // origin, a danger at (5, 0, 10) lies on its positive side, so value A is used; a value of 1.5
    // then moves the step to x = 3.
    const Vec3 across(facing.z, 0.0f, -facing.x);
    const float width = orn2::dot(orn2::sub(danger, at), across) > 0.0f ? data.getCoverPointValueA(chosen)
                                                                          : data.getCoverPointValueB(chosen);
    const Vec3 step = orn2::add(at, orn2::scale(across, 2.0f * width));
    spot = Vec2(0.0f, 0.0f);
    paths.traceLine(searchType, free, Vec2(step.x, step.z), &spot);
    return true;
}

// Samples a box of 100 by 100 on the side away from the danger. From (500, 500) with the danger at
// (600, 520) it spans x 400 to 500 and z 450 to 550.
Vec3 lowestGroundAwayFrom(const IAIPathfinding& paths, int32_t searchType, const Vec3& own, const Vec3& danger) {
    using namespace coverdestination;
    const Vec3 dir = coverNormalised(Vec3(danger.x - own.x, 0.0f, danger.z - own.z), c_groundDirectionLimit);
    const int32_t cx = int32_t(own.x), cz = int32_t(own.z);
    int32_t x0, x1, z0, z1;
    // An exact diagonal is not greater than this and takes the z branch, as does a zero direction.
    if (std::fabs(dir.x) > 0.70710677f) {
        x0 = dir.x >= 0.0f ? cx - c_boxDepth : cx;
        x1 = x0 + c_boxDepth;
        z0 = cz - c_boxHalfWidth;
        z1 = cz + c_boxHalfWidth;
    } else {
        x0 = cx - c_boxHalfWidth;
        x1 = cx + c_boxHalfWidth;
        z0 = dir.z >= 0.0f ? cz - c_boxDepth : cz;
        z1 = z0 + c_boxDepth;
    }
    // Without settings the map size is zero, the box becomes empty and the own position is
    // returned.
    const float sizeX = aiSettings ? aiSettings->getWorldMapSizeX() : 0.0f;
    const float sizeZ = aiSettings ? aiSettings->getWorldMapSizeZ() : 0.0f;
    x0 = std::max(x0, 0);
    z0 = std::max(z0, 0);
    if (float(x1) > sizeX) x1 = int32_t(sizeX);
    if (float(z1) > sizeZ) z1 = int32_t(sizeZ);
    auto height = [](float x, float z) { return vdEnvironment ? vdEnvironment->getHeight(x, z) : 0.0f; };
    float best = height(own.x, own.z);
    Vec3 lowest = own;
    for (int32_t z = z0; z < z1; z += c_groundStep)
        for (int32_t x = x0; x < x1; x += c_groundStep) {
            if (!paths.isPositionValid(searchType, Vec2(float(x), float(z)))) continue;
            const float h = height(float(x), float(z));
            // Strictly lower, so flat ground gives no reason to move.
            if (h < best) {
                best = h;
                lowest = Vec3(float(x), h, float(z));
            }
        }
    return lowest;
}

}  // namespace kesk::vd::ai
