/*
 * Runs the life cycle of particle systems: pooled allocation, intrusive list membership and
 * reference-counted teardown. A template prepares itself on first need and makes systems, each of
 * which holds a reference to its template until its destructor ends. The lists allocate nothing,
 * because their links sit inside the systems, one link per list, so one system can be in several
 * lists at once.
 */
#include "Engine/Geom/Mesh/ParticleSystem.h"

#include "Engine/Core/PoolAllocation.h"
#include "Engine/Geom/IStreamPersist.h"

namespace kesk::orn2::geom {

IMemoryPool* particleSystemPool = nullptr;
IMemoryPool* particleRecordPool = nullptr;

namespace {

constexpr uint32_t c_particleSystemElementSize = sizeof(ParticleSystem);
constexpr uint32_t c_particleRecordElementSize = sizeof(ParticleRecord);

void createPool(IMemoryPool*& pool, uint32_t elementSize) {
    if (!pool) pool = createMemoryPool(elementSize, elementSize * c_particleSystemsPerBlock, 0, 0);
}

// The pointer is nulled so that a second release does nothing and createPool can make the pool
// again.
void releasePool(IMemoryPool*& pool) {
    if (pool) pool->release();
    pool = nullptr;
}

}  // namespace

void createParticleSystemPools() {
    createPool(particleSystemPool, c_particleSystemElementSize);
    createPool(particleRecordPool, c_particleRecordElementSize);
}

void releaseParticleSystemPools() {
    releasePool(particleSystemPool);
    releasePool(particleRecordPool);
}

void ParticleSystemList::pushBack(ParticleSystem* system) {
    Link& link = system->*m_link;
    // The flag makes a repeated add harmless; linking a system twice would corrupt the chain and
    // the count.
    if (link.listed) return;
    link.previous = m_last;
    link.next = nullptr;
    link.listed = true;
    if (m_last)
        (m_last->*m_link).next = system;
    else
        m_first = system;
    m_last = system;
    ++m_size;
}

// Neighbours are joined around the system, or the list's ends moved when it has none on that side:
// taking B out of A, B, C leaves A.next = C and C.previous = A.
void ParticleSystemList::remove(ParticleSystem* system) {
    Link& link = system->*m_link;
    if (!link.listed) return;
    if (link.previous)
        (link.previous->*m_link).next = link.next;
    else
        m_first = link.next;
    if (link.next)
        (link.next->*m_link).previous = link.previous;
    else
        m_last = link.previous;
    // Clearing the link lets the system be added again, but next() then gives null for it, so a
    // loop that removes must fetch the next system first.
    link = Link{};
    --m_size;
}

ParticleSystem* ParticleSystemList::next(ParticleSystem* system) const { return (system->*m_link).next; }

// ---- the template

ParticleSystemList::Link ParticleSystem::* ParticleSystemTemplate::instanceLink() {
    return &ParticleSystem::m_instanceLink;
}

uint32_t ParticleSystemTemplate::release() {
    const uint32_t left = --m_refCount;
    if (left == 0) delete this;
    return left;
}

IBase* ParticleSystemTemplate::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IPersist:
        case IID_IGeometryTemplate: return interfaceOf<IGeometryTemplate>(this);
        default: return nullptr;
    }
}

IGeometry* ParticleSystemTemplate::createGeometry() {
    if (!m_prepared) prepare();
    return new ParticleSystem(this);
}

// Copies a over b and drops the random sign, once: while m_prepared is set, further calls change
// nothing.
bool ParticleSystemTemplate::prepare() {
    if (m_prepared) return true;
    m_timeToLive.b = m_timeToLive.a;
    m_timeToLive.randomSign = false;
    m_prepared = true;
    return true;
}

void ParticleSystemTemplate::setNumAnimationFrames(uint32_t count) {
    m_numAnimationFrames = count;
    // A count of 0 leaves both flags as they were rather than clearing them.
    if (count != 0) m_animated[0] = m_animated[1] = true;
}

void ParticleSystemTemplate::setSrcBlendMode(rend::BlendMode mode) {
    if (!m_prepared) prepare();
    m_srcBlendMode = mode;
}

void ParticleSystemTemplate::setDestBlendMode(rend::BlendMode mode) {
    if (!m_prepared) prepare();
    m_destBlendMode = mode;
}

void ParticleSystemTemplate::setUseUVRotation(bool on) {
    if (!m_prepared) prepare();
    m_useUVRotation = on;
    m_cornerCount = on ? 4 : 1;
}

void ParticleSystemTemplate::setUsesFrameBlock(bool on) {
    m_usesFrameBlock = on;
    m_frameLayout = on ? m_frameBlock : nullptr;
    if (on) m_frameMode = 8;
}

// ---- the system

ParticleSystemList& ParticleSystem::allList() {
    static ParticleSystemList list(&ParticleSystem::m_allLink);
    return list;
}

ParticleSystemList& ParticleSystem::registeredList() {
    static ParticleSystemList list(&ParticleSystem::m_registeredLink);
    return list;
}

// Being noexcept, a null result makes the new expression skip the constructor, and createGeometry
// then returns null.
void* ParticleSystem::operator new(size_t size) noexcept {
    return allocateFromPool(particleSystemPool, c_particleSystemElementSize, size);
}

void ParticleSystem::operator delete(void* element) { freeToPool(particleSystemPool, element); }

ParticleSystem::ParticleSystem(ParticleSystemTemplate* objectTemplate) : m_template(objectTemplate) {
    m_template->addRef();
    m_template->m_instances.pushBack(this);
    allList().pushBack(this);
    if (m_template->m_registered) registeredList().pushBack(this);
}

ParticleSystem::~ParticleSystem() {
    while (ParticleRecord* record = m_particles) {
        // The successor is read before the record goes back to its pool, since the record must not
        // be touched afterwards.
        m_particles = record->next;
        freeToPool(particleRecordPool, record);
    }
    m_particleCount = 0;
    allList().remove(this);
    // Does nothing for a system that was never registered, as its link is not listed.
    registeredList().remove(this);
    m_template->m_instances.remove(this);
    // Must come last: this may drop the final reference and delete the template, along with the
    // m_instances list used just above.
    m_template->release();
}

uint32_t ParticleSystem::release() {
    const uint32_t left = --m_refCount;
    if (left == 0) delete this;
    return left;
}

IBase* ParticleSystem::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IRenderable:
        case IID_IGeometry: return interfaceOf<IGeometry>(this);
        default: return nullptr;
    }
}

}  // namespace kesk::orn2::geom
