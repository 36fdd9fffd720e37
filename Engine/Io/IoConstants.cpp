/*
 * Holds the names and value texts of the constants that scripts see. ioConsoleConstants hands out
 * the table itself, and defineIoConsoleConstants adds its rows to the consoles from top to bottom.
 * The values are literal texts and are not computed from the C++ enums, so a renumbered id has to
 * be changed here as well: c_PIMap is "50" here and also sits in slot 50 of the player-input name
 * table. Rows need not be in numeric order, and two names may share a value, as c_PINumInput and
 * c_PINone do with "55".
 */
#include "Engine/Io/IoConstants.h"

#include <iterator>
#include <string>

#include "Engine/Io/Console/OldConsole.h"

namespace kesk::orn2::io {

namespace {

// The values are the texts scripts see, as the console writes the numbers: integers in decimal, floats with six
// significant digits and no trailing zeros.
const IoConstant c_constants[] = {
    {"c_Debug", "0"},
    {"c_Release", "1"},
    {"c_Xbox", "0"},
    {"c_Win32", "1"},

    {"c_DTDebug", "0"},
    {"c_DTInfo", "1"},
    {"c_DTWarning", "2"},
    {"c_DTAssert", "3"},
    {"c_DTError", "4"},

    {"c_CMMinFallTime", "0.001"},
    {"c_CMNonRepetive", "10000"},
    {"c_CMPushAndHold", "0"},

    {"c_noAccess", "0"},
    {"c_endUserAccess", "1"},
    {"c_fullAccess", "2"},
    {"c_totalAccess", "7"},

    {"c_GIMenu", "0"},
    {"c_GIToggleConsole", "1"},
    {"c_GIEscape", "2"},
    {"c_GIUp", "3"},
    {"c_GIDown", "4"},
    {"c_GILeft", "5"},
    {"c_GIRight", "6"},
    {"c_GIDelete", "37"},
    {"c_GIBack", "38"},
    {"c_GIScript1", "7"},
    {"c_GIScript2", "8"},
    {"c_GIScript3", "9"},
    {"c_GIScript4", "10"},
    {"c_GIScript5", "11"},
    {"c_GIScript6", "39"},
    {"c_GIScript7", "40"},
    {"c_GIScript8", "41"},
    {"c_GIScript9", "42"},
    {"c_GIScript10", "43"},
    {"c_GIScript11", "44"},
    {"c_GIScript12", "45"},
    {"c_GIPageUp", "12"},
    {"c_GIPageDown", "13"},
    {"c_GIRightShift", "14"},
    {"c_GILeftShift", "15"},
    {"c_GILeftCtrl", "16"},
    {"c_GIRightCtrl", "17"},
    {"c_GILeftAlt", "18"},
    {"c_GIRightAlt", "19"},
    {"c_GIOk", "20"},
    {"c_GITab", "34"},
    {"c_GIEnter", "36"},
    {"c_GICancel", "21"},
    {"c_GIQuit", "33"},
    {"c_GIMouseLookX", "26"},
    {"c_GIMouseLookY", "27"},
    {"c_GIMouseWheelDown", "32"},
    {"c_GIMouseWheelUp", "31"},
    {"c_GIInGameMenu", "28"},
    {"c_GISayAll", "29"},
    {"c_GISayTeam", "30"},
    {"c_GIToolTip", "24"},
    {"c_GIScreenShot", "22"},
    {"c_GITogglePause", "25"},
    {"c_GIShowScoreBoard", "35"},
    {"c_GIShowMapVote", "46"},
    {"c_GINone", "47"},

    {"c_NIGhostAlways", "-1"},

    {"c_PIShowScoreBoard", "49"},
    {"c_PIShowMapVote", "52"},
    {"c_PIVoteYes", "53"},
    {"c_PIVoteNo", "54"},
    {"c_PILie", "28"},
    {"c_PICrouch", "29"},
    {"c_PIYaw", "0"},
    {"c_PIPitch", "1"},
    {"c_PIRoll", "2"},
    {"c_PIThrottle", "3"},
    {"c_PIMouseLookX", "4"},
    {"c_PIMouseLookY", "5"},
    {"c_PICameraX", "6"},
    {"c_PICameraY", "7"},
    {"c_PINumInput", "55"},
    {"c_PIFire", "8"},
    {"c_PIAltFire", "23"},
    {"c_PIReload", "24"},
    {"c_PIAction", "9"},
    {"c_PIUse", "10"},
    {"c_PIMouseLook", "11"},
    {"c_PIDrop", "25"},
    {"c_PIMap", "50"},
    {"c_PIZoomMap", "51"},
    {"c_PINextItem", "46"},
    {"c_PIPrevItem", "47"},
    {"c_PICommunication", "48"},
    {"c_PIWalk", "12"},
    {"c_PIRun", "13"},
    {"c_PIToggleCameraMode", "26"},
    {"c_PICameraMode1", "30"},
    {"c_PICameraMode2", "31"},
    {"c_PICameraMode3", "32"},
    {"c_PICameraMode4", "33"},
    {"c_PIToggleCamera", "27"},
    {"c_PINone", "55"},
    {"c_PIMenuSelect1", "14"},
    {"c_PIMenuSelect2", "15"},
    {"c_PIMenuSelect3", "16"},
    {"c_PIMenuSelect4", "17"},
    {"c_PIMenuSelect5", "18"},
    {"c_PIMenuSelect6", "19"},
    {"c_PIMenuSelect7", "20"},
    {"c_PIMenuSelect8", "21"},
    {"c_PIMenuSelect9", "22"},
    {"c_PIRadio1", "34"},
    {"c_PIRadio2", "35"},
    {"c_PIRadio3", "36"},
    {"c_PIRadio4", "37"},
    {"c_PIRadio5", "38"},
    {"c_PIRadio6", "39"},
    {"c_PIRadio7", "40"},
    {"c_PIRadio8", "41"},
    {"c_PIScreenShot", "42"},
    {"c_PIToolTip", "43"},
    {"c_PISayAll", "44"},
    {"c_PISayTeam", "45"},
};

}  // namespace

const IoConstant* ioConsoleConstants(size_t& count) {
    // Taken from the array's own size, so a new row is counted without further changes. The table
    // has no end marker, which makes this count the caller's only way to know where to stop.
    count = std::size(c_constants);
    // The array is static, so the pointer stays valid for the whole run and the caller must not
    // free it.
    return c_constants;
}

void defineIoConsoleConstants() {
    // Because a name that is already held keeps its value, a constant defined before this call
    // wins over the table: an earlier c_Debug of "1" would not become "0". For the same reason a
    // second call changes no value.
    for (const IoConstant& constant : c_constants) addConsoleConstant(constant.name, constant.value);
}

}  // namespace kesk::orn2::io
