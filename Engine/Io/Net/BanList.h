#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kesk::orn2::io {

enum BanKind : uint32_t { BanTimed = 0, BanPermanent = 1, BanRound = 2 };

struct BanEntry {
    int64_t value = 0;  // expiry in seconds since the epoch for a timed ban, else 0
    uint32_t kind = BanPermanent;
    uint32_t addressWord = 0;  // an address entry's address, resolved once when it was added

    // A timed ban whose time has come refuses nobody, even while it is still listed.
    bool hasRunOut(int64_t now) const { return kind == BanTimed && value != 0 && value <= now; }
};

// Reads a ban duration: "" or "perm" permanent, "round" for the round, ":n" until the absolute time n, "n" for n
// seconds from `now` (a text that is no number counts as 0). Words compare ignoring case; a '-' anywhere refuses.
bool parseBanDuration(const std::string& duration, int64_t now, BanEntry& entry);

// Ban texts go into the saved ban list as arguments of console lines, so they must stay one plain word of
// printable ASCII.
bool isAcceptableBanText(const std::string& text);

// One map of bans by text (addresses or player keys), in text order, with the position where expiry goes on.
class BanList {
public:
    // Adding an existing text replaces its entry.
    void set(const std::string& text, const BanEntry& entry) { m_entries[text] = entry; }
    // Removes the entry whose text is exactly equal.
    bool remove(const std::string& text) { return m_entries.erase(text) != 0; }
    void clear() { m_entries.clear(); }
    bool contains(const std::string& text) const { return m_entries.count(text) != 0; }
    // Whether an entry of that text, or of that address, still bans at `now`.
    bool bans(const std::string& text, int64_t now) const;
    bool bansAddress(uint32_t addressWord, int64_t now) const;
    size_t size() const { return m_entries.size(); }
    const std::map<std::string, BanEntry>& entries() const { return m_entries; }

    // Examines at most `limit` entries from where the last call stopped, wrapping at the end, and removes the
    // timed ones that have run out.
    void expire(int64_t now, uint32_t limit);

    // Appends one line per entry: the human form with `humanPrefix` ("IP: ", "Key: ") and the time left, or the
    // saved form with `savedPrefix` and the absolute expiry, which leaves out round bans.
    void appendLines(std::vector<std::string>& lines, bool humanReadable, const std::string& humanPrefix,
                     const std::string& savedPrefix, int64_t now) const;

private:
    std::map<std::string, BanEntry> m_entries;
    // The text of the next entry to examine. Kept as text rather than an iterator, so removals and clears can
    // never leave it dangling: the search simply goes on at the next text in order.
    std::string m_expiryPosition;
};

}  // namespace kesk::orn2::io
