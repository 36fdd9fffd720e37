/*
 * Ties console names to the getters and setters of the active terrain template and of the
 * installed terrain. Static binding objects do the work during static initialisation: they are
 * handed the list that patchTerrainConsoleObjects answers, which can then be registered as a
 * whole. A binding holds a function that finds its target, not the target itself, so a command
 * acts on the template or terrain that is current when it runs. Declaration order matters, because
 * bindings do not name their category.
 */
#include "Engine/Geom/Terrain/PatchTerrainCommands.h"

#include <string>

#include "Engine/Geom/IGeometryTemplateManager.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Geom/Terrain/PatchTerrainTemplate.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"

namespace kesk::orn2::geom {

// The list is a function-local static, so it is built by the first call. That makes it usable from
// static initialisers, whose order across source files is not fixed.
ConsoleObjectList& patchTerrainConsoleObjects() {
    static ConsoleObjectList list;
    return list;
}

namespace patchterraincommands {
namespace {

// Asked afresh at every call: scripts switch the active template between commands.
ITerrainTemplate* getPatchTerrainTemplate() {
    // Before the manager exists there is no active template, and a null pointer goes into the
    // query instead of a call through a null manager.
    IGeometryTemplate* active = geometryTemplateManager ? geometryTemplateManager->getActiveTemplate() : nullptr;
    return queryAs<ITerrainTemplate>(active, IID_ITerrainTemplate);
}

// getName is bound as a member of IGeometryTemplate, so its getter has to answer that type. The
// implicit upcast keeps a null template null.
IGeometryTemplate* getPatchTerrainTemplateAsGeometry() { return getPatchTerrainTemplate(); }

// lodDistance and cullBackFaces live on the concrete class only.
PatchTerrainTemplate* getPatchTerrainTemplateExact() {
    ITerrainTemplate* t = getPatchTerrainTemplate();
    // static_cast checks nothing at run time, so the class id has to prove the concrete type
    // first. A terrain template of another class gives null here, although getPatchTerrainTemplate
    // still finds it.
    return t && t->getClassId() == CID_PatchTerrainTemplate ? static_cast<PatchTerrainTemplate*>(t) : nullptr;
}

// Reads the global at the time of the call, so the "Terrain" bindings follow setTerrain. It
// answers null until the first setTerrain.
ITerrain* getTerrain() { return terrain; }

using T = ITerrainTemplate;
using P = PatchTerrainTemplate;
// Must stay above the bindings: statics in one source file are initialised from top to bottom, and
// the ones below use this reference in their constructors.
ConsoleObjectList& list = patchTerrainConsoleObjects();

// The bindings from here to the next ConsoleCategory belong to "GeometryTemplate". They get a
// list, a name and a getter but no category, so moving one past s_terrainCategory would change its
// console name.
ConsoleCategory s_templateCategory("GeometryTemplate", c_fullAccess);
ConsoleReadOnlyProperty<&IGeometryTemplate::getName> s_name(list, "name", &getPatchTerrainTemplateAsGeometry);
ConsoleProperty<&T::getFile, &T::setFile> s_file(list, "file", &getPatchTerrainTemplate);
ConsoleProperty<&T::getMaterialMap, &T::setMaterialMap> s_materialMap(list, "materialMap", &getPatchTerrainTemplate);
ConsoleProperty<&T::getMaterialSize, &T::setMaterialSize> s_materialSize(list, "materialSize",
                                                                         &getPatchTerrainTemplate);
ConsoleProperty<&T::getTexBaseName, &T::setTexBaseName> s_texBaseName(list, "texBaseName", &getPatchTerrainTemplate);
ConsoleProperty<&T::getDetailTexName, &T::setDetailTexName> s_detailTexName(list, "detailTexName",
                                                                            &getPatchTerrainTemplate);
ConsoleProperty<&T::getDetailTexScale, &T::setDetailTexScale> s_detailTexScale(list, "detailTexScale",
                                                                               &getPatchTerrainTemplate);
ConsoleProperty<&T::getTexOffsetX, &T::setTexOffsetX> s_texOffsetX(list, "texOffsetX", &getPatchTerrainTemplate);
ConsoleProperty<&T::getTexOffsetY, &T::setTexOffsetY> s_texOffsetY(list, "texOffsetY", &getPatchTerrainTemplate);
ConsoleProperty<&T::getTargetTriCount, &T::setTargetTriCount> s_targetTriCount(list, "targetTriCount",
                                                                               &getPatchTerrainTemplate);
ConsoleProperty<&T::getWorldSize, &T::setWorldSize> s_worldSize(list, "worldSize", &getPatchTerrainTemplate);
ConsoleProperty<&T::getYScale, &T::setYScale> s_yScale(list, "yScale", &getPatchTerrainTemplate);
ConsoleProperty<&T::getWaterLevel, &T::setWaterLevel> s_waterLevel(list, "waterLevel", &getPatchTerrainTemplate);
ConsoleProperty<&T::getWaveHeight, &T::setWaveHeight> s_waveHeight(list, "waveHeight", &getPatchTerrainTemplate);
ConsoleProperty<&T::getWaterTexName, &T::setWaterTexName> s_waterTexName(list, "waterTexName",
                                                                         &getPatchTerrainTemplate);
// A Vec3 travels through the console as text; its conversion comes from ConsoleVectors.h, which is
// why that header is included.
ConsoleProperty<&T::getWaterTexScale, &T::setWaterTexScale> s_waterTexScale(list, "waterTexScale",
                                                                            &getPatchTerrainTemplate);
ConsoleProperty<&T::getSeaFloorLevel, &T::setSeaFloorLevel> s_seaFloorLevel(list, "seaFloorLevel",
                                                                            &getPatchTerrainTemplate);
ConsoleProperty<&T::getShadowPrecision, &T::setShadowPrecision> s_shadowPrecision(list, "shadowPrecision",
                                                                                  &getPatchTerrainTemplate);
// Goes through the exact getter because ITerrainTemplate has no such member. The setter raises
// small values, so setting 100 reads back as 335.
ConsoleProperty<&P::getLodDistance, &P::setLodDistance> s_lodDistance(list, "lodDistance",
                                                                      &getPatchTerrainTemplateExact);
ConsoleProperty<&P::getCullBackFaces, &P::setCullBackFaces> s_cullBackFaces(list, "cullBackFaces",
                                                                            &getPatchTerrainTemplateExact);
ConsoleMethod<&T::mergeLightmaps> s_mergeLightmaps(list, "mergeLightmaps", &getPatchTerrainTemplate);

// From here on the target is the installed terrain, not a template, so switching the active
// template does not affect these settings.
ConsoleCategory s_terrainCategory("Terrain", c_fullAccess);
ConsoleProperty<&ITerrain::getDebugRLEenabled, &ITerrain::setDebugRLEenabled> s_debugRLEenabled(
    list, "debugRLEenabled", &getTerrain);
ConsoleProperty<&ITerrain::getShadowAmbient, &ITerrain::setShadowAmbient> s_shadowAmbient(list, "shadowAmbient",
                                                                                           &getTerrain);
ConsoleProperty<&ITerrain::getShadowBorderFadeTime, &ITerrain::setShadowBorderFadeTime> s_shadowBorderFadeTime(
    list, "shadowBorderFadeTime", &getTerrain);
ConsoleProperty<&ITerrain::getShadowSamplingCullY, &ITerrain::setShadowSamplingCullY> s_shadowSamplingCullY(
    list, "shadowSamplingCullY", &getTerrain);
ConsoleProperty<&ITerrain::getShadowStaticObjectsCullBox, &ITerrain::setShadowStaticObjectsCullBox>
    s_shadowStaticObjectsCullBox(list, "shadowStaticObjectsCullBox", &getTerrain);
ConsoleProperty<&ITerrain::getTextureLodFactor, &ITerrain::setTextureLodFactor> s_textureLodFactor(
    list, "textureLodFactor", &getTerrain);

}  // namespace
}  // namespace patchterraincommands

}  // namespace kesk::orn2::geom
