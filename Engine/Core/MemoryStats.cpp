/*
 * Records the bytes and items that loaders report by category, name and owner, and formats them as
 * text. Additions and removals reach one record through nested maps; report walks these in key
 * order, summing owners into names, names into categories, and categories into three groups told
 * apart by the first letter of the key. The table and the memory status are shared by the whole
 * process and take no lock, so threads using them need their own ordering. The other functions
 * print the memory status or keep the trace flags.
 */
#include "Engine/Core/MemoryStats.h"

#include <cstring>

#include "Engine/Core/StringUtils.h"

namespace kesk::orn2 {

bool newEnableBounderyChecking = false;
bool keskNewEnableBounderyChecking = false;

namespace {

MemoryStatus g_memoryStatus;
bool g_allocationTrace[c_allocationKindCount] = {};

const char* const c_graphicsCategories[] = {"Texture",   "VertexBlock",      "IndexBlock",     "Animation",
                                            "Collision", "GeometryTemplate", "ObjectTemplate", "Effect"};
const char* const c_instanceCategories[] = {"ObjectInstance", "MiscInstances", "PhysicInstance", "GeometryInstance"};

// The array is taken by reference so that its length is deduced; the match is exact and
// case-sensitive.
template <size_t N>
bool listed(const char* const (&names)[N], const char* category) {
    for (const char* n : names)
        if (std::strcmp(n, category) == 0) return true;
    return false;
}

// A loader may drive a count to 0 while bytes remain (or U is 0 here): such quotients print as 0.0.
double quotient(double a, double b) { return b == 0.0 ? 0.0 : a / b; }

// Sums are 64-bit because several 32-bit records together can exceed the range of one.
struct Totals {
    int64_t bytes = 0;
    int64_t count = 0;
};

// A total of 3072 bytes over 2 items prints an average of 1536.0 and a size of 3.0k.
std::string usageLine(const char* prefix, const std::string& label, const Totals& t) {
    return formatString("%s%-30s  num: %-5lld avgSize %-9.1f totSize: %-5.1fk\n", prefix, label.c_str(),
                        static_cast<long long>(t.count),
                        quotient(static_cast<double>(t.bytes), static_cast<double>(t.count)),
                        static_cast<double>(t.bytes) / 1024.0);
}

}  // namespace

// "Texture" becomes "G Texture", and a category in neither list gets "O ". The prefix makes the
// map keep each group together, and report reads its first letter to choose the group sum.
std::string MemoryUsageTable::categoryKey(const char* category) {
    const char* prefix = "O ";
    if (listed(c_graphicsCategories, category))
        prefix = "G ";
    else if (listed(c_instanceCategories, category))
        prefix = "I ";
    return std::string(prefix) + category;
}

// Missing levels are created on the way, with a zeroed record at the end. The reference stays
// valid while the table lives, because map nodes do not move and nothing erases them; callers may
// therefore keep it.
MemoryUsageRecord& MemoryUsageTable::record(const char* category, const char* name, const std::string& owner) {
    return m_categories[categoryKey(category)][name][owner];
}

void MemoryUsageTable::add(const char* category, const char* name, const std::string& owner, int32_t bytes) {
    addMemoryUsage(record(category, name, owner), bytes);
}

// Removing from a triple not seen before creates its record and leaves its count at -1.
void MemoryUsageTable::remove(const char* category, const char* name, const std::string& owner, int32_t bytes) {
    removeMemoryUsage(record(category, name, owner), bytes);
}

std::string MemoryUsageTable::report(int32_t reportIndex, uint32_t usedMemory) const {
    // One unsigned comparison covers both ends: 1 to 10000 become 0 to 9999 and give false, 10001
    // becomes 10000, and 0 and -1 wrap to huge values, so these three give true.
    const bool overview = static_cast<uint32_t>(reportIndex) - 1u > 9999u;
    const float used = static_cast<float>(usedMemory);
    std::string text;
    int64_t grand = 0, graphics = 0, instance = 0, other = 0;
    int32_t number = 0;

    for (const auto& [key, names] : m_categories) {
        Totals category;
        std::string categoryText;
        for (const auto& [name, owners] : names) {
            // Names are numbered across all categories and before any filtering, so the number
            // printed for a name selects it in a later call, unless a new name sorting before it
            // has been added.
            ++number;
            Totals nameTotals;
            std::string ownerLines;
            for (const auto& [owner, r] : owners) {
                // An owner whose bytes are back at 0 is left out entirely, its count included.
                if (r.bytes == 0) continue;
                nameTotals.bytes += r.bytes;
                nameTotals.count += r.count;
                // Owner lines are built only for -1 or for the one name selected.
                if (reportIndex == -1 || reportIndex == number)
                    ownerLines += usageLine("            ", owner, {r.bytes, r.count});
            }
            category.bytes += nameTotals.bytes;
            category.count += nameTotals.count;
            // Indexes of 0 and below list every name that holds bytes; a positive index lists only
            // the name with that number.
            if (nameTotals.bytes != 0 && (reportIndex <= 0 || reportIndex == number)) {
                categoryText += usageLine(formatString("%-3d   ", number).c_str(), name, nameTotals);
                categoryText += ownerLines;
            }
        }
        // The category line precedes its names but needs their sum, which is why the names are
        // gathered in a separate string first.
        if (overview && category.bytes != 0) text += usageLine("", key, category);
        text += categoryText;
        grand += category.bytes;
        switch (key[0]) {
            case 'G': graphics += category.bytes; break;
            case 'I': instance += category.bytes; break;
            default: other += category.bytes; break;
        }
    }

    if (overview) {
        // With no used figure the divisor is 0 and quotient turns each share into 0.0.
        auto share = [&](double bytes) { return quotient(bytes * 100.0, used); };
        const double g = static_cast<double>(graphics), i = static_cast<double>(instance),
                     o = static_cast<double>(other);
        // What the process uses beyond the recorded items: 4096 used and 3072 recorded leave 1024,
        // printed as 1.0k (25.0%).
        const double unknown = static_cast<double>(used) - static_cast<double>(grand);
        text += formatString("Graphics memory:    %-9.1fk (%.1f%%)\n", g / 1024.0, share(g));
        text += formatString("Instance memory:    %-9.1fk (%.1f%%)\n", i / 1024.0, share(i));
        text += formatString("Other memory:       %-9.1fk (%.1f%%)\n", o / 1024.0, share(o));
        text += formatString("Unknown memory:     %-9.1fk (%.1f%%)\n", unknown / 1024.0, share(unknown));
        text += formatString("Total memory:       %-9.1fk\n", static_cast<double>(used) / 1024.0);
    }
    return text;
}

MemoryUsageTable& memoryUsageTable() {
    static MemoryUsageTable* table = new MemoryUsageTable();  // outlives every static loader that reports at exit
    return *table;
}

MemoryUsageRecord& getMemoryUsageRecord(const char* category, const char* name, const std::string& owner) {
    return memoryUsageTable().record(category, name, owner);
}

void addMemoryUsage(const char* category, const char* name, const std::string& owner, int32_t bytes) {
    memoryUsageTable().add(category, name, owner, bytes);
}

void removeMemoryUsage(const char* category, const char* name, const std::string& owner, int32_t bytes) {
    memoryUsageTable().remove(category, name, owner, bytes);
}

void addMemoryUsage(MemoryUsageRecord& r, int32_t bytes) {
    // Wrapping rather than overflowing keeps a runaway loader from being undefined behaviour.
    r.bytes = static_cast<int32_t>(static_cast<uint32_t>(r.bytes) + static_cast<uint32_t>(bytes));
    // The step through unsigned makes a count of 2147483647 go to -2147483648.
    r.count = static_cast<int32_t>(static_cast<uint32_t>(r.count) + 1u);
}

// Mirrors the addition and wraps the same way; taking 100 from a record of 60 bytes leaves -40.
void removeMemoryUsage(MemoryUsageRecord& r, int32_t bytes) {
    r.bytes = static_cast<int32_t>(static_cast<uint32_t>(r.bytes) - static_cast<uint32_t>(bytes));
    r.count = static_cast<int32_t>(static_cast<uint32_t>(r.count) - 1u);
}

std::string systemMemoryReport(int32_t reportIndex) {
    // The status is refreshed first, so the shares rest on the figure of this call.
    const uint32_t used = updateMemoryStatus().usedMemory;
    return memoryUsageTable().report(reportIndex, used);
}

// Only the platform's fields are reset; the static figure and the arrays per allocation kind keep
// their values.
MemoryStatus& updateMemoryStatus() {
    // This platform layer reads no memory figures, so what a report shows is never stale.
    g_memoryStatus.totalMemory = 0;
    g_memoryStatus.availableMemory = 0;
    g_memoryStatus.usedMemory = 0;
    g_memoryStatus.otherAllocated = 0;
    g_memoryStatus.further[0] = 0;
    g_memoryStatus.further[1] = 0;
    return g_memoryStatus;
}

namespace {

// Shows the value as a fraction and split into whole units: 5767168 prints as 5.50M (5M 512k).
// Bytes below a full k are dropped from the split.
std::string megabytes(const char* label, uint32_t v) {
    return formatString("%s%3.2fM (%dM %dk)\n", label, static_cast<double>(v) / 1048576.0,
                        static_cast<int>(v >> 20), static_cast<int>((v >> 10) & 1023u));
}

// Adds the remaining bytes to the split: 1049601 prints as 1.00M (1M 1k 1b).
std::string megabytesAndBytes(const char* label, uint32_t v) {
    return formatString("%s%3.2fM (%dM %dk %db)\n", label, static_cast<double>(v) / 1048576.0,
                        static_cast<int>(v >> 20), static_cast<int>((v >> 10) & 1023u), static_cast<int>(v & 1023u));
}

}  // namespace

// Reads nothing but its argument, so a record filled by the caller prints without being refreshed.
std::string formatMemoryInfo(const MemoryStatus& s) {
    std::string t;
    t += megabytes("Used:      ", s.usedMemory);
    t += megabytes("Available: ", s.availableMemory);
    t += megabytes("Total:     ", s.totalMemory);
    t += "----------------------\n";
    t += megabytes("Static:                  ", s.staticMemory);
    t += megabytesAndBytes("new allocated:           ", s.allocatedBytes[AKNew]);
    t += megabytesAndBytes("kesk_new allocated:       ", s.allocatedBytes[AKKeskNew]);
    t += megabytesAndBytes("small new allocated:      ", s.allocatedBytes[AKSmallNew]);
    t += megabytesAndBytes("small kesk_new allocated: ", s.allocatedBytes[AKSmallKeskNew]);
    t += megabytes("Other allocated:          ", s.otherAllocated);
    t += "--------------------------------\n";
    t += formatString("Num new allocations:           %u\n", s.allocations[AKNew]);
    t += formatString("Num new allocation calls:      %u\n", s.allocationCalls[AKNew]);
    t += formatString("Num kesk_new allocations:      %u\n", s.allocations[AKKeskNew]);
    t += formatString("Num kesk_new allocation calls: %u\n", s.allocationCalls[AKKeskNew]);
    t += "--------------------------------\n";
    t += formatString("Num new small allocations:           %u\n", s.allocations[AKSmallNew]);
    t += formatString("Num new small allocation calls:      %u\n", s.allocationCalls[AKSmallNew]);
    t += formatString("Num kesk_new small allocations:      %u\n", s.allocations[AKSmallKeskNew]);
    t += formatString("Num kesk_new small allocation calls: %u\n", s.allocationCalls[AKSmallKeskNew]);
    return t;
}

std::string memoryInfoReport() { return formatMemoryInfo(updateMemoryStatus()); }

std::string listAllocations(int32_t) { return "No allocations."; }

std::string listDiffAllocations(int32_t, bool) { return "No allocations."; }

// Goes through the listing call with its reset flag set and drops the text.
void resetDiffAllocations() { listDiffAllocations(0, true); }

// A kind outside the array is ignored, which keeps the write within bounds.
void setAllocationTrace(int32_t kind, bool on) {
    if (kind < 0 || kind >= c_allocationKindCount) return;
    g_allocationTrace[kind] = on;
}

bool getAllocationTrace(int32_t kind) {
    // The range tests come first, so an unknown kind answers false without touching the array.
    return kind >= 0 && kind < c_allocationKindCount && g_allocationTrace[kind];
}

void startAllocationTrace(uint32_t) {}

void stopAllocationTrace(uint32_t) {}

}  // namespace kesk::orn2
