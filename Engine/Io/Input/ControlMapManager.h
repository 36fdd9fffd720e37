#pragma once
#include <cstdint>
#include <forward_list>
#include <map>
#include <string>
#include <vector>

#include "Engine/Io/Input/IControlMap.h"

namespace kesk::orn2::io {

class ControlMapManager : public IControlMapManager {
    VD_IMPLEMENT_REFCOUNT

public:
    static constexpr uint32_t c_nameBuckets = 3011;

    ControlMapManager();
    ControlMapManager(const ControlMapManager&) = delete;
    ControlMapManager& operator=(const ControlMapManager&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    void update(float dt) override;
    IControlMap* createControlMap(const std::string& name) override;
    IControlMap* getControlMapByName(const std::string& name) override;
    IControlMap* getControlMapById(int32_t id) override;
    void deleteControlMapByName(const std::string& name) override;
    void deleteControlMapById(int32_t id) override;
    void deleteControlMap(IControlMap* map) override;
    void setActiveControlMap(IControlMap* map) override;
    IControlMap* getActiveControlMap() override { return m_activeMap; }

protected:
    ~ControlMapManager() override;

private:
    struct NameEntry {
        std::string name;
        IControlMap* map;
    };

    uint32_t bucketOf(const std::string& name) const;
    IControlMap* findByName(const std::string& name) const;

    // Holds one reference to each registered map, and one more to the active map, so a deleted map that is
    // still active stays usable.
    std::map<int32_t, IControlMap*> m_mapsById;
    int32_t m_nextId = 0;
    // One chain per bucket, the newest entry first.
    std::vector<std::forward_list<NameEntry>> m_names;
    IControlMap* m_activeMap = nullptr;
};

}  // namespace kesk::orn2::io
