#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"

namespace kesk::orn2::world {

constexpr uint32_t CID_ObjectTemplate = 37999;

// What every object template has: its names, id, flags, components and cull-radius scale, and the script lines of
// that part. The reference count and createObject belong to the concrete classes.
class ObjectTemplate : public IObjectTemplate, public IConsoleSaveable {
public:
    uint32_t getClassId() override { return CID_ObjectTemplate; }
    void setName(const std::string& name) override { m_name = name; }
    const std::string& getName() const override { return m_name; }
    void setId(uint32_t id) override { m_id = id; }
    uint32_t getId() const override { return m_id; }
    uint32_t getFlags() const override { return m_flags; }
    // Set bits go in before clear bits, so a bit in both ends cleared.
    void setFlags(uint32_t set, uint32_t clear) override { m_flags = (m_flags | set) & ~clear; }
    IObjectTemplate* queryClass(uint32_t classId) override {
        return classId == CID_ObjectTemplate ? this : nullptr;
    }
    void setComponent(uint32_t iid, IBase* component) override;
    IBase* queryComponent(uint32_t iid) override;
    // Loads what the template's objects need by making one and killing it at once; a used template has loaded.
    void preCache() override;
    void setCullRadiusScale(float scale) override { m_cullRadiusScale = scale; }
    float getCullRadiusScale() const override { return m_cullRadiusScale; }
    // The create line, the networkable info and the saved flags, in one write; false when the stream took less.
    bool saveAsScript(io::IStream* out) override;
    void setNetworkableInfo(const std::string& name) override { m_networkableInfo = name; }
    const std::string& getNetworkableInfo() const override { return m_networkableInfo; }

protected:
    ObjectTemplate() = default;
    ~ObjectTemplate() override;

    // The lines of this part, for the concrete classes to append theirs to.
    std::string baseScript();
    // Writes the text whole; nothing to write is no write at all.
    static bool writeScript(io::IStream* out, const std::string& text);
    // The ids every template answers in queryInterface: IBase, IObjectTemplate and IConsoleSaveable.
    IBase* answerTemplateInterface(uint32_t iid);

private:
    std::string m_name;
    std::string m_networkableInfo;
    uint32_t m_id = 0;
    uint32_t m_flags = 0;
    std::map<uint32_t, IBase*> m_components;
    float m_cullRadiusScale = 1.0f;
};

// What a template's factory hands the class manager: the new template's interface asked for, or null, with the
// template released again, when it has none.
template <class T>
IBase* answerOrRelease(T* made, uint32_t interfaceId) {
    IBase* answer = made->queryInterface(interfaceId);
    if (!answer) made->release();
    return answer;
}

}  // namespace kesk::orn2::world
