// The "Object" and "ObjectTemplate" commands of the world module: the object manager's active object and the
// template manager's active template, as scripts name, place, turn and flag them.

#include <string>

#include "Engine/Core/Mat4.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/Module.h"
#include "Engine/World/WorldConsoleValues.h"

namespace kesk::orn2::world {

// Built on the first call, so the bindings below can add to it during static initialisation.
ConsoleObjectList& objectConsoleObjects() {
    static ConsoleObjectList commands;
    return commands;
}

namespace objectcommands {
namespace {

// "Object.initGrid" is active while the object manager exists.
class GridTarget {
public:
    // A grid that is not square stays fatal here: only full-access scripts reach this command.
    void initGrid(const Vec2& min, const Vec2& max, int levels, const Vec3& heights) {
        // Needs no null check, because get hands out a target only while the manager exists.
        objectManager->initGrid(min, max, levels, heights);
    }

    // The target carries no state; its address merely tells the console that the command has
    // something to act on.
    static GridTarget* get() {
        static GridTarget target;
        return objectManager ? &target : nullptr;
    }
};

IObject* getActiveObject() { return objectManager ? objectManager->getActiveObject() : nullptr; }

void setActiveObject(IObject* object) {
    if (objectManager) objectManager->setActiveObject(object);
}

// Made, initialised and made active; an unknown template leaves no active object.
IObject* createObject(IObjectTemplate* objectTemplate) {
    // A null template skips both creation and init, and the function then returns null.
    IObject* object = objectTemplate ? objectTemplate->createObject() : nullptr;
    if (object) object->init();
    // Runs for a null object too. Otherwise the script lines after a failed create would go on to
    // change the object that was active before.
    setActiveObject(object);
    return object;
}

// The instance commands of "object" act on the object manager's active object, and only while there is one.
class ActiveObject {
public:
    // The methods of this class use m_object unchecked; get sets it and returns null when there is
    // no object, so they must be reached through get.
    const IObjectTemplate* getTemplate() { return m_object->m_template; }
    const std::string& getName() { return m_object->getName(); }
    void setName(const std::string& name) { m_object->setName(name); }
    const Vec3& getPosition() { return m_object->getPosition(); }
    void setPosition(const Vec3& position) { m_object->setPosition(position); }

    // A part turns relative to its parent, a root in the world.
    Vec3 getRotation() { return getYawPitchRoll(rotationBase()); }
    void setRotation(const Vec3& angles) {
        // Works on a copy of the current placement, so whatever setYawPitchRoll leaves alone is
        // carried over into the new transform.
        Mat4 transform = rotationBase();
        transform.setYawPitchRoll(angles);
        // The branch has to match the frame rotationBase reads from. Writing a part's relative
        // matrix through setTransform would treat its offset from the parent as a place in the
        // world.
        if (m_object->m_parent)
            m_object->setRelativeTransform(transform);
        else
            m_object->setTransform(transform);
    }

    // Through setFlags, so the grid, the update map and the visibility follow.
    template <uint32_t Bit>
    bool hasFlag() {
        return (m_object->m_flags & Bit) != 0;
    }
    template <uint32_t Bit>
    void setFlag(bool on) {
        // setFlags takes the bits to set and then the bits to clear. For a Bit of 0x4, on gives
        // setFlags(0x4, 0) and off gives setFlags(0, 0x4); other flags are in neither mask.
        m_object->setFlags(on ? Bit : 0, on ? 0 : Bit);
    }
    template <uint32_t Bit>
    void setFlagRecursive(bool on) {
        // Uses the same two masks as setFlag, but hands them to the helper that also covers the
        // object's parts.
        setFlagsRecursive(m_object, on ? Bit : 0, on ? 0 : Bit);
    }

    void kill() {
        m_object->kill();
        // Clears the selection so that later commands do not reach the killed object. m_object
        // still holds the old pointer until the next get.
        setActiveObject(nullptr);
    }

    // One static instance serves all the instance commands and is pointed at the current active
    // object on each call. The result should be used at once and not stored, since a later get
    // retargets the same instance.
    static ActiveObject* get() {
        static ActiveObject active;
        active.m_object = getActiveObject();
        return active.m_object ? &active : nullptr;
    }

private:
    // Shared by getRotation and setRotation, so angles that are read and written back refer to the
    // same frame.
    const Mat4& rotationBase() {
        return placementOf(m_object);
    }

    IObject* m_object = nullptr;
};

// Returns null when there is no template manager, so the command can be called before one exists.
IObjectTemplate* createTemplate(const std::string& typeName, const std::string& name) {
    return objectTemplateManager ? objectTemplateManager->createTemplateByTypeName(typeName, name) : nullptr;
}

std::string listTemplateClasses() {
    std::string text;
    if (!objectTemplateManager) return text;
    TemplateClassList classes;
    objectTemplateManager->listTemplateClasses(classes);
    // Keeps the type name and drops the class id. A newline follows each name, the last one
    // included; without a manager the text is empty.
    for (const auto& [classId, typeName] : classes) text += typeName + '\n';
    return text;
}

IObjectTemplate* getActiveTemplate() {
    return objectTemplateManager ? objectTemplateManager->getActiveTemplate() : nullptr;
}

void setActiveTemplate(IObjectTemplate* objectTemplate) {
    if (objectTemplateManager) objectTemplateManager->setActiveTemplate(objectTemplate);
}

// The instance commands of "objectTemplate" act on the active template, and only while there is one.
class ActiveTemplate {
public:
    const std::string& getName() { return m_template->getName(); }

    template <uint32_t Bit>
    bool hasFlag() {
        // Reads through getFlags, whereas ActiveObject reads the object's m_flags member directly.
        return (m_template->getFlags() & Bit) != 0;
    }
    template <uint32_t Bit>
    void setFlag(bool on) {
        // Same order of masks as for objects: bits to set first, bits to clear second.
        m_template->setFlags(on ? Bit : 0, on ? 0 : Bit);
    }

    // Works like ActiveObject::get: a single instance, retargeted on each call, with null when no
    // template is active.
    static ActiveTemplate* get() {
        static ActiveTemplate active;
        active.m_template = getActiveTemplate();
        return active.m_template ? &active : nullptr;
    }

private:
    IObjectTemplate* m_template = nullptr;
};

// These aliases turn a flag bit into a whole command, so a new flag needs just one line below. The
// getter and setter are instantiated with the same bit and cannot drift apart.
template <uint32_t Bit>
using ObjectFlagProperty = ConsoleProperty<&ActiveObject::hasFlag<Bit>, &ActiveObject::setFlag<Bit>>;
template <uint32_t Bit>
using RecursiveFlagMethod = ConsoleMethod<&ActiveObject::setFlagRecursive<Bit>>;
template <uint32_t Bit>
using TemplateFlagProperty = ConsoleProperty<&ActiveTemplate::hasFlag<Bit>, &ActiveTemplate::setFlag<Bit>>;

// Names the type for both the result and the argument, as absolutePosition is read and written. It
// must be defined before that binding, which reads it during static initialisation.
const ConsoleTypes c_pos3{"Pos3", {"Pos3"}};

ConsoleObjectList& list = objectConsoleObjects();

// Opens the "Object" category for the bindings that follow, up to the "ObjectTemplate" one further
// down. Names such as "create", "name" and "active" occur in both, so a line's position decides
// which command it becomes.
ConsoleCategory s_objectCategory("Object", c_fullAccess);
// No setter is bound, so scripts can ask which template an object has but cannot swap it.
ConsoleReadOnlyProperty<&ActiveObject::getTemplate> s_template(list, "template", &ActiveObject::get);
ConsoleProperty<&ActiveObject::getName, &ActiveObject::setName> s_name(list, "name", &ActiveObject::get);
ConsoleProperty<&ActiveObject::getPosition, &ActiveObject::setPosition> s_absolutePosition(list, "absolutePosition",
                                                                                           c_pos3, &ActiveObject::get);
ConsoleProperty<&ActiveObject::getRotation, &ActiveObject::setRotation> s_rotation(list, "rotation",
                                                                                   &ActiveObject::get);
// Has its own target, so the grid can be set up with no active object.
ConsoleMethod<&GridTarget::initGrid> s_initGrid(list, "initGrid", &GridTarget::get);
ObjectFlagProperty<visible> s_isVisible(list, "isVisible", &ActiveObject::get);
ObjectFlagProperty<inTweakMode> s_isInTweakMode(list, "isInTweakMode", &ActiveObject::get);
ObjectFlagProperty<hasUpdate> s_hasUpdate(list, "hasUpdate", &ActiveObject::get);
ObjectFlagProperty<hasCollision> s_hasCollision(list, "hasCollision", &ActiveObject::get);
ObjectFlagProperty<inGrid> s_isInGrid(list, "isInGrid", &ActiveObject::get);
ObjectFlagProperty<hasDynamicShadow> s_hasDynamicShadow(list, "hasDynamicShadow", &ActiveObject::get);
ObjectFlagProperty<saveable> s_isSaveable(list, "isSaveable", &ActiveObject::get);
ObjectFlagProperty<visibleInEditor> s_isVisibleInEditor(list, "isVisibleInEditor", &ActiveObject::get);
// The recursive forms are methods, not properties: they write a flag and offer no way to read it
// back.
RecursiveFlagMethod<visible> s_setIsVisibleRecursive(list, "setIsVisibleRecursive", &ActiveObject::get);
RecursiveFlagMethod<saveable> s_setIsSaveableRecursive(list, "setIsSaveableRecursive", &ActiveObject::get);
// The disabled flag is offered in the recursive form only; there is no single-object property for
// it above.
RecursiveFlagMethod<disabled> s_setIsDisabledRecursive(list, "setIsDisabledRecursive", &ActiveObject::get);
RecursiveFlagMethod<inTweakMode> s_setIsInTweakModeRecursive(list, "setIsInTweakModeRecursive",
                                                             &ActiveObject::get);
// What level and precache scripts need to make, pick and remove objects.
ConsoleMethod<&createObject> s_create(list, "create");
// Bound to free functions without a getter, like "create", because it has to work while no object
// is active.
ConsoleProperty<&getActiveObject, &setActiveObject> s_active(list, "active");
ConsoleMethod<&ActiveObject::kill> s_delete(list, "delete", &ActiveObject::get);

ConsoleCategory s_objectTemplateCategory("ObjectTemplate", c_fullAccess);
ConsoleMethod<&createTemplate> s_createTemplate(list, "create");
ConsoleMethod<&listTemplateClasses> s_listTemplateClasses(list, "listTemplateClasses");
ConsoleReadOnlyProperty<&ActiveTemplate::getName> s_templateName(list, "name", &ActiveTemplate::get);
TemplateFlagProperty<saveInSeparateFile> s_saveInSeparateFile(list, "saveInSeparateFile", &ActiveTemplate::get);
TemplateFlagProperty<createNotInGrid> s_createNotInGrid(list, "createNotInGrid", &ActiveTemplate::get);
TemplateFlagProperty<createInvisible> s_createInvisible(list, "createInvisible", &ActiveTemplate::get);
TemplateFlagProperty<createVisibleInEditor> s_createVisibleInEditor(list, "createVisibleInEditor",
                                                                    &ActiveTemplate::get);
TemplateFlagProperty<isNotSaveable> s_isNotSaveable(list, "isNotSaveable", &ActiveTemplate::get);
TemplateFlagProperty<templateHasBeenUsed> s_templateHasBeenUsed(list, "templateHasBeenUsed", &ActiveTemplate::get);
TemplateFlagProperty<preCacheObject> s_preCacheObject(list, "preCacheObject", &ActiveTemplate::get);
TemplateFlagProperty<removeAtRestart> s_removeAtRestart(list, "removeAtRestart", &ActiveTemplate::get);
// The setter passes the chosen template to the manager, and the other instance commands of this
// category act on it from then on.
ConsoleProperty<&getActiveTemplate, &setActiveTemplate> s_activeTemplate(list, "active");

}  // namespace
}  // namespace objectcommands

}  // namespace kesk::orn2::world
