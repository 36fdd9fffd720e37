#include "Engine/World/WorldConsoleValues.h"

#include <cctype>

#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayerManager.h"

namespace kesk::orn2::world {

namespace {

bool isIdWord(const std::string& word) {
    return word.size() >= 2 && std::tolower(static_cast<unsigned char>(word[0])) == 'i' &&
           std::tolower(static_cast<unsigned char>(word[1])) == 'd';
}

// The leading decimal digits after "id"; none gives 0. A number past the id range reads as the largest id, which
// no object reaches, so a long run of digits cannot overflow into a real id.
ObjectId idOf(const std::string& word) {
    uint64_t id = 0;
    for (size_t i = 2; i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])); ++i) {
        id = id * 10 + static_cast<uint64_t>(word[i] - '0');
        if (id > UINT32_MAX) return UINT32_MAX;
    }
    return static_cast<ObjectId>(id);
}

}  // namespace

IObject* readObjectWord(const std::string& word) {
    IObjectManager* objects = objectManager;
    if (!objects) return nullptr;
    if (isIdWord(word)) return objects->getCollidingObjectById(idOf(word));
    return objects->getObjectByName(word);
}

void writeObjectText(std::string& out, IObject* object) {
    if (!object) {
        out += "NoObject";
        return;
    }
    const std::string& name = object->getName();
    if (!name.empty()) {
        out += name;
        return;
    }
    out += "id";
    out += std::to_string(object->m_id);
}

IObjectTemplate* readTemplateWord(const std::string& word) {
    return objectTemplateManager ? objectTemplateManager->getTemplate(word) : nullptr;
}

IPlayer* readPlayerWord(const std::string& word) {
    return playerManager ? playerManager->findPlayerByName(word) : nullptr;
}

}  // namespace kesk::orn2::world
