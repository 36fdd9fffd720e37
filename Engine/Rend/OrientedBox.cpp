/*
 * Fills eight corners from an axis-aligned box, moves them by a matrix and measures the
 * axis-aligned extent of the result.
 */
#include "Engine/Rend/OrientedBox.h"

#include <algorithm>

namespace kesk::orn2 {

void OrientedBox::setFromMinMax(const Vec3& min, const Vec3& max) {
    // Corner 5 is binary 101, so it takes max.x, min.y and max.z.
    for (int i = 0; i < 8; ++i)
        m_corners[i] = Vec3((i & 4) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 1) ? max.z : min.z);
}

void OrientedBox::transform(const Mat4& matrix) {
    for (Vec3& corner : m_corners) corner = transformPoint(corner, matrix);
}

Vec3 OrientedBox::getMin() const {
    // Starting from a real corner avoids needing an artificial limit.
    Vec3 out = m_corners[0];
    for (const Vec3& c : m_corners) out = Vec3(std::min(out.x, c.x), std::min(out.y, c.y), std::min(out.z, c.z));
    return out;
}

Vec3 OrientedBox::getMax() const {
    Vec3 out = m_corners[0];
    for (const Vec3& c : m_corners) out = Vec3(std::max(out.x, c.x), std::max(out.y, c.y), std::max(out.z, c.z));
    return out;
}

}  // namespace kesk::orn2
