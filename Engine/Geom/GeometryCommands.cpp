/*
 * Binds console names to getters, setters and methods of templates, geometries and the mesh
 * renderer, using static objects that are handed one shared list. Where a command acts on an
 * object, its binding carries a finder function that looks the target up: the template manager's
 * active template, the active object's geometry or a renderer global. A null from the finder means
 * the command has no target at that moment. Settings that are plain global variables are bound by
 * address and need no finder. The order of the definitions matters, since each command belongs to
 * the category defined last before it.
 */
#include "Engine/Geom/GeometryCommands.h"

#include <string>

#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Geom/GeometryTemplateCommands.h"
#include "Engine/Geom/IAnimatedMesh.h"
#include "Engine/Geom/IGeometryTemplateManager.h"
#include "Engine/Geom/IScaleable.h"
#include "Engine/Geom/ISimpleGeom.h"
#include "Engine/Geom/IStandardMesh.h"
#include "Engine/Geom/IStandardMeshRenderer.h"
#include "Engine/Geom/IStandardMeshTemplate.h"
#include "Engine/Geom/ITreeMesh.h"
#include "Engine/Geom/Mesh/MeshBlock.h"
#include "Engine/Geom/UnsignedVectors.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"

namespace kesk::orn2::geom {

// The ParticleSystem field below takes this variable's address as a template argument, so it has
// to keep static storage and cannot become a local or a member reached through a pointer.
float cullFactorScale = 1.0f;
int32_t drawCollisionLods = -1;
bool forceSwSkinning = false;

// A function-local static is built by its first caller, whichever source file's static objects are
// set up first; a list at namespace scope might not exist yet when a binding elsewhere needs it.
// It is complete before the bindings in this file are constructed, so it is also destroyed after
// them.
ConsoleObjectList& geometryBaseConsoleObjects() {
    static ConsoleObjectList list;
    return list;
}

namespace geometrycommands {
namespace {

// The options a tree renderer would offer. No class implements it and nothing sets the holder, so its commands
// are registered and never found.
class ITreeRenderer {
public:
    virtual void setEnable(bool on) = 0;
    virtual bool getEnable() = 0;
    virtual void setSpritesEnable(bool on) = 0;
    virtual bool getSpritesEnable() = 0;
    virtual void setSwayEnable(bool on) = 0;
    virtual bool getSwayEnable() = 0;
    virtual void setBillboardDistanceScale(float scale) = 0;
    virtual float getBillboardDistanceScale() = 0;
    virtual void setBillboardFadeScale(float scale) = 0;
    virtual float getBillboardFadeScale() = 0;
    virtual void setBillboardPath(const std::string& path) = 0;
    virtual const std::string& getBillboardPath() = 0;
    virtual void setBillboardLightScale(const Vec3& scale) = 0;
    virtual const Vec3& getBillboardLightScale() = 0;
    virtual void setUseNewBillboardFadeFunc(bool on) = 0;
    virtual bool getUseNewBillboardFadeFunc() = 0;
    virtual void setMipmapBias(float bias) = 0;
    virtual float getMipmapBias() = 0;
    virtual void setTextureLodBias(float bias) = 0;
    virtual float getTextureLodBias() = 0;

protected:
    // Protected and not virtual, so a renderer cannot be deleted through this interface; the
    // holder below only points at one and does not own it.
    ~ITreeRenderer() = default;
};

ITreeRenderer* treeRenderer = nullptr;
ITreeRenderer* getTreeRenderer() { return treeRenderer; }

// The active template while it answers the interface; its commands are found only then.
template <typename I, uint32_t Iid>
I* activeTemplateAs() {
    // The manager may not exist yet, and it may have no active template, for instance after a
    // failed createTemplate, which clears it.
    IGeometryTemplate* active = geometryTemplateManager ? geometryTemplateManager->getActiveTemplate() : nullptr;
    return queryAs<I>(active, Iid);
}

template <typename I, uint32_t Iid>
I* activeGeometryAs() {
    return static_cast<I*>(activeObjectGeometryAs(Iid));
}

// Reads the global when called, so the bindings follow a renderer that is set or replaced after
// static initialization.
IStandardMeshRenderer* getRenderer() { return standardMeshRenderer; }

// "GeometryTemplate.setLodRange" acts on the active template like the other template commands but is found
// whatever is active: its target is this object, which always exists, and only a mesh template takes the three
// distances.
struct LodRange {
    // Takes three pairs of level and distance, in whatever order the levels come: the arguments 1
    // 20 2 40 3 80 become setLodDistance(1, 20), setLodDistance(2, 40) and setLodDistance(3, 80).
    // The cast to unsigned turns a level of -1 into 4294967295, which is what the template then
    // receives.
    void set(int32_t lod1, float distance1, int32_t lod2, float distance2, int32_t lod3, float distance3) {
        // Looked up once, so all three distances go to the same template.
        IStandardMeshTemplate* t = activeTemplateAs<IStandardMeshTemplate, IID_IStandardMeshTemplate>();
        if (!t) return;
        t->setLodDistance(static_cast<uint32_t>(lod1), distance1);
        t->setLodDistance(static_cast<uint32_t>(lod2), distance2);
        t->setLodDistance(static_cast<uint32_t>(lod3), distance3);
    }
};
// Has no data members, so one shared instance is enough; it only gives the bound method an object
// to be called on.
LodRange lodRange;
LodRange* getLodRange() { return &lodRange; }

using R = ITreeRenderer;
using Tree = ITreeMeshTemplate;
using Simple = ISimpleGeomTemplate;
using Mesh = IStandardMeshTemplate;
// These are references to functions, not to templates: &treeTemplate is the address of the
// activeTemplateAs instance for ITreeMeshTemplate. The lookup runs anew on each call, and nothing
// about the active template is cached.
constexpr auto& treeTemplate = activeTemplateAs<Tree, IID_ITreeMeshTemplate>;
constexpr auto& simpleTemplate = activeTemplateAs<Simple, IID_ISimpleGeomTemplate>;
constexpr auto& meshTemplate = activeTemplateAs<Mesh, IID_IStandardMeshTemplate>;
constexpr auto& animatedTemplate = activeTemplateAs<IAnimatedMeshTemplate, IID_IAnimatedMeshTemplate>;
constexpr auto& scaleableTemplate = activeTemplateAs<IScaleable, IID_IScaleable>;
// The geometry finders start from the active object and not from the active template, so the two
// groups can point at unrelated things at the same time.
constexpr auto& treeGeometry = activeGeometryAs<ITreeMesh, IID_ITreeMesh>;
constexpr auto& simpleGeometry = activeGeometryAs<ISimpleGeom, IID_ISimpleGeom>;
constexpr auto& meshGeometry = activeGeometryAs<IStandardMesh, IID_IStandardMesh>;
constexpr auto& scaleableGeometry = activeGeometryAs<IScaleable, IID_IScaleable>;

// Must stay above the bindings: objects in one source file are initialized in the order of their
// definitions, and each binding's constructor is handed this reference.
ConsoleObjectList& list = geometryBaseConsoleObjects();

// A category is given no list and its commands do not name it, so order alone links them: "enable"
// below becomes "treeRenderer.enable" because this is the last category before it. Moving a
// command past a category line changes its full name and the access level it falls under.
ConsoleCategory s_treeRendererCategory("treeRenderer", c_fullAccess);
ConsoleProperty<&R::getEnable, &R::setEnable> s_treeEnable(list, "enable", &getTreeRenderer);
ConsoleProperty<&R::getSpritesEnable, &R::setSpritesEnable> s_treeSprites(list, "spritesEnable", &getTreeRenderer);
ConsoleProperty<&R::getSwayEnable, &R::setSwayEnable> s_treeSway(list, "swayEnable", &getTreeRenderer);
ConsoleProperty<&R::getBillboardDistanceScale, &R::setBillboardDistanceScale> s_treeDistanceScale(
    list, "billboardDistanceScale", &getTreeRenderer);
ConsoleProperty<&R::getBillboardFadeScale, &R::setBillboardFadeScale> s_treeFadeScale(list, "billboardFadeScale",
                                                                                       &getTreeRenderer);
ConsoleProperty<&R::getBillboardPath, &R::setBillboardPath> s_treePath(list, "billboardPath", &getTreeRenderer);
ConsoleProperty<&R::getBillboardLightScale, &R::setBillboardLightScale> s_treeLightScale(
    list, "billboardLightScale", &getTreeRenderer);
ConsoleProperty<&R::getUseNewBillboardFadeFunc, &R::setUseNewBillboardFadeFunc> s_treeFadeFunc(
    list, "useNewBillboardFadeFunc", &getTreeRenderer);
ConsoleProperty<&R::getMipmapBias, &R::setMipmapBias> s_treeMipmapBias(list, "mipmapBias", &getTreeRenderer);
ConsoleProperty<&R::getTextureLodBias, &R::setTextureLodBias> s_treeTextureLodBias(list, "textureLodBias",
                                                                                    &getTreeRenderer);

// The geometry core's commands open the same category in their own source file. The order in which
// source files initialize is not fixed by the language, so each has to name the category itself
// before its first command.
ConsoleCategory s_templateCategory("GeometryTemplate", c_fullAccess);
// Bound as a method, with no getter beside it, so this command sets the skin but does not read it
// back.
ConsoleMethod<&IAnimatedMeshTemplate::setSkin> s_setSkin(list, "setSkin", &animatedTemplate);
ConsoleProperty<&Tree::getFile, &Tree::setFile> s_treeFile(list, "file", &treeTemplate);
ConsoleProperty<&Tree::getAlphaTestDistance, &Tree::setAlphaTestDistance> s_alphaTestDistance(
    list, "alphaTestDistance", &treeTemplate);
ConsoleProperty<&Tree::getBillboard, &Tree::setBillboard> s_billboard(list, "billboard", &treeTemplate);
ConsoleProperty<&Tree::getBillboardResolution, &Tree::setBillboardResolution> s_billboardResolution(
    list, "billboardResolution", &treeTemplate);
ConsoleProperty<&Tree::getBillboardDistance, &Tree::setBillboardDistance> s_billboardDistance(
    list, "billboardDistance", &treeTemplate);
ConsoleProperty<&Tree::getColor, &Tree::setColor> s_treeColor(list, "color", &treeTemplate);
ConsoleProperty<&Tree::getLightColor, &Tree::setLightColor> s_lightColor(list, "lightColor", &treeTemplate);
ConsoleProperty<&Tree::getShadowColor, &Tree::setShadowColor> s_shadowColor(list, "shadowColor", &treeTemplate);
ConsoleProperty<&Tree::getSpecularColor, &Tree::setSpecularColor> s_specularColor(list, "specularColor",
                                                                                  &treeTemplate);
ConsoleProperty<&Tree::getSpecularPower, &Tree::setSpecularPower> s_specularPower(list, "specularPower",
                                                                                  &treeTemplate);
ConsoleProperty<&Tree::getGradiantFactor, &Tree::setGradiantFactor> s_gradiantFactor(list, "gradiantFactor",
                                                                                     &treeTemplate);
ConsoleMethod<&Tree::reload> s_treeReload(list, "reload", &treeTemplate);
ConsoleProperty<&Tree::getSwayDirection, &Tree::setSwayDirection> s_swayDirection(list, "swayDirection",
                                                                                  &treeTemplate);
ConsoleProperty<&Tree::getMergeable, &Tree::setMergeable> s_mergeable(list, "mergeable", &treeTemplate);
ConsoleProperty<&Tree::getShadowAmbient, &Tree::setShadowAmbient> s_treeShadowAmbient(list, "shadowAmbient",
                                                                                      &treeTemplate);
ConsoleProperty<&Tree::getSwayWindFactor, &Tree::setSwayWindFactor> s_swayWindFactor(list, "swayWindFactor",
                                                                                      &treeTemplate);
ConsoleProperty<&Tree::getSwayRangeDegrees, &Tree::setSwayRangeDegrees> s_swayRangeDegrees(
    list, "swayRangeDegrees", &treeTemplate);
ConsoleProperty<&Tree::getSwayPeriodSeconds, &Tree::setSwayPeriodSeconds> s_swayPeriodSeconds(
    list, "swayPeriodSeconds", &treeTemplate);
ConsoleProperty<&Tree::getSwayForceRangeDegrees, &Tree::setSwayForceRangeDegrees> s_swayForceRangeDegrees(
    list, "swayForceRangeDegrees", &treeTemplate);
ConsoleProperty<&Tree::getSwayForcePeriodSeconds, &Tree::setSwayForcePeriodSeconds> s_swayForcePeriodSeconds(
    list, "swayForcePeriodSeconds", &treeTemplate);
ConsoleProperty<&Tree::getSwayForceLengthSeconds, &Tree::setSwayForceLengthSeconds> s_swayForceLengthSeconds(
    list, "swayForceLengthSeconds", &treeTemplate);
// Belongs to the active tree template, apart from "treeRenderer.swayEnable" above, whose target is
// the renderer.
ConsoleProperty<&Tree::getSwayEnable, &Tree::setSwayEnable> s_swayEnable(list, "swayEnable", &treeTemplate);
ConsoleProperty<&Simple::getType, &Simple::setType> s_simpleType(list, "type", &simpleTemplate);
// The second "color" in this category. With a simple geometry template active that does not answer
// ITreeMeshTemplate, the tree binding's finder returns null and the name is left to this one.
ConsoleProperty<&Simple::getColor, &Simple::setColor> s_simpleColor(list, "color", &simpleTemplate);
ConsoleProperty<&Simple::getTesselation, &Simple::setTesselation> s_simpleTesselation(list, "tesselation",
                                                                                      &simpleTemplate);
ConsoleMethod<&Simple::reloadShader> s_reloadShader(list, "reloadShader", &simpleTemplate);
ConsoleProperty<&Mesh::getFile, &Mesh::setFile> s_meshFile(list, "file", &meshTemplate);
// Bound without a setter, so a script can read the value but not assign it.
ConsoleReadOnlyProperty<&Mesh::getLods> s_lods(list, "lods", &meshTemplate);
ConsoleMethod<&LodRange::set> s_setLodRange(list, "setLodRange", &getLodRange);
// Setting and getting are two methods, since a plain property has no place for the level that says
// which distance is meant. Unlike "setLodRange", both need an active mesh template to be found.
ConsoleMethod<&Mesh::setLodDistance> s_setLodDistance(list, "setLodDistance", &meshTemplate);
ConsoleMethod<&Mesh::getLodDistance> s_getLodDistance(list, "getLodDistance", &meshTemplate);
ConsoleMethod<&Mesh::reload> s_meshReload(list, "reload", &meshTemplate);
ConsoleProperty<&Mesh::getTextureFadeMaxDist, &Mesh::setTextureFadeMaxDist> s_textureFadeMaxDist(
    list, "textureFadeMaxDist", &meshTemplate);
ConsoleProperty<&Mesh::getAlphaLodDistance, &Mesh::setAlphaLodDistance> s_alphaLodDistance(
    list, "alphaLodDistance", &meshTemplate);
ConsoleProperty<&Mesh::getAlphaTestValue, &Mesh::setAlphaTestValue> s_alphaTestValue(list, "alphaTestValue",
                                                                                     &meshTemplate);
ConsoleProperty<&Mesh::getTriangleSortLodDistance, &Mesh::setTriangleSortLodDistance> s_triangleSortLodDistance(
    list, "triangleSortLodDistance", &meshTemplate);
ConsoleProperty<&Mesh::getHasDynamicShadow, &Mesh::setHasDynamicShadow> s_hasDynamicShadow(
    list, "hasDynamicShadow", &meshTemplate);
ConsoleProperty<&Mesh::getShadowAmbient, &Mesh::setShadowAmbient> s_meshShadowAmbient(list, "shadowAmbient",
                                                                                       &meshTemplate);
ConsoleProperty<&Mesh::getCullFactor, &Mesh::setCullFactor> s_cullFactor(list, "cullFactor", &meshTemplate);
// The finder asks only for IScaleable, so the command is not tied to meshes: a template of another
// kind gets it too by answering that interface.
ConsoleProperty<&IScaleable::getScale, &IScaleable::setScale> s_templateScale(list, "scale", &scaleableTemplate);

ConsoleCategory s_objectCategory("Object", c_fullAccess);
// The "geometry." prefix is part of the command's own name. These commands change the geometry of
// the active object, while the ones above change a template.
ConsoleProperty<&ITreeMesh::getColor, &ITreeMesh::setColor> s_treeMeshColor(list, "geometry.color", &treeGeometry);
ConsoleMethod<&ITreeMesh::applySwayForce> s_applySwayForce(list, "geometry.applySwayForce", &treeGeometry);
ConsoleMethod<&ITreeMesh::applySway> s_applySway(list, "geometry.applySway", &treeGeometry);
ConsoleMethod<&IStandardMesh::reload> s_meshGeometryReload(list, "geometry.reload", &meshGeometry);
ConsoleProperty<&ISimpleGeom::getType, &ISimpleGeom::setType> s_simpleGeomType(list, "geometry.type",
                                                                               &simpleGeometry);
ConsoleProperty<&ISimpleGeom::getColor, &ISimpleGeom::setColor> s_simpleGeomColor(list, "geometry.color",
                                                                                  &simpleGeometry);
ConsoleProperty<&ISimpleGeom::getTesselation, &ISimpleGeom::setTesselation> s_simpleGeomTesselation(
    list, "geometry.tesselation", &simpleGeometry);
ConsoleProperty<&IScaleable::getScale, &IScaleable::setScale> s_geometryScale(list, "geometry.scale",
                                                                              &scaleableGeometry);

ConsoleCategory s_particleCategory("ParticleSystem", c_fullAccess);
// A field has no finder, so it can be reached whatever template or object is active. It is one
// value for the whole program, apart from the "cullFactor" reached through each mesh template's
// own accessors.
ConsoleField<&cullFactorScale> s_cullFactorScale(list, "cullFactorScale");

ConsoleCategory s_standardMeshCategory("StandardMesh", c_fullAccess);
// The three renderer commands have no target while standardMeshRenderer is null;
// "drawCollisionLods" below does not depend on it, being a plain variable.
ConsoleMethod<&IStandardMeshRenderer::loadLightmapPalette> s_loadLightmapPalette(list, "loadLightmapPalette",
                                                                                 &getRenderer);
ConsoleMethod<&IStandardMeshRenderer::reloadLightmaps> s_reloadLightmaps(list, "reloadLightmaps", &getRenderer);
ConsoleProperty<&IStandardMeshRenderer::getEnable, &IStandardMeshRenderer::setEnable> s_enable(list, "enable",
                                                                                              &getRenderer);
ConsoleField<&drawCollisionLods> s_drawCollisionLods(list, "drawCollisionLods");

// The only category here opened with c_endUserAccess; the others use c_fullAccess. A command added
// below this line falls under that access level too.
ConsoleCategory s_rendererCategory("Renderer", c_endUserAccess);
ConsoleField<&simplifyMeshes> s_simplifyMeshes(list, "simplifyMeshes");
ConsoleField<&forceSwSkinning> s_forceSwSkinning(list, "forceSwSkinning");

}  // namespace
}  // namespace geometrycommands

}  // namespace kesk::orn2::geom
