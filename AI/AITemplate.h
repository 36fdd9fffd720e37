#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "AI/AIPlugInTypes.h"

namespace kesk::orn2::world {
class IObject;
}

namespace kesk::vd::ai {

class AIObject;
class AITemplatePlugIn;

// The AI's description of a kind of world object, found by name when a world object whose object template names
// it is made on an AI level: its information types, three tuning values, the two flags that choose the variant of
// AI object built, and up to one plug-in of each type. Held by shared ownership, as its plug-ins are: the objects
// built from it keep it. Always made with std::make_shared.
class AITemplate : public std::enable_shared_from_this<AITemplate> {
public:
    explicit AITemplate(std::string name) : m_name(std::move(name)) {}
    AITemplate(const AITemplate&) = delete;
    AITemplate& operator=(const AITemplate&) = delete;

    const std::string& getName() const { return m_name; }

    // Takes the slot of the plug-in's type, replacing the one held there, and sets the type's bit in the mask.
    void addPlugIn(std::shared_ptr<AITemplatePlugIn> plugIn);
    AITemplatePlugIn* getPlugIn(AIObjectPlugInType type) const { return m_plugIns[indexOf(type)].get(); }
    const std::shared_ptr<AITemplatePlugIn>& sharePlugIn(AIObjectPlugInType type) const {
        return m_plugIns[indexOf(type)];
    }
    // Bit (1 << type) for each plug-in type held.
    uint32_t getPlugInMask() const { return m_plugInMask; }

    // The AI object of the owner: the primary or secondary, real or shared variant as the flags say, with one
    // plug-in made by each plug-in held. The caller has its one reference. The flag argument is not used. Null
    // when it cannot be made (reported as an allocation failure).
    AIObject* createAIObject(int32_t flag, orn2::world::IObject* owner);

    // Sets the type's bit; a value that is no information type (the reading of an unknown name) changes nothing.
    void addType(InformationType type) {
        if (type >= 0 && type < 32) m_types |= int32_t(1u << type);
    }

    // Bit n for the information type of value n.
    int32_t m_types = 0;
    float m_degeneration = 0.0f;
    float m_allowedTimeDiff = 0.0f;
    // The weight an object's information starts from.
    float m_basicTemp = 0.0f;
    // Every side shares one record of such an object.
    bool m_commonKnowledge = false;
    // Such an object is a part of a vehicle whose primary AI object stands above it.
    bool m_secondary = false;

private:
    std::string m_name;
    std::shared_ptr<AITemplatePlugIn> m_plugIns[c_plugInTypeCount];
    uint32_t m_plugInMask = 0;
};

}  // namespace kesk::vd::ai
