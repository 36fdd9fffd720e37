#pragma once
#include <cstdint>
#include <string>

namespace kesk::orn2 {

// Hash in which ASCII letters count as their capitals, so names differing only in case share a bucket.
uint32_t hashNoCase(const std::string& text);

// Chained hash table of texts: buckets are picked without regard to case, keys match byte for byte.
class NameHashTable {
public:
    static constexpr uint32_t c_defaultBuckets = 3011;

    explicit NameHashTable(uint32_t bucketCount = c_defaultBuckets);
    ~NameHashTable();
    NameHashTable(const NameHashTable&) = delete;
    NameHashTable& operator=(const NameHashTable&) = delete;

    // Puts the key at the head of its chain; an existing key gets the new value.
    void insert(const std::string& key, const std::string& value = std::string());
    bool contains(const std::string& key) const;
    const std::string* find(const std::string& key) const;
    bool remove(const std::string& key);
    void clear();
    uint32_t bucketCount() const { return m_bucketCount; }

    // Visits every node, bucket by bucket and each chain from its head.
    template <typename F>
    void forEach(F&& f) const {
        for (uint32_t i = 0; i < m_bucketCount; ++i)
            for (const Node* n = m_buckets[i]; n; n = n->next) f(n->key, n->value);
    }

private:
    struct Node {
        Node* next;
        std::string key;
        std::string value;
    };
    Node** m_buckets;
    uint32_t m_bucketCount;

    Node* findNode(const std::string& key) const;
};

}  // namespace kesk::orn2
