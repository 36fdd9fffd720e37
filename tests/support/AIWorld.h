#pragma once
// The AI's view of a world for AI tests: the vehicle world's real object, template and physics managers and test
// terrain, on an AI level, with the AI's start-up parts (handle table, template manager) and an initialised AI
// main object with its environment. AI templates are made in code; world templates name them through their
// "aiTemplate" line, so placed objects get their AI objects as a level's would. Installed for the life of the
// value; every holder it sets is given back.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Information.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/PositionFake.h"
#include "Engine/World/IAIMain.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "support/NeutralSimpleObjectGame.h"
#include "support/RestoreGlobal.h"
#include "support/VehicleWorld.h"

namespace testsupport {

class AIWorld {
public:
    using AIObject = kesk::vd::ai::AIObject;
    using Information = kesk::vd::ai::Information;
    using IObject = kesk::orn2::world::IObject;
    using Vec3 = kesk::orn2::Vec3;

    AIWorld() {
        kesk::vd::ai::aiHandleTable = &table;
        main.init(0);
    }
    AIWorld(const AIWorld&) = delete;
    AIWorld& operator=(const AIWorld&) = delete;

    // An AI template of the name holding fresh plug-ins of the given kinds (its one of each).
    kesk::vd::ai::AITemplate& aiTemplate(const std::string& name,
                                         std::initializer_list<kesk::vd::ai::AIObjectPlugInType> kinds) {
        templates.create(name);
        kesk::vd::ai::AITemplate& made = *templates.findTemplate(name);
        for (kesk::vd::ai::AIObjectPlugInType kind : kinds) made.addPlugIn(plugIn(kind));
        return made;
    }
    static std::shared_ptr<kesk::vd::ai::AITemplatePlugIn> plugIn(kesk::vd::ai::AIObjectPlugInType kind) {
        using kesk::vd::ai::AIObjectPlugInType;
        switch (kind) {
            case AIObjectPlugInType::Physical: return std::make_shared<kesk::vd::ai::AITemplatePhysical>();
            case AIObjectPlugInType::Mobile: return std::make_shared<kesk::vd::ai::AITemplateMobile>();
            case AIObjectPlugInType::Unit: return std::make_shared<kesk::vd::ai::AITemplateUnit>();
            case AIObjectPlugInType::Armament: return std::make_shared<kesk::vd::ai::AITemplateArmament>();
            case AIObjectPlugInType::Cover: return std::make_shared<kesk::vd::ai::AITemplateCover>();
            default: return nullptr;
        }
    }

    // A world template of the type (a simple object unless told) naming the AI template, with further template
    // lines of its own.
    void objectTemplate(const std::string& name, const std::string& aiTemplateName,
                        const std::vector<std::string>& lines = {}, const std::string& type = "SimpleObject") {
        world.templates->setActiveTemplate(world.templates->createTemplateByTypeName(type, name));
        if (!aiTemplateName.empty()) world.run("ObjectTemplate.aiTemplate " + aiTemplateName);
        for (const std::string& line : lines) world.run("ObjectTemplate." + line);
    }

    // A world template "<name>" naming a new AI template "<name>AI" of the plug-ins; that AI template.
    kesk::vd::ai::AITemplate& kind(const std::string& name,
                                   std::initializer_list<kesk::vd::ai::AIObjectPlugInType> plugIns,
                                   const std::vector<std::string>& lines = {},
                                   const std::string& type = "SimpleObject") {
        kesk::vd::ai::AITemplate& made = aiTemplate(name + "AI", plugIns);
        objectTemplate(name, name + "AI", lines, type);
        return made;
    }

    // A made and initialised object of the template, at the position, of the side.
    IObject* place(const std::string& templateName, const Vec3& at, int32_t side = 0) {
        IObject* object = world.place(templateName, at);
        if (AIObject* ai = kesk::vd::ai::aiObjectOf(object)) ai->setSide(side);
        return object;
    }
    static AIObject* ai(IObject* object) { return kesk::vd::ai::aiObjectOf(object); }
    // A vehicle a player may sit in: a bundle of the world template's name whose seat the test fills through its
    // `occupied` and `seated`, with the AI template's AI object, known to the world as a control object. The test
    // removes it (`removePlayerControlObject`) and destroys it.
    worldtest::FakePosition* controlObject(const std::string& templateName, const std::string& aiTemplateName) {
        auto* seatTemplate = dynamic_cast<kesk::orn2::world::BundleTemplate*>(
            world.templates->createTemplateByTypeName("Bundle", templateName));
        if (!seatTemplate) return nullptr;
        auto* vehicle = new worldtest::FakePosition(seatTemplate);
        vehicle->init();
        main.attachAIData(vehicle, aiTemplateName);
        world.objects->addPlayerControlObject(vehicle);
        return vehicle;
    }
    // The side's information about the object, made on demand; null when there is none.
    Information* info(AIObject* object, int32_t side) {
        return object ? table.resolve(object->getInformationHandle(side)) : nullptr;
    }

    struct Game final : NeutralSimpleObjectGame {
        bool isAiLevel() override { return aiLevel; }
        bool aiLevel = true;
    };

private:
    vdtest::RestoreGlobal<kesk::orn2::world::IAIMain*> m_keepMain{kesk::orn2::world::aiMain, nullptr};
    vdtest::RestoreGlobal<kesk::vd::ai::AIHandleTable*> m_keepTable{kesk::vd::ai::aiHandleTable};
    vdtest::RestoreGlobal<kesk::vd::ai::AITemplateManager*> m_keepTemplates{kesk::vd::ai::aiTemplateManager};

public:
    Game game;

private:
    vdtest::RestoreGlobal<kesk::orn2::world::ISimpleObjectGame*> m_keepGame{kesk::orn2::world::simpleObjectGame,
                                                                           &game};

public:
    // Declared in the order they are needed: the world's objects go first, while the AI they tell still exists.
    kesk::vd::ai::AIHandleTable table;
    kesk::vd::ai::AITemplateManager templates;
    kesk::vd::ai::AIMain main;
    VehicleWorld world;
};

}  // namespace testsupport
