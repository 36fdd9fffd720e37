#pragma once
#include <algorithm>
#include <cmath>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2 {

// An axis-aligned box. Files store only the two corners (24 bytes); the radii are derived from them.
struct BoundingBox {
    Vec3 min;
    Vec3 max;
    float radius = 0.0f;        // largest distance of a corner from the origin
    float centerRadius = 0.0f;  // largest distance of a corner from the box's centre
    bool stale = false;         // the corners changed since the radii were computed

    // Grows the box to take the point in. Each bound moves only when strictly passed, so a box that starts at the
    // origin keeps it and a NaN coordinate moves nothing.
    void addPoint(float x, float y, float z) {
        grow(x, min.x, max.x);
        grow(y, min.y, max.y);
        grow(z, min.z, max.z);
        stale = true;
    }
    void addPoint(const Vec3& p) { addPoint(p.x, p.y, p.z); }

    // Recomputes both radii from the eight corners.
    void updateRadii() {
        const Vec3 center((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f);
        float fromOrigin = 0.0f;
        float fromCenter = 0.0f;
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 p((corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y, (corner & 4) ? max.z : min.z);
            fromOrigin = std::max(fromOrigin, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
            const float dx = p.x - center.x, dy = p.y - center.y, dz = p.z - center.z;
            fromCenter = std::max(fromCenter, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        radius = fromOrigin;
        centerRadius = fromCenter;
        stale = false;
    }

private:
    static void grow(float value, float& low, float& high) {
        if (value > high) high = value;
        if (low > value) low = value;
    }
};

}  // namespace kesk::orn2
