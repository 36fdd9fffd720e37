#pragma once
#include <string>
#include <string_view>

#include "Engine/Geom/IGeometryTemplateManager.h"
#include "Engine/Io/Console/ConsoleValue.h"

namespace kesk::orn2 {

template <>
struct ConsoleTypeName<geom::IGeometryTemplate*> {
    static constexpr const char* value = "IGeometryTemplate*";
};

// A template is written as its name; an argument is one word looked up (or made, for "Type:argument") by the
// template manager, so an unknown word reads as no template.
template <>
struct ConsoleValueIo<geom::IGeometryTemplate*> {
    static bool read(std::string_view text, geom::IGeometryTemplate*& value) {
        std::string word;
        if (!ConsoleValueIo<std::string>::read(text, word)) return false;
        value = geom::geometryTemplateManager ? geom::geometryTemplateManager->getTemplate(word) : nullptr;
        return true;
    }
    static void write(std::string& out, geom::IGeometryTemplate* const& value) {
        out += value ? value->getName() : std::string("No geometry template");
    }
};

}  // namespace kesk::orn2
