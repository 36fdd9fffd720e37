/*
 * Keeps texts in chains of heap nodes, one chain per bucket. Lookups and insert go through
 * findNode, while remove walks the chain itself because it must relink it. The table owns its
 * nodes, so a pointer from find lasts only until that key is removed or the table cleared.
 */
#include "Engine/Core/NameHashTable.h"

namespace kesk::orn2 {

uint32_t hashNoCase(const std::string& text) {
    uint32_t h = 0;
    uint32_t a = 39842;
    uint32_t b = 230498;
    for (size_t i = 0; i < text.size(); ++i) {
        int32_t c = static_cast<int8_t>(text[i]);
        if (c >= 'a' && c <= 'z') c -= 32;
        // The masks keep s1 within 9 to 23 and s2 within 12 to 18, so no shift reaches the 32-bit
        // width of the operands.
        const uint32_t s1 = (b & 7) - (a & 7) + 16;
        const uint32_t s2 = (a & 3) - (b & 3) + 15;
        uint32_t t = ((h << s2) + (static_cast<uint32_t>(c) << s1)) >> 14;
        t |= static_cast<uint32_t>(i);
        h += t;
        a += 1465131657u;
        b -= 1994177228u;
    }
    return h + (h >> 16);
}

// Zero buckets become one, because every lookup takes a remainder by the count.
NameHashTable::NameHashTable(uint32_t bucketCount)
    : m_buckets(new Node*[bucketCount ? bucketCount : 1]()), m_bucketCount(bucketCount ? bucketCount : 1) {}

NameHashTable::~NameHashTable() {
    clear();
    delete[] m_buckets;
}

NameHashTable::Node* NameHashTable::findNode(const std::string& key) const {
    for (Node* n = m_buckets[hashNoCase(key) % m_bucketCount]; n; n = n->next)
        if (n->key == key) return n;
    return nullptr;
}

void NameHashTable::insert(const std::string& key, const std::string& value) {
    if (Node* n = findNode(key)) {
        n->value = value;
        return;
    }
    Node*& head = m_buckets[hashNoCase(key) % m_bucketCount];
    head = new Node{head, key, value};
}

bool NameHashTable::contains(const std::string& key) const { return findNode(key) != nullptr; }

const std::string* NameHashTable::find(const std::string& key) const {
    const Node* n = findNode(key);
    return n ? &n->value : nullptr;
}

bool NameHashTable::remove(const std::string& key) {
    // link is the address of the pointer leading to the node, bucket head or next field alike, so
    // removing the first node needs no special case.
    for (Node** link = &m_buckets[hashNoCase(key) % m_bucketCount]; *link; link = &(*link)->next) {
        if ((*link)->key == key) {
            Node* dead = *link;
            *link = dead->next;
            delete dead;
            return true;
        }
    }
    return false;
}

void NameHashTable::clear() {
    for (uint32_t i = 0; i < m_bucketCount; ++i) {
        while (Node* n = m_buckets[i]) {
            m_buckets[i] = n->next;
            delete n;
        }
    }
}

}  // namespace kesk::orn2
