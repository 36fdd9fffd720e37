/*
 * Turns the words of console arguments into enumeration values and some of those values back into
 * words. Each type has a constant name table, and the stream operators are thin wrappers that pass
 * their table or search function to shared helpers. A reader takes one whitespace-delimited word,
 * searches for it and casts the number found to the enumeration. On a word that matches nothing,
 * most readers store the type's count value and leave the stream good, while two fail the stream
 * instead. Writers look the value up by its distance from the table's first value.
 */
#include "Engine/World/GameTemplateEnums.h"

#include <cstring>
#include <string>

#include "Engine/Core/StringUtils.h"

namespace kesk::orn2::world {

namespace {

// Each list holds the prefixed names in value order, starting at `first`.
template <size_t N>
struct NameList {
    // N must equal the number of names given: a shorter initializer compiles but leaves null
    // pointers at the end, which the searches would then compare with a string.
    const char* names[N];
    // Characters skipped to get the short form: 2 turns "ATIcon" into "Icon", 3 does the same for
    // "CHTIcon". No name in a list that findName searches may be shorter than this.
    size_t prefixLength;
    int32_t first;
};

// The value of a word that is one of the names, exactly or without its prefix.
template <size_t N>
bool findName(const std::string& word, const NameList<N>& list, int32_t& value) {
    // The comparison is case-sensitive and the first match wins. On a miss `value` is not written,
    // which lets callers preset their own default.
    for (size_t i = 0; i < N; ++i) {
        const char* name = list.names[i];
        if (word == name || word == name + list.prefixLength) {
            value = list.first + static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

template <size_t N>
const char* nameOf(const NameList<N>& list, int32_t value) {
    // Widened to 64 bits because subtracting a `first` of -1 from the largest int32_t would
    // overflow. With that `first`, value -1 gives index 0 and value 3 gives index 4.
    const int64_t index = int64_t{value} - list.first;
    return index >= 0 && index < static_cast<int64_t>(N) ? list.names[index] : "";
}

// One word, and the list's value for it or `unmatched`. A stream without a word is left failed and the value
// untouched.
template <typename E, size_t N>
std::istream& readOrUnmatched(std::istream& in, E& value, const NameList<N>& list, int32_t unmatched) {
    std::string word;
    if (!(in >> word)) return in;
    int32_t found = unmatched;
    // The result can be ignored, since a miss leaves `found` at `unmatched`.
    findName(word, list, found);
    value = static_cast<E>(found);
    return in;
}

constexpr NameList<7> c_ammoTypes{
    {"ATNone", "ATAmmoBar", "ATIcon", "ATIconAndStrengthBar", "ATIconAndReloadBar", "ATIconNoText",
     "ATIconAndHeatBar"},
    2,
    0,
};

constexpr NameList<7> c_ammoBars{
    {"ABNone", "ABAmmoBarOnly", "ABAmmoBarHeatBar", "ABAmmoBarReloadBar", "ABHeatBarOnly", "ABReloadBarOnly",
     "ABIconOnly"},
    2,
    0,
};

constexpr NameList<3> c_crossHairTypes{{"CHTNone", "CHTIcon", "CHTCrossHair"}, 3, 0};

constexpr NameList<3> c_vehicleCategories{{"VCLand", "VCSea", "VCAir"}, 2, 0};

// The order must follow the enumeration, as the position is the value: "ATGun" is 19 here but 18
// in the tooltip list.
constexpr NameList<20> c_vehicleTypes{
    {"VTHeavyTank", "VTLightTank", "VTArtillery",  "VTApc",         "VTScoutCar",  "VTFighter",     "VTDiveBomber",
     "VTBomber",    "VTAAGun",     "VTStationaryMG", "VTDestroyer", "VTBattleship", "VTCarrier",    "VTSubmarine",
     "VTLcvp",      "VTDefGun",    "VTLevelBomber", "VTArmoredCar", "VTTankHunter", "VTATGun"},
    2,
    0,
};

constexpr NameList<47> c_toolTipTypes{
    {"TTHeavyTank",    "TTLightTank",    "TTArtillery",   "TTApc",          "TTScoutCar",      "TTFighter",
     "TTDiveBomber",   "TTBomber",       "TTAAGun",       "TTStationaryMG", "TTDestroyer",     "TTBattleship",
     "TTCarrier",      "TTSubmarine",    "TTLcvp",        "TTDefGun",       "TTBF110",         "TTMosquito",
     "TTATGun",        "TTArmoredCar",   "TTSturmGeschutz", "TTM3GMC",      "TTAW52",          "TTHO229",
     "TTT95",          "TTSturmTiger",   "TTFlakPanzer",  "TTT34Calliope",  "TTGoblin",        "TTCommandoRaft",
     "TTC47",          "TTLVT4",         "TTHD42",        "TTR75",          "TTSchwimmwagen",  "TTNatter",
     "TTWasserfall",   "TTRocketPack",   "TTRadarTower",  "TTPTBoat",       "TTPTRaft",        "TTHelicopter",
     "TTRocketPlatform", "TTKettenkrad", "TTMunitionsPanzer", "TTM4A1",     "TTSasWilly"},
    2,
    0,
};

// Bits 1 to 7. Only the "Is" names are also taken without their prefix.
constexpr const char* c_asmFlagNames[] = {"HideWeapon", "LockFreeLook", "IsSwimming", "IsClimbing",
                                          "IsCrouching", "IsLying",     "IsJumping"};

// `first` is -1, so "CstHitShake" at position 3 gives 2. The prefix length is not read, as this
// list has its own search that takes whole names only.
constexpr NameList<5> c_cameraShakeTriggers{
    {"CstNoShake", "CstExplosion", "CstMachinegun", "CstHitShake", "CstDieShake"}, 0, -1};

bool findAsmFlag(const std::string& word, int32_t& value) {
    // 0 means nothing found yet, which works because no flag uses bit 0. A digit that sets it also
    // skips the name loop.
    int32_t bit = 0;
    if (word.size() == 1 && word[0] >= '1' && word[0] <= '7') bit = word[0] - '0';
    for (int32_t i = 0; bit == 0 && i < 7; ++i) {
        const char* name = c_asmFlagNames[i];
        // Position i stands for bit i + 1: "IsLying" or "Lying" at position 5 gives bit 6, so the
        // value is 64.
        if (word == name || (std::strncmp(name, "Is", 2) == 0 && word == name + 2)) bit = i + 1;
    }
    if (bit == 0) return false;
    value = int32_t{1} << bit;
    return true;
}

bool findCameraShakeTrigger(const std::string& word, int32_t& value) {
    for (size_t i = 0; i < 5; ++i)
        if (equalsNoCase(word, c_cameraShakeTriggers.names[i])) {
            value = c_cameraShakeTriggers.first + static_cast<int32_t>(i);
            return true;
        }
    return false;
}

// For the types whose readers keep the destination: a word that names nothing fails the stream.
template <typename E>
std::istream& readOrFail(std::istream& in, E& value, bool (*find)(const std::string&, int32_t&)) {
    std::string word;
    if (!(in >> word)) return in;
    int32_t found = 0;
    if (find(word, found))
        value = static_cast<E>(found);
    else
        in.setstate(std::ios::failbit);
    // `value` is written only after a successful search, so a refused word leaves the destination
    // as it was.
    return in;
}

}  // namespace

std::istream& operator>>(std::istream& in, AmmoType& value) {
    return readOrUnmatched(in, value, c_ammoTypes, ATNumTypes);
}
std::istream& operator>>(std::istream& in, AmmoBar& value) {
    return readOrUnmatched(in, value, c_ammoBars, ABNumTypes);
}
std::istream& operator>>(std::istream& in, CrossHairType& value) {
    return readOrUnmatched(in, value, c_crossHairTypes, CHTNumTypes);
}
std::istream& operator>>(std::istream& in, VehicleCategory& value) {
    return readOrUnmatched(in, value, c_vehicleCategories, VCNumTypes);
}
std::istream& operator>>(std::istream& in, VehicleType& value) {
    return readOrUnmatched(in, value, c_vehicleTypes, VTNumTypes);
}
std::istream& operator>>(std::istream& in, ToolTipType& value) {
    return readOrUnmatched(in, value, c_toolTipTypes, TTNumTypes);
}
std::istream& operator>>(std::istream& in, AsmFlags& value) { return readOrFail(in, value, &findAsmFlag); }
std::istream& operator>>(std::istream& in, CameraShakeTriggers& value) {
    return readOrFail(in, value, &findCameraShakeTrigger);
}

std::ostream& operator<<(std::ostream& out, VehicleCategory value) {
    return out << nameOf(c_vehicleCategories, value);
}
std::ostream& operator<<(std::ostream& out, VehicleType value) { return out << nameOf(c_vehicleTypes, value); }
std::ostream& operator<<(std::ostream& out, CameraShakeTriggers value) {
    return out << nameOf(c_cameraShakeTriggers, value);
}

namespace {

constexpr NameList<6> c_kitTypes{{"KTScout", "KTAssault", "KTAT", "KTMedic", "KTEngineer", "KTRocketPack"}, 2, 0};

bool findKitType(const std::string& word, int32_t& value) {
    // Just a single digit counts, so "6" and "03" go on to the name search and match nothing
    // there.
    if (word.size() == 1 && word[0] >= '0' && word[0] <= '5') {
        value = word[0] - '0';
        return true;
    }
    return findName(word, c_kitTypes, value);
}

}  // namespace

}  // namespace kesk::orn2::world

namespace kesk::vd {

// Declared in the enumeration's own namespace so that argument-dependent lookup finds it from any
// caller, although the table and search live in orn2::world.
std::istream& operator>>(std::istream& in, KitType& value) {
    std::string word;
    if (!(in >> word)) return in;
    int32_t found = KTNumTypes;
    orn2::world::findKitType(word, found);
    value = static_cast<KitType>(found);
    return in;
}

std::ostream& operator<<(std::ostream& out, KitType value) {
    return out << orn2::world::nameOf(orn2::world::c_kitTypes, value);
}

}  // namespace kesk::vd
