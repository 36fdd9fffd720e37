/*
 * Turns ban durations into entries, answers whether a text or an address is banned at a given
 * time, ages the map and prints it as lines. The time comes in as a parameter, so parsing, lookup
 * and expiry have to be given the same clock. A timed entry that has run out stops banning at
 * once, because lookups ask hasRunOut themselves; expire only frees the space later.
 */
#include "Engine/Io/Net/BanList.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "Engine/Core/StringUtils.h"

namespace kesk::orn2::io {

namespace {

// Leading decimal digits as strtoll reads them (0 for none), held at the 64-bit limits.
int64_t decimalValue(const char* text) { return int64_t(std::strtoll(text, nullptr, 10)); }

// Tests against the limit before adding, because signed overflow is undefined. With b = 10 and a
// three below the maximum, a lies above max - 10 and the result is held at the maximum.
int64_t saturatingAdd(int64_t a, int64_t b) {
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
    return a + b;
}

}  // namespace

bool parseBanDuration(const std::string& duration, int64_t now, BanEntry& entry) {
    if (duration.empty() || equalsNoCase(duration, "perm")) {
        entry.kind = BanPermanent;
        entry.value = 0;
        return true;
    }
    if (equalsNoCase(duration, "round")) {
        entry.kind = BanRound;
        entry.value = 0;
        return true;
    }
    // This test comes before the first write of the timed branch, so a refused duration leaves the
    // entry as it was.
    if (duration.find('-') != std::string::npos) return false;
    entry.kind = BanTimed;
    // At now = 1000 the text ":1500" and the text "500" both store 1500.
    if (duration[0] == ':')
        entry.value = decimalValue(duration.c_str() + 1);
    else
        entry.value = saturatingAdd(now, decimalValue(duration.c_str()));
    return true;
}

bool isAcceptableBanText(const std::string& text) {
    if (text.empty()) return false;
    for (unsigned char c : text) {
        // Read as unsigned, bytes from 0x80 up compare as large values and are refused along with
        // control characters, space and DEL.
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\'') return false;
    }
    return true;
}

bool BanList::bans(const std::string& text, int64_t now) const {
    auto it = m_entries.find(text);
    return it != m_entries.end() && !it->second.hasRunOut(now);
}

bool BanList::bansAddress(uint32_t addressWord, int64_t now) const {
    // The map is ordered by text, so an address needs a full scan. An entry that has run out does
    // not end it, since another text may carry the same address.
    for (const auto& [text, entry] : m_entries) {
        if (entry.addressWord == addressWord && !entry.hasRunOut(now)) return true;
    }
    return false;
}

void BanList::expire(int64_t now, uint32_t limit) {
    size_t examined = 0;
    // Fixed before the loop, so removals do not change the count and no entry is examined twice in
    // one call: five entries with a limit of 100 take five steps.
    const size_t total = std::min<size_t>(limit, m_entries.size());
    auto it = m_entries.lower_bound(m_expiryPosition);
    while (examined < total && !m_entries.empty()) {
        // Wrapping happens here, after the loop has checked that the map is not empty, so begin()
        // can be dereferenced.
        if (it == m_entries.end()) it = m_entries.begin();
        const BanEntry& e = it->second;
        if (e.hasRunOut(now))
            it = m_entries.erase(it);
        else
            ++it;
        ++examined;
    }
    m_expiryPosition = it == m_entries.end() ? std::string() : it->first;
}

void BanList::appendLines(std::vector<std::string>& lines, bool humanReadable, const std::string& humanPrefix,
                          const std::string& savedPrefix, int64_t now) const {
    for (const auto& [text, e] : m_entries) {
        if (humanReadable) {
            // A timed ban that has run out but is still listed shows a time left of zero or less.
            if (e.kind == BanPermanent)
                lines.push_back(humanPrefix + text + " Perm");
            else if (e.kind == BanRound)
                lines.push_back(humanPrefix + text + " Round");
            else
                lines.push_back(humanPrefix + text + " Time Left: " + std::to_string(e.value - now));
        } else {
            // Both saved forms suit parseBanDuration: "Perm" matches ignoring case, and ":1500"
            // gives 1500 again however late it is read.
            if (e.kind == BanPermanent)
                lines.push_back(savedPrefix + text + " Perm");
            else if (e.kind == BanTimed)
                lines.push_back(savedPrefix + text + " :" + std::to_string(e.value));
        }
    }
}

}  // namespace kesk::orn2::io
