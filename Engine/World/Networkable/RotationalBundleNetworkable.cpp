/*
 * Replicates a turning part's angles, speeds and remembered input through a ring of records. On
 * the sending side snapshot copies the part into a new ring entry and marks what changed, and
 * write sends the marked values that the template allows. On the receiving side read decodes into
 * a ring entry and moves the part only on a reset; otherwise predict later places it between or
 * beyond the stored records. init must succeed first, since it binds the part and allocates the
 * ring. Each end scales values by its own template, so the two templates must agree.
 */
#include "Engine/World/Networkable/RotationalBundleNetworkable.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Engine/Core/LogMessage.h"
#include "Engine/World/Networkable/NetworkableInfo.h"
#include "Engine/World/Networkable/NetworkableKind.h"
#include "Engine/World/RotationalBundle.h"

namespace kesk::orn2::world {

namespace {

using Record = RotationalBundleRecord;

// The seven values in bit order: three angles, three speeds, the remembered input.
float& valueOf(Record& r, uint32_t bit) {
    // snapshot, write and read all rely on this numbering; bit 4, for example, is the speed of
    // axis 1.
    if (bit < 3) return r.rotation.*c_vec3Axes[bit];
    if (bit < 6) return r.speed.*c_vec3Axes[bit - 3];
    return r.excessInput;
}

float valueOf(const Record& r, uint32_t bit) { return valueOf(const_cast<Record&>(r), bit); }

// Into [-180, 180] by whole turns; a value that is no number stays as it is and fails the write.
float withinHalfTurn(float degrees) {
    if (!std::isfinite(degrees) || (degrees >= -180.0f && degrees <= 180.0f)) return degrees;
    // 270 becomes -90 and 400 becomes 40.
    return std::remainder(degrees, 360.0f);
}

// Between two angles across the seam: values more than half a turn apart are compared as positive angles.
float between(float a, float b, float f) {
    float from = a;
    float to = b;
    // From 170 to -170 the second end becomes 190, so halfway gives 180 and not 0. The result may
    // pass 180, as it is not folded back.
    if (std::fabs(from - to) > 180.0f) {
        if (from < 0.0f) from += 360.0f;
        if (to < 0.0f) to += 360.0f;
    }
    return a + f * (to - from);
}

}  // namespace

IBase* RotationalBundleNetworkable::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    // A pool element must be strictly larger than the object, otherwise the heap is used; m_pooled
    // keeps the choice for release.
    const bool pooled = networkablePool && c_networkableElementSize > sizeof(RotationalBundleNetworkable);
    void* memory = pooled ? networkablePool->allocate(sizeof(RotationalBundleNetworkable))
                          : memAlloc(sizeof(RotationalBundleNetworkable));
    if (!memory) return nullptr;
    auto* networkable = new (memory) RotationalBundleNetworkable();
    networkable->m_pooled = pooled;
    IBase* answer = networkable->queryInterface(interfaceId);
    // The count starts at 1, so this destroys an object that lacks the interface asked for.
    if (!answer) networkable->release();
    return answer;
}

RotationalBundleNetworkable::~RotationalBundleNetworkable() {
    if (!m_ring) return;
    if (snapshotRingPool) snapshotRingPool->free(m_ring);
    else memFree(m_ring);
}

uint32_t RotationalBundleNetworkable::release() {
    const int32_t count = --m_refCount;
    if (count == 0) {
        // Read before the destructor runs, because the member is gone by the time the memory is
        // returned.
        const bool pooled = m_pooled;
        this->~RotationalBundleNetworkable();
        if (pooled && networkablePool) networkablePool->free(this);
        else memFree(this);
    }
    return static_cast<uint32_t>(count);
}

IBase* RotationalBundleNetworkable::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_INetworkable) return interfaceOf<INetworkable>(this);
    if (interfaceId == IID_INetworkableObject) return interfaceOf<INetworkableObject>(this);
    return nullptr;
}

uint32_t RotationalBundleNetworkable::enabledFieldsOf(const RotationalBundleTemplate* t) {
    if (!t) return 0;
    uint32_t fields = 0;
    for (uint32_t axis = 0; axis < 3; ++axis) {
        // An axis with no input gets neither an angle nor a speed bit. An input on axis 1 alone,
        // with a non-zero maximum speed and no automatic reset, gives 0x02 | 0x10 = 0x12.
        if (t->getInputTo(static_cast<int32_t>(axis)) == static_cast<int32_t>(io::c_PINone)) continue;
        fields |= 1u << axis;
        // An axis that cannot turn keeps its speed at 0, and its wire range would be empty.
        if (!t->m_automaticReset && t->m_maxSpeed.*c_vec3Axes[axis] != 0.0f) fields |= 8u << axis;
    }
    if (t->getRememberExcessInput()) fields |= c_excessInputBit;
    return fields;
}

RotationalBundle* RotationalBundleNetworkable::bundle() const {
    // init binds only rotational bundles.
    return static_cast<RotationalBundle*>(m_object);
}

bool RotationalBundleNetworkable::init(IObject* object) {
    m_objectInterface = static_cast<INetworkableObject*>(queryInterface(IID_INetworkableObject));
    auto* part = dynamic_cast<RotationalBundle*>(object);
    if (!part) return false;
    m_object = part;
    // A repeated init keeps the block it already has; the loop below only renews its records.
    if (!m_ring) {
        void* block = snapshotRingPool ? snapshotRingPool->allocate(c_snapshotRingElementSize)
                                       : memAlloc(sizeof(Record) * c_ringSize);
        if (!block) return false;
        m_ring = static_cast<Record*>(block);
    }
    for (uint32_t i = 0; i < c_ringSize; ++i) new (&m_ring[i]) Record();
    m_enabledFields = enabledFieldsOf(part->getRotationalTemplate());
    Record& first = m_ring[m_newest];
    first.rotation = part->m_rotation;
    first.speed = part->m_rotationSpeed;
    first.excessInput = part->m_excessInput.x;
    return true;
}

void RotationalBundleNetworkable::snapshot(uint32_t& mask) {
    RotationalBundle* part = bundle();
    // A disabled part adds no entry and marks nothing, so its newest record stands.
    if (!m_ring || !part || (part->m_flags & disabled)) return;
    // Copied before the index advances, to compare against and to carry over the time stamp, which
    // is not captured here.
    const Record previous = m_ring[m_newest];
    Record& entry = m_ring[advanceSnapshotIndex()];
    entry = previous;
    for (uint32_t axis = 0; axis < 3; ++axis) {
        // Compared as stored, so an angle past half a turn is not sent again while it stands still.
        const float angle = withinHalfTurn(part->m_rotation.*c_vec3Axes[axis]);
        // Bits are only added, so marks the caller brought stay. A field the template does not
        // drive may be marked too; write masks it off.
        if (angle != previous.rotation.*c_vec3Axes[axis]) mask |= 1u << axis;
        entry.rotation.*c_vec3Axes[axis] = angle;
        const float speed = part->m_rotationSpeed.*c_vec3Axes[axis];
        if (speed != previous.speed.*c_vec3Axes[axis]) mask |= 8u << axis;
        entry.speed.*c_vec3Axes[axis] = speed;
    }
    if (part->m_excessInput.x != previous.excessInput) mask |= c_excessInputBit;
    entry.excessInput = part->m_excessInput.x;
}

void RotationalBundleNetworkable::ranges(float (&range)[7]) const {
    const RotationalBundle* part = bundle();
    const RotationalBundleTemplate* t = part ? part->getRotationalTemplate() : nullptr;
    for (uint32_t axis = 0; axis < 3; ++axis) {
        range[axis] = c_angleRange;
        // A maximum speed of 2 gives a range of 32. A maximum of 0 gives an empty range, which
        // enabledFieldsOf keeps off the wire.
        range[3 + axis] = t ? c_speedRangeScale * std::fabs(t->m_maxSpeed.*c_vec3Axes[axis]) : 0.0f;
    }
    range[6] = c_excessInputRange;
}

bool RotationalBundleNetworkable::write(io::BitStream& stream, StateBuffer*, uint32_t mask, int32_t, bool) {
    if (!m_ring) return false;
    mask &= m_enabledFields;
    float range[7];
    ranges(range);
    const Record& r = m_ring[m_newest];
    // The mask goes first because read needs it to know which values follow. A mask of 0x12 is
    // followed by two 16-bit values, 39 bits in all.
    stream.writeBits(mask, c_maskBits);
    for (uint32_t bit = 0; bit < c_maskBits; ++bit)
        if (mask & (1u << bit)) stream.writeScaledFloat(valueOf(r, bit), c_valueBits, range[bit]);
    if (stream.m_errorFlag) {
        stream.m_errorFlag = false;
        stream.m_errorCode = io::BitStream::ErrorNone;
        return false;
    }
    return true;
}

void RotationalBundleNetworkable::read(io::BitStream& stream, float timeStamp, bool reset, StateBuffer*, bool) {
    if (!m_ring) return;
    if (takeResetPending()) reset = true;
    // predict does nothing in this mode, so a record has to be applied here, as a reset, to show
    // at all.
    if (m_info && m_info->getPredictionMode() == io::PMUsePhysics) reset = true;
    uint32_t previous = 0;
    Record& entry = m_ring[advanceReadIndex(reset, previous)];
    // Fields left out of the mask keep their value from the record before.
    if (!reset) entry = m_ring[previous];
    entry.timeStamp = timeStamp;
    float range[7];
    ranges(range);
    // Must mirror write: the same mask width, bit order, value width and ranges.
    const uint32_t mask = stream.readBits(c_maskBits);
    for (uint32_t bit = 0; bit < c_maskBits; ++bit)
        if (mask & (1u << bit)) valueOf(entry, bit) = stream.readScaledFloat(c_valueBits, range[bit]);
    for (uint32_t bit = 0; bit < c_maskBits; ++bit) {
        float& value = valueOf(entry, bit);
        // Also a value that is no number: nothing of the peer's reaches the angles unchecked.
        if (!(std::fabs(value) >= c_zeroBelow)) value = 0.0f;
    }
    if (stream.m_errorFlag) {
        stream.m_errorFlag = false;
        stream.m_errorCode = io::BitStream::ErrorNone;
        VD_LOG(c_DTWarning) << "error reading data";
        return;
    }
    RotationalBundle* part = bundle();
    // Without a reset the record only waits in the ring for predict.
    if (!reset || !part) return;
    part->m_input = Vec3();
    if (mask & c_excessInputBit) part->m_excessInput.x = entry.excessInput;
    show(entry, -1);
}

bool RotationalBundleNetworkable::saveState(StateBuffer& buffer) {
    // Asks for all 24 words although 12 are filled; on refusal the buffer and its cursor stay as
    // they were.
    if (!m_ring || uint32_t{buffer.cursor} + c_savedWords > StateBuffer::c_words) return false;
    const Record& r = m_ring[m_newest];
    const float values[6] = {r.speed.x, r.speed.y, r.speed.z, r.rotation.x, r.rotation.y, r.rotation.z};
    uint16_t* words = &buffer.words[buffer.cursor];
    for (uint32_t i = 0; i < 6; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        // Low half first: 1.0, whose bits are 0x3F800000, is stored as 0x0000 and then 0x3F80.
        words[2 * i] = static_cast<uint16_t>(bits & 0xFFFFu);
        words[2 * i + 1] = static_cast<uint16_t>(bits >> 16);
    }
    buffer.cursor = static_cast<uint16_t>(buffer.cursor + c_savedWords);
    return true;
}

// The outcome tells how the pose came about: -1 from a reset, 0 the newest record as it is, 1
// extrapolated, 2 interpolated. The remembered input is not applied here; read does that on a
// reset.
void RotationalBundleNetworkable::show(const Record& r, int32_t outcome) {
    RotationalBundle* part = bundle();
    if (!part) return;
    part->m_rotation = r.rotation;
    part->m_rotationSpeed = r.speed;
    part->applyRotation();
    m_predictionOutcome = outcome;
}

void RotationalBundleNetworkable::predict(float now) {
    // While a reset is pending the part waits for read, which takes the flag and places it.
    if (m_resetPending || !m_ring || !bundle()) return;
    const PredictionMode mode = m_info ? m_info->getPredictionMode() : io::PMNone;
    // Linear mode shows a moment that lies the interpolation time in the past, so that a later
    // record may already be there to turn towards.
    if (mode == io::PMNone) show(m_ring[m_newest], 0);
    else if (mode == io::PMLinear) predictLinear(now - static_cast<float>(interpolationTime()));
}

void RotationalBundleNetworkable::predictLinear(float t) {
    const Record& newest = m_ring[m_newest];
    // Adding the ring size first keeps the unsigned index from wrapping below 0: slot 0 leads to
    // the last slot.
    const Record* before = m_ringCount >= 2 ? &m_ring[(m_newest + c_ringSize - 1) % c_ringSize] : nullptr;
    float gap = before ? newest.timeStamp - before->timeStamp : 0.0f;
    if (t <= newest.timeStamp) {
        uint32_t a = 0;
        uint32_t b = 0;
        if (!findRingBracket(m_ring, t, a, b)) {
            show(newest, 0);
            return;
        }
        const Record& ra = m_ring[a];
        const Record& rb = m_ring[b];
        const float span = rb.timeStamp - ra.timeStamp;
        if (!(span > 0.0f && span < 500.0f)) {
            show(newest, 0);
            return;
        }
        // With records at 1000 and 1100 and t at 1025, f is 0.25. Records at most 1 apart go
        // straight to the later one.
        const float f = span <= 1.0f ? 1.0f : (t - ra.timeStamp) / span;
        Record shown = ra;
        for (float Vec3::* c : c_vec3Axes) {
            // Speeds have no seam: only the angles wrap.
            shown.speed.*c = ra.speed.*c + f * (rb.speed.*c - ra.speed.*c);
            shown.rotation.*c = between(ra.rotation.*c, rb.rotation.*c, f);
        }
        show(shown, 2);
        return;
    }
    const float extrapolation = static_cast<float>(extrapolationTime());
    // Past the limit the part is held at the newest record instead of turning on without news.
    if (t - newest.timeStamp > extrapolation) {
        show(newest, 0);
        return;
    }
    // Reached with a single record or with times that did not advance. The extrapolation time is
    // above 0 here, since t is past the newest record yet within the limit.
    if (!(gap > 0.0f)) gap = extrapolation;
    const float f = (t - newest.timeStamp) / gap;
    Record shown = newest;
    for (float Vec3::* c : c_vec3Axes) {
        // The last change goes on at its own rate: 170 and then -175 is a turn of 15, so f = 1
        // gives -160. f exceeds 1 once more time has passed than lay between the two records.
        if (before) {
            shown.speed.*c = newest.speed.*c + (newest.speed.*c - before->speed.*c) * f;
            // Across the seam the turn goes on the short way round.
            shown.rotation.*c =
                newest.rotation.*c + std::remainder(newest.rotation.*c - before->rotation.*c, 360.0f) * f;
        } else {
            // A lone record has no change to continue, so its own speed turns it, scaled by the
            // share of the extrapolation time that has passed.
            shown.rotation.*c = newest.rotation.*c + newest.speed.*c * f;
        }
    }
    show(shown, 1);
}

}  // namespace kesk::orn2::world
