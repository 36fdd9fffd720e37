#pragma once
#include <cmath>
#include <cstdint>
#include <new>
#include <type_traits>

#include "Engine/Core/IModule.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/NetworkableInfo.h"
#include "Engine/Io/Net/NetworkableMath.h"
#include "Engine/World/Networkable/NetworkableRecord.h"

namespace kesk::orn2::world {

class IArmor;
class IPhysicsNode;

// What a kind's traits may leave out. A kind's traits name its Record (a trivially copyable struct with a
// `timeStamp` and a `localClock`), its constants and its field table, and replace only the steps it has.
struct NetworkableTraitsBase {
    static constexpr bool c_snapshotWhenDisabled = false;
    // PMUsePhysics makes every read a reset.
    static constexpr bool c_consultsInfo = true;
    // Words a baseline record takes in a state buffer (saveState) and that write and read step over.
    static constexpr uint16_t c_savedWords = 0;
    static constexpr uint16_t c_baselineWords = 0;
    // Moving kinds keep `position`, `rotation` and `velocity` in their record and predict with them.
    static constexpr bool c_moves = false;
    // A kind without a ring records, writes and reads nothing; its writes succeed.
    static constexpr bool c_keepsRing = true;
    // Init fills the newest entry by a snapshot (into a scratch mask) rather than by capture alone.
    static constexpr bool c_initBySnapshot = false;
    // The mask is read before the ring moves, so an error in it leaves the ring as it was.
    static constexpr bool c_maskBeforeRing = false;
    // What a read holds is handed to the object also after a read error.
    static constexpr bool c_appliesAfterError = false;
    // What a read that runs past its data logs.
    static constexpr const char* c_readErrorText = "error reading data";

    // What the hooks are handed of the object: the object itself, or a kind's view of it that converts to it and
    // carries what the kind looked up once, when the networkable was bound (its binding, kept beside the object).
    struct NoBinding {};
    using Binding = NoBinding;
    static NoBinding bind(IObject*) { return {}; }
    static IObject* viewOf(IObject* object, NoBinding) { return object; }
    // What a kind keeps of its own besides its ring and binding, for its steps to change (the engine's count of
    // writes).
    struct NoOwn {};
    using Own = NoOwn;

    // Whether the state mask carries the field of `bit`.
    static constexpr bool has(uint32_t mask, uint8_t bit) { return (mask & (1u << bit)) != 0; }

    // Fills the record's fields from the object.
    template <typename Record>
    static void capture(IObject*, Record&) {}
    // The values a kind hands its object on every read while the apply lock is clear.
    template <typename Record>
    static void applyUnlocked(IObject*, const Record&) {}

    // What the object carries of the record's fields, and the upper end of a RangedToLimit field. `fields` holds
    // the mask bits of the fields about to be written or read (all of them while the mask is not read yet); a kind
    // may leave out what none of them needs.
    static FieldScope scope(IObject*, uint32_t /*fields*/) { return {}; }
    // What a snapshot takes besides capture (init does not), before the comparison.
    template <typename Record>
    static void captureSnapshot(IObject*, Record&) {}
    // What init takes besides capture.
    template <typename Record>
    static void captureInit(IObject*, Record&) {}
    // Before anything is written: false refuses the write, the stream untouched.
    static bool beforeWrite(IObject*, const io::BitStream&, uint32_t /*mask*/) { return true; }
    // The mask word on the wire: the bits of the fields `mask` selects and what else the kind sends with them.
    template <typename Record>
    static uint32_t wireMask(const Record&, uint32_t mask) {
        return mask;
    }
    // Before the ring moves, with the mask when the kind reads it first (else 0); may change whether the read is
    // a reset. False ends the read there.
    static bool beforeRead(IObject*, uint32_t /*mask*/, bool& /*reset*/) { return true; }
    // What a record takes of the mask word read.
    template <typename Record>
    static void takeWireMask(Record&, uint32_t) {}
    // The new entry before its fields are read: a copy of the one before it unless the read is a reset.
    template <typename Record>
    static void beforeFields(Record&) {}
    // What a kind sends after its fields on every write, and reads back after them.
    template <typename Kind>
    static void writeTrailer(Kind&, io::BitStream&) {}
    template <typename Kind>
    static void readTrailer(Kind&, io::BitStream&) {}
    // After a write that succeeded.
    template <typename Kind>
    static void wrote(Kind&) {}
    // The prediction of a kind that keeps its own (one that does not move by the shared scheme).
    template <typename Kind>
    static void predict(Kind&, float /*now*/) {}
    // Whether, for this object as it stands, every change of what a snapshot reads goes through a setter that
    // marks the networkable (noteReplicatedChange).
    static bool marksEveryChange(IObject*) { return false; }
    // After every good read: `mask` the fields it carried, `reset` whether it was one.
    template <typename Record>
    static void applyRead(IObject*, const Record&, uint32_t, bool /*reset*/, bool /*applyLock*/) {}
    // The mode a kind predicts in, given the one its info and the global setting make.
    static PredictionMode predictionMode(PredictionMode mode) { return mode; }
    // Before the mode moves the object; false ends the prediction there. `previous` is the entry before the
    // newest, null while the ring holds only one.
    template <typename Record>
    static bool beforePredict(IObject*, PredictionMode, Record&, const Record*, bool /*holdAsleep*/) {
        return true;
    }
};

// An object with the interface it replicates through, looked up once when the networkable is bound (null when the
// object does not have it): a kind's View for a Binding of `Interface*`.
template <class Interface>
struct BoundView {
    IObject* object = nullptr;
    Interface* bound = nullptr;
    operator IObject*() const { return object; }
    IObject* operator->() const { return object; }
};

// The object's transform relative to its parent when it has one, else the absolute one.
void captureTransform(IObject* object, Quat& rotation, Vec3& position);
void applyTransform(IObject* object, const Quat& rotation, const Vec3& position);
// The network manager's settings, with their start values while there is none.
uint32_t interpolationTime();
uint32_t extrapolationTime();
PredictionMode globalPredictionMode();
bool dumpNetworkDebugStats();
double localClockSeconds();
// Logs the first clamped write of a template's objects; the rest of them stay quiet.
void reportClampedWrite(const IObject* object, uint32_t classId);
// The object's physics node and armour; null without one.
IPhysicsNode* objectPhysicsNode(IObject* object);
IArmor* objectArmor(IObject* object);
// Hit points as a whole number, rounded up or down; hit points are at most 128, and what a whole int cannot hold
// is no value to send.
int32_t wholeHitPoints(float value, bool roundUp);
// The transform as it stands (relative to the parent when there is one) with another position.
void placeAt(IObject* object, const Vec3& position);
// Clears the error a write or read left on the stream.
inline void resetStreamError(io::BitStream& stream) {
    stream.m_errorFlag = false;
    stream.m_errorCode = io::BitStream::ErrorNone;
}

// A networkable kind from its traits: one table-driven routine snapshots, compares, writes and reads its record,
// and the four prediction modes move a moving kind's object.
template <typename Traits>
class NetworkableKind final : public NetworkableBase, public NetworkableObjectBase {
public:
    using Record = typename Traits::Record;
    static constexpr uint32_t c_ringSize = NetworkableBase::c_ringSize;
    static_assert(sizeof(Record) * c_ringSize <= c_snapshotRingElementSize, "the ring does not fit its element");
    static_assert(std::is_trivially_copyable_v<Record>);

    // The class factory: refuses an outer object; memory from the networkable pool when an element holds it.
    static IBase* create(uint32_t interfaceId, uint32_t outer) {
        if (outer != 0) return nullptr;
        const bool pooled = networkablePool && c_networkableElementSize > sizeof(NetworkableKind);
        void* memory = pooled ? networkablePool->allocate(sizeof(NetworkableKind)) : memAlloc(sizeof(NetworkableKind));
        if (!memory) return nullptr;
        auto* networkable = new (memory) NetworkableKind();
        networkable->m_pooled = pooled;
        IBase* answer = networkable->queryInterface(interfaceId);
        if (!answer) networkable->release();
        return answer;
    }

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override {
        const int32_t count = --m_refCount;
        if (count == 0) destroy();
        return static_cast<uint32_t>(count);
    }
    IBase* queryInterface(uint32_t interfaceId) override {
        if (interfaceId == IID_IBase || interfaceId == IID_INetworkable) return interfaceOf<INetworkable>(this);
        if (interfaceId == IID_INetworkableObject) return interfaceOf<INetworkableObject>(this);
        return nullptr;
    }

    bool init(IObject* object) override {
        m_object = object;
        m_binding = Traits::bind(object);
        m_objectInterface = static_cast<INetworkableObject*>(queryInterface(IID_INetworkableObject));
        if constexpr (!Traits::c_keepsRing) {
            return true;
        } else {
            if (!m_ring) {
                void* block = snapshotRingPool ? snapshotRingPool->allocate(c_snapshotRingElementSize)
                                               : memAlloc(sizeof(Record) * c_ringSize);
                if (!block) return false;
                m_ring = static_cast<Record*>(block);
                for (uint32_t i = 0; i < c_ringSize; ++i) new (&m_ring[i]) Record();
            }
            if (!object) return true;
            if constexpr (Traits::c_initBySnapshot) {
                uint32_t scratch = 0;
                snapshot(scratch);
            } else {
                Traits::capture(view(), m_ring[m_newest]);
                Traits::captureInit(view(), m_ring[m_newest]);
            }
            return true;
        }
    }

    uint32_t fullUpdateMask() override { return Traits::c_fullUpdateMask; }
    uint32_t minimumBits() override { return Traits::c_minimumBits; }
    bool snapshotsOnlyWhenMarked() override { return m_object && Traits::marksEveryChange(view()); }

    void snapshot(uint32_t& mask) override {
        if (!m_ring || !m_object) return;
        if (!Traits::c_snapshotWhenDisabled && (m_object->m_flags & disabled)) return;
        const Record& previous = m_ring[m_newest];
        Record& entry = m_ring[advanceSnapshotIndex()];
        entry = previous;
        Traits::capture(view(), entry);
        Traits::captureSnapshot(view(), entry);
        compareFields(Traits::c_fields, &previous, &entry, mask);
    }

    bool write(io::BitStream& stream, StateBuffer* baseline, uint32_t mask, int32_t, bool fullPrecision) override {
        if (!m_ring) return !Traits::c_keepsRing;
        if (!Traits::beforeWrite(view(), stream, mask)) return false;
        const uint16_t* base = baselineRecord(baseline);
        if (baseline && !base) return false;
        bool clamped = false;
        const Record& newest = m_ring[m_newest];
        writeFields(stream, Traits::c_fields, &newest, base, Traits::wireMask(newest, mask), Traits::c_maskBits,
                    fullPrecision, clamped, m_object ? Traits::scope(view(), mask) : FieldScope{});
        Traits::writeTrailer(*this, stream);
        if (clamped) reportClampedWrite(m_object, Traits::c_classId);
        if (base) baseline->cursor = static_cast<uint16_t>(baseline->cursor + Traits::c_baselineWords);
        if (stream.m_errorFlag) {
            resetStreamError(stream);
            return false;
        }
        Traits::wrote(*this);
        return true;
    }

    void read(io::BitStream& stream, float timeStamp, bool reset, StateBuffer* baseline,
              bool fullPrecision) override {
        if (!m_ring) return;
        const uint16_t* base = baselineRecord(baseline);
        if (baseline && !base) {
            VD_LOG(c_DTWarning) << "error reading data";
            return;
        }
        uint32_t mask = 0;
        if constexpr (Traits::c_maskBeforeRing) {
            mask = stream.readBits(Traits::c_maskBits);
            if (stream.m_errorFlag) {
                resetStreamError(stream);
                VD_LOG(c_DTWarning) << Traits::c_readErrorText;
                return;
            }
        }
        if (!Traits::beforeRead(view(), mask, reset)) return;
        if (takeResetPending()) reset = true;
        if (Traits::c_consultsInfo && m_info && m_info->getPredictionMode() == io::PMUsePhysics) reset = true;
        uint32_t previous = 0;
        Record& entry = m_ring[advanceReadIndex(reset, previous)];
        if (!reset) entry = m_ring[previous];
        entry.timeStamp = timeStamp;
        if (dumpNetworkDebugStats()) entry.localClock = static_cast<float>(localClockSeconds());
        Traits::beforeFields(entry);
        const FieldScope scope =
            m_object ? Traits::scope(view(), Traits::c_maskBeforeRing ? mask : 0xFFFFFFFFu) : FieldScope{};
        if constexpr (Traits::c_maskBeforeRing)
            readSelectedFields(stream, Traits::c_fields, &entry, base, mask, fullPrecision, scope);
        else
            mask = readFields(stream, Traits::c_fields, &entry, base, Traits::c_maskBits, fullPrecision, scope);
        Traits::takeWireMask(entry, mask);
        Traits::readTrailer(*this, stream);
        if (base) baseline->cursor = static_cast<uint16_t>(baseline->cursor + Traits::c_baselineWords);
        if (stream.m_errorFlag) {
            resetStreamError(stream);
            VD_LOG(c_DTWarning) << Traits::c_readErrorText;
            if constexpr (!Traits::c_appliesAfterError) return;
        }
        if (reset) {
            if constexpr (Traits::c_moves) show(entry);
            m_predictionOutcome = -1;
        }
        if (m_object) Traits::applyRead(view(), entry, mask, reset, m_applyLock);
        if (!m_applyLock && m_object) Traits::applyUnlocked(view(), entry);
    }

    bool saveState(StateBuffer& buffer) override {
        if constexpr (Traits::c_savedWords == 0) {
            return true;
        } else {
            if (!m_ring || uint32_t{buffer.cursor} + Traits::c_savedWords > StateBuffer::c_words) return false;
            saveFields(Traits::c_fields, &m_ring[m_newest], &buffer.words[buffer.cursor]);
            buffer.cursor = static_cast<uint16_t>(buffer.cursor + Traits::c_savedWords);
            return true;
        }
    }

    void predict(float now) override {
        if constexpr (Traits::c_moves) {
            if (m_resetPending || !m_ring || !m_object) return;
            PredictionMode mode = m_info ? m_info->getPredictionMode() : io::PMNone;
            if (mode == io::PMLinear && globalPredictionMode() == io::PMCubic) mode = io::PMCubic;
            mode = Traits::predictionMode(mode);
            const Record* previous = m_ringCount >= 2 ? &m_ring[(m_newest + c_ringSize - 1) % c_ringSize] : nullptr;
            if (!Traits::beforePredict(view(), mode, m_ring[m_newest], previous, m_holdAsleep)) return;
            const float t = now - static_cast<float>(interpolationTime());
            if (mode == io::PMNone) show(m_ring[m_newest]);
            else if (mode == io::PMLinear) predictLinear(t);
            else if (mode == io::PMCubic) predictCubic(std::trunc(t));
        } else {
            Traits::predict(*this, now);
        }
    }

    // The ring's entry, null before init.
    const Record* getRingEntry(uint32_t index) const { return m_ring ? &m_ring[index % c_ringSize] : nullptr; }
    Record* ringEntry(uint32_t index) { return m_ring ? &m_ring[index % c_ringSize] : nullptr; }

    // The 2-entry bracket (a, b) around t: b the first entry after the oldest that t does not pass.
    bool findBracket(float t, uint32_t& a, uint32_t& b) const { return findRingBracket(m_ring, t, a, b); }

    // The 4-entry bracket: the 2-entry one with an entry on each side inside the ring.
    bool findBracket4(float t, uint32_t (&p)[4]) const {
        uint32_t a = 0;
        uint32_t b = 0;
        if (m_ringCount < 4 || !findBracket(t, a, b) || b == m_newest || a == m_oldest) return false;
        p[0] = (a + c_ringSize - 1) % c_ringSize;
        p[1] = a;
        p[2] = b;
        p[3] = (b + 1) % c_ringSize;
        return true;
    }

private:
    // A kind's own steps reach its ring and settings.
    friend Traits;

    NetworkableKind() = default;
    ~NetworkableKind() override {
        if (!m_ring) return;
        if (snapshotRingPool) snapshotRingPool->free(m_ring);
        else memFree(m_ring);
    }

    void destroy() {
        const bool pooled = m_pooled;
        this->~NetworkableKind();
        if (pooled && networkablePool) networkablePool->free(this);
        else memFree(this);
    }

    // The kind's record at the buffer's cursor; null without a buffer or when the record would pass its end.
    static const uint16_t* baselineRecord(const StateBuffer* buffer) {
        if (!buffer || uint32_t{buffer->cursor} + Traits::c_baselineWords > StateBuffer::c_words) return nullptr;
        return &buffer->words[buffer->cursor];
    }

    void show(const Record& entry) {
        if (m_object) applyTransform(m_object, entry.rotation, entry.position);
    }

    // Extrapolates from the newest entry when t lies at most extrapolationTime past it; `divisor` turns the time
    // into the velocity's unit.
    bool extrapolate(float t, float divisor) {
        const Record& newest = m_ring[m_newest];
        const float ahead = t - newest.timeStamp;
        if (ahead <= 0.0f || ahead > static_cast<float>(extrapolationTime())) return false;
        const float k = ahead / divisor;
        const Vec3 p(newest.position.x + newest.velocity.x * k, newest.position.y + newest.velocity.y * k,
                     newest.position.z + newest.velocity.z * k);
        applyTransform(m_object, newest.rotation, p);
        m_predictionOutcome = 1;
        return true;
    }

    void predictLinear(float t) {
        uint32_t a = 0;
        uint32_t b = 0;
        if (t <= m_ring[m_newest].timeStamp && findBracket(t, a, b)) {
            const Record& ra = m_ring[a];
            const Record& rb = m_ring[b];
            const float gap = rb.timeStamp - ra.timeStamp;
            if (gap > 0.0f && gap < 500.0f) {
                const float f = gap <= 1.0f ? 1.0f : (t - ra.timeStamp) / gap;
                Quat rotation;
                slerpQuaternion(rotation, ra.rotation, rb.rotation, f);
                applyTransform(m_object, rotation, lerpPosition(ra.position, rb.position, f));
                m_predictionOutcome = 2;
                return;
            }
        }
        if (extrapolate(t, 1000.0f)) return;
        show(m_ring[m_newest]);
        m_predictionOutcome = 0;
    }

    void predictCubic(float t) {
        uint32_t p[4];
        if (t <= m_ring[m_newest].timeStamp && findBracket4(t, p)) {
            const Record& r0 = m_ring[p[0]];
            const Record& r1 = m_ring[p[1]];
            const Record& r2 = m_ring[p[2]];
            const Record& r3 = m_ring[p[3]];
            const float f = bracketFraction(t, r1.timeStamp, r2.timeStamp);
            Quat rotation;
            slerpQuaternion(rotation, r1.rotation, r2.rotation, f);
            applyTransform(m_object, rotation, hermitePosition(r0.position, r1.position, r2.position, r3.position, f));
            m_predictionOutcome = 2;
            return;
        }
        if (extrapolate(t, static_cast<float>(extrapolationTime()))) return;
        show(m_ring[m_newest]);
        m_predictionOutcome = 0;
    }

    int32_t m_refCount = 1;
    Record* m_ring = nullptr;
    [[no_unique_address]] typename Traits::Binding m_binding{};
    [[no_unique_address]] typename Traits::Own m_own{};

    auto view() const { return Traits::viewOf(m_object, m_binding); }
};

// The class record of a kind for the class manager.
template <typename Traits>
ClassInfo networkableClass() {
    return {Traits::c_classId, Traits::c_className, &NetworkableKind<Traits>::create};
}

}  // namespace kesk::orn2::world
