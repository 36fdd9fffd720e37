/*
 * Translates player-input ids to script names and back through one table indexed by id. Both
 * stream operators rely on the two lookup functions, so the table decides what can be printed and
 * read.
 */
#include "Engine/Io/Input/PlayerInputNames.h"

#include <string>

namespace kesk::orn2::io {

namespace {

// Only the ids that a template's input binding is ever printed with have a name here.
constexpr const char* c_names[c_PINumInput + 1] = {
    "c_PIYaw", "c_PIPitch", "c_PIRoll", "c_PIThrottle", "c_PIMouseLookX", "c_PIMouseLookY", "c_PICameraX",
    "c_PICameraY", "c_PIFire", "c_PIAction", "c_PIUse", "c_PIMouseLook", "c_PIWalk", "c_PIRun", "c_PIMenuSelect1",
    "c_PIMenuSelect2", "c_PIMenuSelect3", "c_PIMenuSelect4", "c_PIMenuSelect5", "c_PIMenuSelect6",
    "c_PIMenuSelect7", "c_PIMenuSelect8", "c_PIMenuSelect9", "c_PIAltFire", "c_PIReload", "c_PIDrop",
    "c_PIToggleCameraMode", "c_PIToggleCamera", "c_PILie", "c_PICrouch",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr,  // 30-43
    "c_PISayAll", "c_PISayTeam", "c_PINextItem", "c_PIPrevItem", "c_PICommunication",
    nullptr,  // 49
    "c_PIMap", "c_PIZoomMap",
    nullptr, nullptr, nullptr,  // 52-54
    "c_PINone",
};

}  // namespace

const char* playerInputName(int32_t id) {
    // The upper bound is inclusive because the table has one extra slot for c_PINone: with
    // c_PINumInput at 55, id 55 has a name and 56 gives null.
    if (id < 0 || id > static_cast<int32_t>(c_PINumInput)) return nullptr;
    return c_names[id];
}

int32_t playerInputId(std::string_view name) {
    // Null slots are skipped first, as a string_view must not be built from null. substr(2) drops
    // "c_", so "PIYaw" gives 0 and "c_PIYaw" gives -1.
    for (int32_t id = 0; id <= static_cast<int32_t>(c_PINumInput); ++id)
        if (c_names[id] && name == std::string_view(c_names[id]).substr(2)) return id;
    return -1;
}

std::ostream& operator<<(std::ostream& out, PlayerInputMap id) {
    if (const char* name = playerInputName(static_cast<int32_t>(id))) out << name;
    return out;
}

std::istream& operator>>(std::istream& in, PlayerInputMap& id) {
    std::string word;
    in >> word;
    // When the stream has no word left, the string is still empty and matches no name, so id
    // becomes -1 here too instead of keeping its old value.
    id = static_cast<PlayerInputMap>(playerInputId(word));
    return in;
}

}  // namespace kesk::orn2::io
