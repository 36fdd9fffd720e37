#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace kesk::orn2 {

// What the loaders hold for one (category, name, owner) triple.
struct MemoryUsageRecord {
    int32_t bytes = 0;
    int32_t count = 0;
};

// Bookkeeping of loaded items by category key (category with its group prefix), item name and owner. Entries are
// never removed; ordering is plain byte-wise, as the report walks it.
class MemoryUsageTable {
public:
    // The category with its two-character group prefix: "G " graphics, "I " instance, "O " every other category.
    static std::string categoryKey(const char* category);

    MemoryUsageRecord& record(const char* category, const char* name, const std::string& owner);
    void add(const char* category, const char* name, const std::string& owner, int32_t bytes);
    void remove(const char* category, const char* name, const std::string& owner, int32_t bytes);

    // reportIndex 10001 (or any index outside 1-10000) gives the category lines and the summary; 1-10000 only the
    // name of that running number with its owners; 0 adds every name; -1 adds every owner too. usedMemory is the
    // process's used memory in bytes, the base of the summary's shares.
    std::string report(int32_t reportIndex, uint32_t usedMemory) const;

private:
    using Owners = std::map<std::string, MemoryUsageRecord>;
    using Names = std::map<std::string, Owners>;
    std::map<std::string, Names> m_categories;
};

// Allocation kinds counted by the memory status.
enum AllocationKind : int32_t {
    AKNew = 0,
    AKKeskNew = 1,
    AKSmallNew = 2,
    AKSmallKeskNew = 3,
};
constexpr int32_t c_allocationKindCount = 4;

// The global memory figures. Nothing counts allocations one by one here and the platform gives no figures, so all
// of it stays 0; the reports still print it in full.
struct MemoryStatus {
    uint32_t totalMemory = 0;
    uint32_t staticMemory = 0;
    uint32_t availableMemory = 0;
    uint32_t usedMemory = 0;
    uint32_t otherAllocated = 0;
    uint32_t allocatedBytes[c_allocationKindCount] = {};
    uint32_t allocations[c_allocationKindCount] = {};
    uint32_t allocationCalls[c_allocationKindCount] = {};
    uint32_t further[2] = {};
};

// The table the loaders feed, created on first use.
MemoryUsageTable& memoryUsageTable();
MemoryUsageRecord& getMemoryUsageRecord(const char* category, const char* name, const std::string& owner);
void addMemoryUsage(const char* category, const char* name, const std::string& owner, int32_t bytes);
void removeMemoryUsage(const char* category, const char* name, const std::string& owner, int32_t bytes);
// The same on a record already found, for owners made and released in numbers: no key is built.
void addMemoryUsage(MemoryUsageRecord& record, int32_t bytes);
void removeMemoryUsage(MemoryUsageRecord& record, int32_t bytes);

std::string systemMemoryReport(int32_t reportIndex);
// Zeroes the figures the platform would supply and answers the record.
MemoryStatus& updateMemoryStatus();
// The twenty lines of the memory summary.
std::string memoryInfoReport();
// The same lines from any record.
std::string formatMemoryInfo(const MemoryStatus& status);

// No allocation site is tracked, so these answer "No allocations." and the trace switches only store their flags.
std::string listAllocations(int32_t count);
std::string listDiffAllocations(int32_t count, bool reset);
void resetDiffAllocations();
void setAllocationTrace(int32_t kind, bool on);
bool getAllocationTrace(int32_t kind);
void startAllocationTrace(uint32_t id);
void stopAllocationTrace(uint32_t id);

// Set and read by the console only.
extern bool newEnableBounderyChecking;
extern bool keskNewEnableBounderyChecking;

}  // namespace kesk::orn2
