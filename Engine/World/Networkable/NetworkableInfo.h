#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Io/INetworkableInfoManager.h"
#include "Engine/Io/PredictionMode.h"

namespace kesk::orn2::world {

using io::PredictionMode;

constexpr uint32_t IID_INetworkableInfo = 0xBB1FD9FC;
constexpr uint32_t CID_NetworkableInfoManager = io::CID_NetworkableInfoManager;
constexpr const char* c_networkableInfoManagerClassName = "kesk.orn2.world.NetworkableInfoManager.Standard";
constexpr float c_maxBasePriority = 255.0f;

// The replication settings a template names: prediction mode, base priority and the two descriptor flags.
class INetworkableInfo : public IBase {
public:
    virtual void setName(const std::string& name) = 0;
    virtual const std::string& getName() const = 0;
    virtual int32_t getId() const = 0;
    virtual void setId(int32_t id) = 0;
    virtual void setPredictionMode(PredictionMode mode) = 0;
    virtual PredictionMode getPredictionMode() const = 0;
    // Above 255 is stored as 255; lower values, negative ones too, as given.
    virtual void setBasePriority(float priority) = 0;
    virtual float getBasePriority() const = 0;
    virtual void setIsUnique(bool unique) = 0;
    virtual bool getIsUnique() const = 0;
    virtual void setForceNetworkableId(bool force) = 0;
    virtual bool getForceNetworkableId() const = 0;

protected:
    ~INetworkableInfo() override = default;
};

class NetworkableInfo final : public INetworkableInfo {
public:
    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    void setName(const std::string& name) override { m_name = name; }
    const std::string& getName() const override { return m_name; }
    int32_t getId() const override { return m_id; }
    void setId(int32_t id) override { m_id = id; }
    void setPredictionMode(PredictionMode mode) override { m_predictionMode = mode; }
    PredictionMode getPredictionMode() const override { return m_predictionMode; }
    void setBasePriority(float priority) override;
    float getBasePriority() const override { return m_basePriority; }
    void setIsUnique(bool unique) override { m_isUnique = unique; }
    bool getIsUnique() const override { return m_isUnique; }
    void setForceNetworkableId(bool force) override { m_forceNetworkableId = force; }
    bool getForceNetworkableId() const override { return m_forceNetworkableId; }

    int32_t getIndex() const { return m_index; }
    void setIndex(int32_t index) { m_index = index; }
    // Flags 1 to 4: kept for their owners; no command sets them.
    bool getFlag(uint32_t n) const { return n >= 1 && n <= 4 && m_flags[n - 1]; }
    void setFlag(uint32_t n, bool on) {
        if (n >= 1 && n <= 4) m_flags[n - 1] = on;
    }

    bool isUsed() const { return m_used; }
    void setUsed(bool used) { m_used = used; }

private:
    ~NetworkableInfo() override = default;

    bool m_used = false;
    int32_t m_refCount = 1;
    int32_t m_index = -1;
    std::array<bool, 4> m_flags{};
    bool m_isUnique = false;
    float m_basePriority = 1.0f;
    bool m_forceNetworkableId = false;
    int32_t m_id = 0;
    PredictionMode m_predictionMode = io::PMNone;
    std::string m_name;
};

// The named infos of the mod's scripts; the "NetworkableInfo.set*" commands change the active one.
class INetworkableInfoManager : public io::INetworkableInfoManager {
public:
    // Null for an empty or unknown name; the info found is marked used.
    virtual NetworkableInfo* getInfo(const std::string& name) = 0;
    virtual NetworkableInfo* getInfoById(int32_t id) = 0;
    virtual void deleteInfo(const std::string& name) = 0;
    virtual void deleteInfoById(int32_t id) = 0;
    // Takes the info out of the tables only: holders go on using it, and it stays active when it was.
    virtual void removeInfo(NetworkableInfo* info) = 0;
    virtual NetworkableInfo* getActiveInfo() = 0;
    virtual void setActiveInfo(NetworkableInfo* info) = 0;
    // Null, and no active info, when the name exists.
    virtual NetworkableInfo* createInfo(const std::string& name) = 0;
    virtual const std::string& getSourceFile(const std::string& name) = 0;
    virtual const std::vector<NetworkableInfo*>& getUsedInfos() = 0;

protected:
    ~INetworkableInfoManager() override = default;
};

class NetworkableInfoManager final : public INetworkableInfoManager {
public:
    static constexpr uint32_t c_buckets = 3011;

    NetworkableInfoManager();
    NetworkableInfoManager(const NetworkableInfoManager&) = delete;
    NetworkableInfoManager& operator=(const NetworkableInfoManager&) = delete;

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    NetworkableInfo* getInfo(const std::string& name) override;
    NetworkableInfo* getInfoById(int32_t id) override;
    void deleteInfo(const std::string& name) override { removeInfo(getInfo(name)); }
    void deleteInfoById(int32_t id) override { removeInfo(getInfoById(id)); }
    void removeInfo(NetworkableInfo* info) override;
    NetworkableInfo* getActiveInfo() override { return m_activeInfo; }
    void setActiveInfo(NetworkableInfo* info) override { m_activeInfo = info; }
    NetworkableInfo* createInfo(const std::string& name) override;
    const std::string& getSourceFile(const std::string& name) override;
    const std::vector<NetworkableInfo*>& getUsedInfos() override;

private:
    // Infos live until the process ends; the tables only forget them.
    ~NetworkableInfoManager() override = default;

    std::vector<NetworkableInfo*>& bucketOf(const std::string& name);
    NetworkableInfo* find(const std::string& name);

    int32_t m_refCount = 1;
    std::map<int32_t, NetworkableInfo*> m_infosById;
    int32_t m_nextId = 0;
    // Each chain holds its newest info first.
    std::vector<std::vector<NetworkableInfo*>> m_infosByName;
    NetworkableInfo* m_activeInfo = nullptr;
    std::map<int32_t, std::string> m_sourceFiles;
    std::vector<NetworkableInfo*> m_usedInfos;
};

// The io module's singleton, seen with its operations; null while there is none.
INetworkableInfoManager* getNetworkableInfoManager();

}  // namespace kesk::orn2::world
