#include "Engine/Geom/BaseModule.h"

#include "Engine/Geom/GeometryTemplateManager.h"

namespace kesk::orn2::geom {

void BaseModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back(
        {CID_GeometryTemplateManager, c_geometryTemplateManagerClassName, createObject<GeometryTemplateManager>});
}

}  // namespace kesk::orn2::geom
