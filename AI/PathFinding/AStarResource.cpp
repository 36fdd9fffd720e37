/*
 * Runs an A* search over whatever graph an AStarType describes, in one go or in time slices. A new
 * search works on the engine's own copy of the type; runSlice then takes a lowest-f node from a
 * binary heap, asks the copy for its neighbours and opens, improves, reopens or skips each. A node
 * sits in the open or the closed hash table but not in both, as the two share its one hashNext
 * link. The path readers follow parent links back from m_lastNode, so they must run before the
 * next search or reset returns the nodes to the shared pool.
 */
#include "AI/PathFinding/AStarResource.h"

#include <sys/time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "AI/AIPool.h"
#include "AI/IAITimer.h"
#include "AI/PathFinding/IPathBuffer.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/RandomGenerator.h"

namespace kesk::vd::ai {

namespace astarresource {
namespace {

// Every engine's nodes, one to a block.
constinit AIPool s_nodePool{sizeof(AStarNode), AStarResource::c_nodesPerChunk, AStarResource::c_maxNodeChunks};

constexpr double c_unlimitedSeconds = 10000000.0;
constexpr size_t c_openReserve = 4001;

// The AI's wall clock; before the AI main object exists (the start-up engine) a clock of the engine's own, as
// only differences are read.
double wallClock() {
    if (aiTimer) return aiTimer->getWallClock();
    timeval now{};
    gettimeofday(&now, nullptr);
    return double(now.tv_sec) + double(now.tv_usec) * 1e-6;
}

// The move's cost truncated toward zero, held to what a cost can be so the conversion is defined.
int32_t costOf(float cost) {
    // 2147483520 is the largest float below 2^31, so the cast is reached only by values an int32_t
    // can hold; 14.9 gives 14.
    if (!(cost < 2147483520.0f)) return INT32_MAX;  // NaN too
    if (cost <= -2147483520.0f) return INT32_MIN;
    return static_cast<int32_t>(cost);
}

int32_t addCosts(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + int64_t(b);
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace
}  // namespace astarresource

AStarResource::AStarResource() {
    m_open.reserve(astarresource::c_openReserve);
    m_nodes.reserve(size_t(c_maxNodes));
    // Place 0 is a filler: the heap starts at 1, so the parent of i is i / 2, and a heapIndex of 0
    // can mean "not in the heap".
    m_open.push_back(nullptr);
    m_openHash = static_cast<AStarNode**>(std::calloc(size_t(c_bucketCount), sizeof(AStarNode*)));
    m_closedHash = static_cast<AStarNode**>(std::calloc(size_t(c_bucketCount), sizeof(AStarNode*)));
    if (!m_openHash || !m_closedHash) VD_LOG_FATAL << "AI::Allocation failed";
}

AStarResource::~AStarResource() {
    for (AStarNode* node : m_nodes) AIPoolFree(astarresource::s_nodePool, node, sizeof(AStarNode));
    std::free(m_openHash);
    std::free(m_closedHash);
    delete m_type;
    for (AStarType* spare : m_spares) delete spare;
}

int32_t AStarResource::getNodeChunkCount() { return astarresource::s_nodePool.chunkCount; }

AStarNode* AStarResource::newNode() {
    // Null means either this engine's own limit or an exhausted pool; callers treat both as a
    // failed search.
    if (int32_t(m_nodes.size()) >= m_maxNodes) return nullptr;
    auto* node = static_cast<AStarNode*>(AIPoolAllocate(astarresource::s_nodePool, sizeof(AStarNode)));
    if (!node) return nullptr;
    // Pool blocks are reused, and the zeros matter: the start node gets its g of 0 and its null
    // parent from here.
    std::memset(node, 0, sizeof(AStarNode));
    m_nodes.push_back(node);
    ++m_nodeCount;
    return node;
}

void AStarResource::reset() {
    if (m_nodes.empty()) return;
    m_closedHead = nullptr;
    std::fill(m_openHash, m_openHash + c_bucketCount, nullptr);
    std::fill(m_closedHash, m_closedHash + c_bucketCount, nullptr);
    for (AStarNode* node : m_nodes) AIPoolFree(astarresource::s_nodePool, node, sizeof(AStarNode));
    m_nodes.clear();
    m_nodeCount = 0;
    m_open.resize(1);
    // Nothing may point at the nodes just given back.
    m_lastNode = m_startNode = m_goalNode = nullptr;
    std::fill(std::begin(m_neighbours), std::end(m_neighbours), nullptr);
}

bool AStarResource::search(AStarType& type) {
    bool stillRunning = false;
    // 10,000,000 seconds is about 115 days, so in practice the slice ends at the goal or in
    // failure, not at the deadline.
    return searchSlice(type, false, stillRunning, astarresource::c_unlimitedSeconds);
}

void AStarResource::retireType() {
    if (!m_type) return;
    // The place of a spare of the same kind, else an empty one, else the first.
    AStarType** place = &m_spares[0];
    for (AStarType*& spare : m_spares) {
        if (spare && typeid(*spare) == typeid(*m_type)) {
            place = &spare;
            break;
        }
        // Testing *place keeps the first empty place found. With spares {A, none} and a type B,
        // place 1 is taken and A survives; with {A, B} and a type C, A is deleted.
        if (!spare && *place) place = &spare;
    }
    delete *place;
    *place = m_type;
    m_type = nullptr;
}

void AStarResource::startSearch(AStarType& type) {
    // Comes before the look through the spares, so that the copy of an abandoned search can be
    // taken over at once.
    retireType();
    for (AStarType*& spare : m_spares)
        if (spare && spare->copyFrom(type)) {
            m_type = spare;
            spare = nullptr;
            break;
        }
    if (!m_type) m_type = type.clone();
    if (!m_type) VD_LOG_FATAL << "AI::Allocation failed";
    reset();
}

bool AStarResource::searchSlice(AStarType& type, bool resume, bool& stillRunning, const double& budgetSeconds) {
    // Taken before the set-up, whose time thus counts against the budget. With a budget of 0 a new
    // search is set up but expands nothing and reports that it is still running.
    const double deadline = astarresource::wallClock() + budgetSeconds;
    if (resume && !m_type) {
        stillRunning = false;
        return false;
    }
    if (!resume) {
        startSearch(type);
        if (!m_type) {
            stillRunning = false;
            return false;
        }
        m_goalNode = newNode();
        m_startNode = newNode();
        if (!m_goalNode || !m_startNode) {
            retireType();
            reset();
            stillRunning = false;
            return false;
        }
        m_type->initGoal(*m_goalNode);
        m_type->initStart(*m_startNode);
        m_startNode->h = m_type->heuristic(*m_startNode);
        m_startNode->f = m_startNode->h;
        // runSlice decrements before it compares, so a limit of 1024 lets 1023 nodes be taken from
        // the heap.
        m_iterationsLeft = std::min(m_type->m_maxIterations, m_maxNodes);
        // The copy asks for no more neighbours than there are places.
        m_neighbourLimit = std::clamp(m_type->m_maxNeighbours, 0, c_neighbourPlaces);
        m_type->m_maxNeighbours = m_neighbourLimit;
        // Makes the first step fill all the places the type may write to.
        m_neighbourCount = m_neighbourLimit;
        push(m_startNode);
    }
    const bool found = runSlice(deadline, stillRunning);
    if (stillRunning) return true;
    retireType();
    // The nodes stay for the path readers after a success; a failure gives them back at once.
    if (found) return true;
    reset();
    return false;
}

bool AStarResource::runSlice(double deadline, bool& stillRunning) {
    AStarNode* last = nullptr;
    bool found = false;
    stillRunning = false;
    for (;;) {
        // Both checks stand before the pop, so a pause leaves the heap whole and the next slice
        // goes on from the same state.
        if (astarresource::wallClock() >= deadline) {
            stillRunning = true;
            break;
        }
        if (m_open.size() <= 1 || --m_iterationsLeft < 1) break;
        AStarNode* current = pop();
        last = current;
        // pop has already taken the node out of its hash table, so isGoal may change x and z
        // without stranding it in the wrong bucket.
        if (m_type->isGoal(*current)) {
            found = true;
            break;
        }
        // The places the last step used up get fresh records; the others still hold theirs.
        bool outOfNodes = false;
        for (int32_t i = 0; i < m_neighbourCount && !outOfNodes; ++i)
            if (!m_neighbours[i]) outOfNodes = (m_neighbours[i] = newNode()) == nullptr;
        if (outOfNodes) break;
        m_neighbourCount = std::clamp(m_type->getNeighbours(*current, m_neighbours, m_neighbourCosts), 0,
                                      m_neighbourLimit);
        for (int32_t i = 0; i < m_neighbourCount; ++i) {
            AStarNode* record = m_neighbours[i];
            AStarNode* node = findIn(m_openHash, *record);
            const bool open = node != nullptr;
            if (!node) node = findIn(m_closedHash, *record);
            const int32_t newG = astarresource::addCosts(current->g, astarresource::costOf(m_neighbourCosts[i]));
            // An equal g passes and re-parents the node: from g 20 a move of 10.7 gives 30, which
            // replaces another way of 30. The node keeps its own y, as only g, h, f, key and the
            // links are written below.
            if (node && newG > node->g) continue;
            AStarNode* target = node ? node : record;
            target->g = newG;
            target->parent = current;
            target->h = record->h;
            target->f = astarresource::addCosts(record->h, newG);
            target->key = record->key;
            current->child = target;
            if (!node) {
                // The record now belongs to the graph. Without emptying the place, the next
                // getNeighbours would overwrite a live node.
                m_neighbours[i] = nullptr;
                push(record);
            } else if (!open) {
                // Must precede the push, which overwrites the hashNext that the closed table's
                // chain runs through.
                unlinkClosed(node);
                push(node);
            } else {
                // g has not grown, so while the type gives the same node the same h, f has not
                // either and the node can only need to climb.
                moveUp(node);
            }
        }
        close(current);
    }
    // For a found search this is the goal node; a slice that took no node falls back to the start.
    m_lastNode = last ? last : m_startNode;
    return found;
}

bool AStarResource::ranksBefore(const AStarNode& a, const AStarNode& b) const {
    if (a.f != b.f) return a.f < b.f;
    // Asking twice about one equal pair may give two answers, so this is no strict ordering of the
    // kind the standard heap functions need. Adding or dropping a comparison also shifts every
    // later draw of the shared generator.
    return orn2::globalRandom.uniform() < 0.5f;
}

int32_t AStarResource::bucketOf(int32_t x, int32_t z) {
    // In 32-bit arithmetic that wraps, the remainder taking the dividend's sign.
    const auto sum = static_cast<int32_t>(uint32_t(x) * 17u + uint32_t(z) * 31u);
    // The remainder lies within -1008 to 1008, so the index fits the table: (1, -2) gives 17 - 62
    // = -45 and bucket 45. The key is left out, so nodes differing only in key share a chain and
    // findIn tells them apart.
    return std::abs(sum % c_bucketCount);
}

AStarNode* AStarResource::findIn(AStarNode* const* table, const AStarNode& like) {
    for (AStarNode* node = table[bucketOf(like.x, like.z)]; node; node = node->hashNext)
        if (node->x == like.x && node->z == like.z && node->key == like.key) return node;
    return nullptr;
}

void AStarResource::push(AStarNode* node) {
    AStarNode*& head = m_openHash[bucketOf(node->x, node->z)];
    node->hashNext = head;
    head = node;
    m_open.push_back(node);
    node->heapIndex = int32_t(m_open.size() - 1);
    moveUp(node);
}

void AStarResource::moveUp(AStarNode* node) {
    size_t index = size_t(node->heapIndex);
    // Parents slide down into the gap and the node is written once at the end; from place 9 it can
    // pass 4, 2 and 1.
    while (index > 1 && ranksBefore(*node, *m_open[index / 2])) {
        m_open[index] = m_open[index / 2];
        m_open[index]->heapIndex = int32_t(index);
        index /= 2;
    }
    m_open[index] = node;
    node->heapIndex = int32_t(index);
}

AStarNode* AStarResource::pop() {
    // Needs at least one node in the heap, which runSlice checks first.
    AStarNode* top = m_open[1];
    top->heapIndex = 0;
    AStarNode* carried = m_open.back();
    m_open.pop_back();
    const size_t count = m_open.size() - 1;
    if (count > 0) {
        // Down to the bottom: the better child climbs while it ranks before the carried node; otherwise the
        // carried node stays and the walk goes on carrying that child.
        size_t index = 1;
        // With f values 1, 2, 9, 8, 3 the carried node is 3: 2 climbs to place 1, 3 settles at
        // place 2, and 8 is carried on and put back at place 4, leaving 2, 3, 9, 8.
        for (size_t left = 2; left <= count; left = 2 * index) {
            size_t child = left;
            if (left + 1 <= count && ranksBefore(*m_open[left + 1], *m_open[left])) child = left + 1;
            AStarNode* better = m_open[child];
            if (ranksBefore(*better, *carried)) {
                m_open[index] = better;
                better->heapIndex = int32_t(index);
            } else {
                m_open[index] = carried;
                carried->heapIndex = int32_t(index);
                carried = better;
            }
            index = child;
        }
        m_open[index] = carried;
        carried->heapIndex = int32_t(index);
    }
    unlinkOpen(top);
    return top;
}

void AStarResource::unlinkOpen(AStarNode* node) {
    // The bucket is worked out afresh from x and z, so these must not change while a node is in a
    // table.
    AStarNode** link = &m_openHash[bucketOf(node->x, node->z)];
    while (*link && *link != node) link = &(*link)->hashNext;
    if (*link) *link = node->hashNext;
    node->hashNext = nullptr;
}

void AStarResource::close(AStarNode* node) {
    node->closedPrev = nullptr;
    node->closedNext = m_closedHead;
    if (m_closedHead) m_closedHead->closedPrev = node;
    m_closedHead = node;
    AStarNode*& head = m_closedHash[bucketOf(node->x, node->z)];
    node->hashNext = head;
    head = node;
}

void AStarResource::unlinkClosed(AStarNode* node) {
    if (node->closedPrev) node->closedPrev->closedNext = node->closedNext;
    else m_closedHead = node->closedNext;
    if (node->closedNext) node->closedNext->closedPrev = node->closedPrev;
    node->closedPrev = node->closedNext = nullptr;
    AStarNode** link = &m_closedHash[bucketOf(node->x, node->z)];
    while (*link && *link != node) link = &(*link)->hashNext;
    if (*link) *link = node->hashNext;
    node->hashNext = nullptr;
}

int32_t AStarResource::pathLength() const {
    // Moves of cost 0 can re-parent a node, the start among them, onto its own descendant: the walk ends at the
    // start, and after as many nodes as there are.
    int32_t n = 0;
    for (const AStarNode* node = m_lastNode; node && n < m_nodeCount; node = node->parent) {
        ++n;
        if (node == m_startNode) break;
    }
    return n;
}

int32_t AStarResource::getPath(MapPos* points, int32_t maxPoints, int32_t* keys) {
    const int32_t n = pathLength();
    const int32_t count = std::clamp(maxPoints, 0, n);
    const AStarNode* node = m_lastNode;
    // Skips from the goal's end: with 5 nodes and room for 3, the two nearest the goal are passed
    // over and points[2] to points[0] are filled.
    for (int32_t skip = n - count; skip > 0; --skip) node = node->parent;
    for (int32_t i = count - 1; i >= 0; --i, node = node->parent) {
        points[i] = MapPos{node->x, node->y, node->z};
        if (keys) keys[i] = node->key;
    }
    return count;
}

int32_t AStarResource::writePath(IPathBuffer& buffer) {
    const int32_t n = pathLength();
    // The parent links turned round give the start first; the engine is reset after, so they are not needed.
    AStarNode* reversed = nullptr;
    AStarNode* node = m_lastNode;
    // Counts to n instead of looking for a null parent, as the start itself may have been given a
    // parent.
    for (int32_t i = 0; i < n; ++i) {
        AStarNode* parent = node->parent;
        node->parent = reversed;
        reversed = node;
        node = parent;
    }
    for (int32_t i = 0; i < n; ++i, reversed = reversed->parent)
        buffer.addPoint(MapPos{reversed->x, reversed->key, reversed->z});
    reset();
    return n;
}

int32_t AStarResource::appendPathToRing(AStarPointRing& ring) {
    const int32_t n = pathLength();
    const int32_t capacity = ring.capacity;
    const auto place = [capacity](int64_t i) { return int32_t(((i % capacity) + capacity) % capacity); };
    // One place must stay free, since first == end means empty. With capacity 8, first 6 and end 1
    // the ring holds 3, so at most 4 more fit. The capacity test comes first to keep the remainder
    // from dividing by 0.
    if (capacity < 1 || int64_t(n) + place(int64_t(ring.end) - ring.first) >= capacity) {
        ring.end = ring.first;
        return n;
    }
    const AStarNode* node = m_lastNode;
    for (int32_t depth = 0; depth < n; ++depth, node = node->parent)
        ring.points[place(int64_t(ring.end) + n - 1 - depth)] = MapPos{node->x, node->y, node->z};
    ring.end = place(int64_t(ring.end) + n);
    return n;
}

int32_t AStarResource::getVisitedNodes(MapPos* points, int32_t maxPoints) const {
    int32_t count = 0;
    // The goal node of a found search is absent, as runSlice stops before closing it.
    for (const AStarNode* node = m_closedHead; node && count < maxPoints; node = node->closedNext)
        points[count++] = MapPos{node->x, node->y, node->z};
    return count;
}

namespace astarresource {
namespace {

// The node pool is constinit, so it is ready before any engine is constructed at start-up.
AStarResource s_globalEngine;

}  // namespace
}  // namespace astarresource

// All callers share this one engine, so a path must be read before anyone starts another search on
// it.
AStarResource& globalAStarResource() { return astarresource::s_globalEngine; }

}  // namespace kesk::vd::ai
