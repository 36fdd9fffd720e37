#pragma once
#include <cstdint>
#include <string>

#include "Engine/Geom/IGeometry.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/Lod/ILodObject.h"
#include "Engine/World/ObjectFlagPredicator.h"

namespace kesk::orn2::world {

// The geometry, collision mesh or portal mesh of an object, or of the first level of a level-of-detail part
// below it (never below a vehicle part). The owner receives the object only when the answer is its own.
geom::IGeometry* getGeometry(IObject* object, IObject** owner);
IBase* getCollisionMesh(IObject* object, IObject** owner);
IBase* getPortalMesh(IObject* object, IObject** owner);

geom::IGeometry* getLodGeometry(IObject* object, uint32_t lodTemplateClass, uint32_t selectorType,
                                uint32_t stopTemplateClass);
IBase* getLodCollisionMesh(IObject* object, uint32_t lodTemplateClass, uint32_t selectorType,
                           uint32_t stopTemplateClass);
IBase* getLodPortalMesh(IObject* object, uint32_t lodTemplateClass, uint32_t selectorType,
                        uint32_t stopTemplateClass);
ILodObject* findLodChild(IObject* object, uint32_t lodTemplateClass, uint32_t selectorType,
                         uint32_t stopTemplateClass);
// Depth first from start along its sibling chain: the first level-of-detail object with that template class and
// selector type. A part of the stop class ends the search of its chain; a part without a template is no match.
IObject* searchLodObject(IObject* start, uint32_t lodTemplateClass, uint32_t selectorType,
                         uint32_t stopTemplateClass);

// Gives the object a new geometry of the named geometry template; false when there is none to make.
bool setGeometryFromTemplate(IObject* object, const std::string& geometryTemplateName);

}  // namespace kesk::orn2::world
