#pragma once
#include <string>
#include <string_view>

#include "Engine/Io/Console/ConsoleObject.h"
#include "Engine/Io/Console/ConsoleValue.h"
#include "Engine/World/Lod/LodSelectorTemplateManager.h"

namespace kesk::orn2 {

template <>
struct ConsoleTypeName<world::ILodSelectorTemplate*> {
    static constexpr const char* value = "ILodSelectorTemplate*";
};

// A template is written as its name; an argument is one word the template manager looks up (a kind name that no
// template has makes one), so an unknown word reads as no template.
template <>
struct ConsoleValueIo<world::ILodSelectorTemplate*> {
    static bool read(std::string_view text, world::ILodSelectorTemplate*& value) {
        std::string word;
        if (!ConsoleValueIo<std::string>::read(text, word)) return false;
        value = world::lodSelectorTemplateManager ? world::lodSelectorTemplateManager->getTemplate(word) : nullptr;
        return true;
    }
    static void write(std::string& out, world::ILodSelectorTemplate* const& value) {
        out += value ? value->getName() : std::string("No lod selector template");
    }
};

}  // namespace kesk::orn2

namespace kesk::orn2::world {

// The level-of-detail commands ("Renderer.lodObjectDistanceLodFactor", "LodSelectorTemplate.*" and
// "ObjectTemplate.lodSelector"), registered by the level-of-detail module's init.
ConsoleObjectList& lodConsoleObjects();

// "LodSelectorTemplate.saveAll": every template into the file, which must lie inside the server's folder.
bool saveAllLodSelectorTemplates(const std::string& path);
// "LodSelectorTemplate.printScript": the active template's script, empty without one.
std::string printActiveLodSelectorTemplate();

}  // namespace kesk::orn2::world
