#pragma once
#include <string>
#include <string_view>

#include "Engine/Io/Console/ConsoleValue.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayer.h"

// The console text forms of world objects, templates and players, shared by every module's commands.

namespace kesk::orn2::world {

// A word that begins with "id" in any letter case is an object id, looked up among the colliding grid objects;
// any other word is an object name. Null when nothing matches or no object manager exists.
IObject* readObjectWord(const std::string& word);
// The name; "id" and the object id for an unnamed object; "NoObject" for none.
void writeObjectText(std::string& out, IObject* object);
IObjectTemplate* readTemplateWord(const std::string& word);
IPlayer* readPlayerWord(const std::string& word);

}  // namespace kesk::orn2::world

namespace kesk::orn2 {

template <>
struct ConsoleTypeName<world::IObject*> {
    static constexpr const char* value = "IObject*";
};
template <>
struct ConsoleTypeName<world::IObjectTemplate*> {
    static constexpr const char* value = "IObjectTemplate*";
};
template <>
struct ConsoleTypeName<const world::IObjectTemplate*> {
    static constexpr const char* value = "const IObjectTemplate*";
};
template <>
struct ConsoleTypeName<world::IPlayer*> {
    static constexpr const char* value = "IPlayer*";
};

template <>
struct ConsoleValueIo<world::IObject*> {
    static bool read(std::string_view text, world::IObject*& value) {
        std::string word;
        if (!ConsoleValueIo<std::string>::read(text, word)) return false;
        value = world::readObjectWord(word);
        return true;
    }
    static void write(std::string& out, world::IObject* const& value) { world::writeObjectText(out, value); }
};

template <>
struct ConsoleValueIo<world::IObjectTemplate*> {
    static bool read(std::string_view text, world::IObjectTemplate*& value) {
        std::string word;
        if (!ConsoleValueIo<std::string>::read(text, word)) return false;
        value = world::readTemplateWord(word);
        return true;
    }
    static void write(std::string& out, world::IObjectTemplate* const& value) {
        out += value ? value->getName() : std::string("NoObjectTemplate");
    }
};

template <>
struct ConsoleValueIo<const world::IObjectTemplate*> {
    static bool read(std::string_view text, const world::IObjectTemplate*& value) {
        world::IObjectTemplate* found = nullptr;
        if (!ConsoleValueIo<world::IObjectTemplate*>::read(text, found)) return false;
        value = found;
        return true;
    }
    static void write(std::string& out, const world::IObjectTemplate* const& value) {
        out += value ? value->getName() : std::string("NoObjectTemplate");
    }
};

template <>
struct ConsoleValueIo<world::IPlayer*> {
    static bool read(std::string_view text, world::IPlayer*& value) {
        std::string word;
        if (!ConsoleValueIo<std::string>::read(text, word)) return false;
        value = world::readPlayerWord(word);
        return true;
    }
    static void write(std::string& out, world::IPlayer* const& value) {
        out += value ? value->getName() : std::string("NoPlayer");
    }
};

}  // namespace kesk::orn2
