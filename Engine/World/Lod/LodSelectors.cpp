/*
 * Chooses a level index for an object from thresholds copied out of a selector template. At init a
 * selector turns the path text into steps and stores its thresholds. On each selection it walks
 * those steps from the level-of-detail object to a target and passes the target, which may be
 * null, to its own selectIndex. Distances are compared as squares, scaled by a global factor and
 * the field of view, so thresholds must be in the same squared form.
 */
#include "Engine/World/Lod/LodSelectors.h"

#include <algorithm>
#include <string_view>

#include "Engine/Core/PoolAllocation.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/Lod/LodSelectorTemplates.h"

namespace kesk::orn2::world {

namespace lodselectors {
namespace {

Vec3 viewerPosition() {
    // Without a manager or a camera, distances are measured from a default-constructed position.
    IObject* camera = objectManager ? objectManager->getCamera() : nullptr;
    return camera ? camera->getPosition() : Vec3();
}

float squaredDistanceFromViewer(const Vec3& p) {
    const Vec3 c = viewerPosition();
    const float dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
    return dx * dx + dy * dy + dz * dz;
}

// The factor and the field of view scale what was measured, after a radius is taken off.
float scaled(float squared) {
    // The factor applies to the squared value, so a factor of 4 acts like twice the distance.
    float e = squared * lodObjectDistanceLodFactor;
    if (renderView) {
        const float fov = renderView->getFov();
        // The field of view is squared to match the squared distance: a value of 0.5 turns 400
        // into 100, as if the object were at 10 and not 20. Without a view this step is skipped.
        e *= fov * fov;
    }
    return e;
}

bool sameNameNoCase(const std::string& a, IObject* object) {
    IObjectTemplate* t = object->m_template;
    // An object without a template matches no name.
    return t && compareNoCase(a, t->getName()) == 0;
}

}  // namespace
}  // namespace lodselectors

float effectiveSquaredDistance(const Vec3& position) {
    return lodselectors::scaled(lodselectors::squaredDistanceFromViewer(position));
}

// Counts the thresholds below the value, so a value equal to a threshold keeps the lower level.
// With 100 and 400, a value of 100 gives 0, 101 gives 1 and 500 gives 2. The list must be
// ascending for the binary search to work.
int32_t lodLowerBound(const std::vector<float>& ascending, float value) {
    return static_cast<int32_t>(std::lower_bound(ascending.begin(), ascending.end(), value) - ascending.begin());
}

// Derived selectors inherit this, so the size passed in is that of the derived class. Being
// noexcept, a null result makes the new expression yield null without running the constructor.
void* PathLodSelector::operator new(size_t size) noexcept {
    return allocateFromPool(lodSelectorPool, c_lodSelectorElementSize, size);
}

// Memory must go back to the pool that operator new took it from.
void PathLodSelector::operator delete(void* element) { freeToPool(lodSelectorPool, element); }

uint32_t PathLodSelector::release() {
    const int32_t left = --m_refCount;
    if (left == 0) delete this;
    return static_cast<uint32_t>(left);
}

IBase* PathLodSelector::queryInterface(uint32_t iid) {
    if (iid == IID_IBase || iid == IID_ILodSelector || iid == IID_IPathLodSelector)
        return static_cast<IBase*>(static_cast<IPathLodSelector*>(this));
    return nullptr;
}

// "../child/Turret" becomes a parent step, a first-child step and a named step, with "Turret" as
// the one stored name. Steps are appended to those already held, so this is meant for a selector
// whose path is still empty.
void PathLodSelector::setPath(IPathLodSelectorTemplate* pathTemplate) {
    // The views below point into this local copy, which has to outlive the loop.
    const std::string path = pathTemplate->getPath();
    std::string_view s(path);
    while (!s.empty()) {
        // One slash is dropped per step, so two in a row, or one at the end, leave an empty step behind them.
        size_t slash = s.find('/');
        // A leading slash is skipped, so "/child" reads like "child". With no slash left, find
        // gives npos and substr takes the rest of the text.
        if (slash == 0) {
            s.remove_prefix(1);
            slash = s.find('/');
        }
        const std::string_view step = s.substr(0, slash);
        // Keywords match by exact case, so "Child" is taken as a template name, although names
        // themselves are later compared without case.
        if (step == "..") {
            m_steps.push_back(parentStep);
        } else if (step == "sibling") {
            m_steps.push_back(nextSiblingStep);
        } else if (step == "child") {
            m_steps.push_back(firstChildStep);
        } else {
            m_steps.push_back(namedChildStep);
            m_stepNames.emplace_back(step);
        }
        // The slash after the step stays in place and is dropped at the start of the next turn.
        s.remove_prefix(step.size());
    }
}

// An empty path returns the starting object itself. A step that finds nothing ends the walk with
// null.
IObject* PathLodSelector::walk(IObject* t) const {
    size_t name = 0;
    for (const int32_t step : m_steps) {
        if (!t) return nullptr;
        switch (step) {
            case parentStep:
                t = t->m_parent;
                break;
            case firstChildStep:
                t = t->getFirstChild();
                break;
            case nextSiblingStep:
                t = t->m_nextSibling;
                break;
            default: {
                // The name index advances on named steps alone, which keeps it in line with the
                // order in which setPath stored the names.
                const std::string& wanted = m_stepNames[name++];
                // The children are searched in sibling order and the first match wins.
                t = t->getFirstChild();
                while (t && !lodselectors::sameNameNoCase(wanted, t)) t = t->m_nextSibling;
                break;
            }
        }
    }
    return t;
}

int32_t PathLodSelector::selectLod(ILodObject* object) {
    return selectIndex(walk(queryAs<IObject>(object, IID_IObject)));
}

void CompareLodSelector::init(ICompareLodSelectorTemplate* selectorTemplate) {
    m_compareValue = 0.0f;
    setPath(selectorTemplate);
    // The level count is one more than the stored values, so three levels mean reading indexes 0
    // and 1.
    for (int32_t i = 0; i < selectorTemplate->getLodLevelCount() - 1; ++i) {
        const float v = selectorTemplate->getLodComparison(i);
        m_squaredComparisons.push_back(v * v);
    }
}

// The compared value itself is not squared.
int32_t CompareLodSelector::selectIndex(IObject*) { return lodLowerBound(m_squaredComparisons, m_compareValue); }

void DistLodSelector::init(IDistLodSelectorTemplate* selectorTemplate) {
    setPath(selectorTemplate);
    for (int32_t i = 0; i < selectorTemplate->getLodLevelCount() - 1; ++i) {
        const float d = selectorTemplate->getLodDistance(i);
        // A distance of 20 is stored as 400, ready to be compared with squared distances.
        m_squaredDistances.push_back(d * d);
    }
}

int32_t DistLodSelector::selectIndex(IObject* target) {
    if (!target) return 0;
    // While the radius is marked dirty it counts as 0 and getRadius is not called.
    const float r = (target->m_flags & radiusDirty) ? 0.0f : target->getRadius();
    // Row 3 of the transform is used as the position. At distance 50 with radius 30 the value
    // before scaling is 2500 - 900 = 1600, the same as a distance of 40.
    const Vec3 p = target->getTransform().row(3);
    // The radius comes off the squared distance as a square, not off the distance.
    return lodLowerBound(m_squaredDistances, lodselectors::scaled(lodselectors::squaredDistanceFromViewer(p) - r * r));
}

void DistCompareLodSelector::init(DistCompareLodSelectorTemplate* selectorTemplate) {
    m_compareValue = 0.0f;
    // The limit is copied without squaring, so a limit of 400 corresponds to an effective distance
    // of 20.
    m_distanceLimit = selectorTemplate->getLodDistance();
    setPath(selectorTemplate);
    for (int32_t i = 0; i < selectorTemplate->getLodLevelCount() - 1; ++i)
        m_comparisons.push_back(selectorTemplate->getLodComparison(i));
}

int32_t DistCompareLodSelector::selectIndex(IObject* target) {
    // The inside/outside switch of a vehicle: two levels, whatever the distance.
    if (m_comparisons.size() == 1 && m_comparisons[0] == 0.5f) return m_compareValue < 0.5f ? 0 : 1;
    // A limit of zero or less turns the distance check off, and then a missing target does not
    // matter. Beyond the limit the answer is level 0, whatever the compared value.
    if (m_distanceLimit > 0.0f) {
        if (!target) return 0;
        if (effectiveSquaredDistance(target->getPosition()) > m_distanceLimit) return 0;
    }
    return lodLowerBound(m_comparisons, m_compareValue);
}

void DistCompareLodSelector2::init(IDistCompareLodSelectorTemplate2* selectorTemplate) {
    setPath(selectorTemplate);
    m_destroyed = false;
    m_hasDestroyedLod = selectorTemplate->hasDestroyedLod();
    distCompareSelector2Enabled = false;
    for (int32_t i = 0; i < selectorTemplate->getLodLevelCount() - 1; ++i) {
        const float d = selectorTemplate->getLodDistance(i);
        m_squaredDistances.push_back(d * d);
    }
}

int32_t DistCompareLodSelector2::selectIndex(IObject* target) {
    if (!distCompareSelector2Enabled) return 0;
    // The destroyed level follows the ordinary ones: two distances give levels 0 to 2, so
    // destroyed is 3. This comes before the null test because it needs no target.
    if (m_destroyed && m_hasDestroyedLod) return static_cast<int32_t>(m_squaredDistances.size()) + 1;
    if (!target) return 0;
    return lodLowerBound(m_squaredDistances, effectiveSquaredDistance(target->getPosition()));
}

}  // namespace kesk::orn2::world
