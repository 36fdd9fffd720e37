#pragma once
// The AI script's lines that make a soldier bot a medic on the AI sample level, for the tests that host it.
namespace vdtest {

// The sample mod's MedPack known to the bots as a healing item that reaches 3 and heals infantry at 5, drawn with
// the second item key.
inline constexpr const char* c_medPackForBots =
    "weaponTemplate.create MedPack\nweaponTemplate.healing 1\nweaponTemplate.setStrength CSTInfantry 5\n"
    "weaponTemplate.minRange 0\nweaponTemplate.maxRange 3\nweaponTemplate.weaponActivate PIMenuSelect2\n"
    "weaponTemplate.weaponFire PIFire\nweaponTemplate.soundSphereRadius 0\n";

// The medic behaviour for the soldiers, once a seventh behaviour named MedicAssist has its modifier.
inline constexpr const char* c_medicBehaviourForSoldiers =
    "aiSettings.setVehicleBehaviour Soldier MedicAssist BBMedicAssist BBPMedicAssist 0 0 One Basic\n";

}  // namespace vdtest
