/*
 * Keeps the ordered list of child entries from which compound objects are built, turns it into
 * live parts and writes it back as script. Creating an object runs the Bundle constructor, which
 * calls addBundleChilds; that creates each part from its own template, so nested bundles recurse
 * along the same path. The methods that take an index look the entry up through one range check,
 * and when it fails they change nothing or answer with a neutral value.
 */
#include "Engine/World/BundleTemplate.h"

#include <cmath>
#include <sstream>

#include "Engine/Core/IStream.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/World/BObject.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/ObjTemplBaseModule.h"

namespace kesk::orn2::world {

namespace {

const char c_separator[] = "rem -------------------------------------\n";

// The bundle templates whose parts are being made, innermost first; a template met again here would be made
// inside itself until the stack ran out.
struct Expansion {
    const IObjectTemplate* bundleTemplate;
    const Expansion* outer;
};
// Points into the stack frames of running addBundleChilds calls, so each call must put the outer
// frame back before it returns.
const Expansion* s_expanding = nullptr;

// Walks outwards from the innermost bundle. If A holds B and B holds A, the chain is B, A when the
// inner A comes up, so it is found.
bool isExpanding(const IObjectTemplate* t) {
    for (const Expansion* e = s_expanding; e; e = e->outer)
        if (e->bundleTemplate == t) return true;
    return false;
}

}  // namespace

IBase* BundleTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new BundleTemplate(), interfaceId);
}

IBase* BundleTemplate::queryInterface(uint32_t iid) {
    if (iid == IID_IBundleTemplate) return interfaceOf<IBundleTemplate>(this);
    return SimpleObjectTemplate::queryInterface(iid);
}

IObjectTemplate* BundleTemplate::queryClass(uint32_t classId) {
    if (classId == CID_BundleTemplate) return this;
    return SimpleObjectTemplate::queryClass(classId);
}

IObject* BundleTemplate::createObject() { return new Bundle(this); }

IObjectTemplate* BundleTemplate::childTemplate(const BundleTemplateChild& entry) {
    if (!objectTemplateManager) return nullptr;
    if (entry.randomGeometries < 1) return objectTemplateManager->getTemplate(entry.name);
    // Counts up before use and wraps at the entry's own limit: from 1 with a limit of 3, the names
    // end in 2, 3, 1, 2. The counter is shared, so one left at 5 by another entry wraps to 1 here.
    if (++randomGeometryCounter > entry.randomGeometries) randomGeometryCounter = 1;
    return objectTemplateManager->getTemplate(entry.name + std::to_string(randomGeometryCounter));
}

void BundleTemplate::addBundleChilds(IObject* bundle) {
    const Expansion frame{this, s_expanding};
    s_expanding = &frame;
    int32_t index = 0;
    for (const std::unique_ptr<BundleTemplateChild>& entry : m_children) {
        // Skipped entries are counted too, so a part's index still matches its entry when an
        // earlier template was missing.
        const int32_t i = index++;
        IObjectTemplate* t = childTemplate(*entry);
        if (!t) {
            VD_LOG_FATAL << getName() << " addBundleChilds() template not found:" << entry->name;
            continue;
        }
        if (isExpanding(t)) {
            VD_LOG_FATAL << getName() << " addBundleChilds() template cycle:" << entry->name;
            continue;
        }
        IObject* part = t->createObject();
        if (!part) continue;
        // Beyond a signed byte an index would wrap onto an early entry and take its placement and input id.
        part->setTemplateChildIndex(static_cast<int8_t>(i <= c_maxIndexedChild ? i : -1));
        // The part is attached and placed first, so init runs on a part that already has both.
        bundle->addChild(part);
        part->setRelativeTransform(entry->matrix);
        part->init();
    }
    s_expanding = frame.outer;
}

Vec3 BundleTemplate::roundToThousandths(const Vec3& v) {
    // For 1.2346 this gives 1234.6, then 1235.1, cut to 1235 and returned as 1.235.
    auto round = [](float c) { return std::trunc(c * 1000.0f + 0.5f) / 1000.0f; };
    return Vec3(round(v.x), round(v.y), round(v.z));
}

// Input id, position and rotation are written only when they are set. Their lines carry no index,
// so addTemplate has to come first: it makes the new entry the active child that the others act
// on.
bool BundleTemplate::saveChild(const BundleTemplateChild* entry, io::IStream* out) {
    std::ostringstream text;
    text << "ObjectTemplate.addTemplate " << entry->name << '\n';
    if (entry->inputId != -1) text << "ObjectTemplate.setInputId " << entry->inputId << '\n';
    const Vec3 position = entry->matrix.row(3);
    if (beyondZero(position)) {
        text << "ObjectTemplate.setPosition ";
        writeVec3(text, roundToThousandths(position));
        text << '\n';
    }
    const Vec3 angles = getYawPitchRoll(entry->matrix);
    if (beyondZero(angles)) {
        text << "ObjectTemplate.setRotation ";
        writeVec3(text, roundToThousandths(angles));
        text << '\n';
    }
    return writeScript(out, text.str());
}

bool BundleTemplate::saveAsScript(io::IStream* out) {
    if (!SimpleObjectTemplate::saveAsScript(out)) return false;
    if (m_children.empty()) return true;
    if (!writeScript(out, c_separator)) return false;
    for (const std::unique_ptr<BundleTemplateChild>& entry : m_children)
        if (!saveChild(entry.get(), out)) return false;
    return writeScript(out, c_separator);
}

// The entry stays owned by the template. Its address survives addTemplate, because the vector
// holds pointers, but not removeTemplate for that entry or clearChildren.
BundleTemplateChild* BundleTemplate::child(int32_t index) {
    if (index < 0 || index >= getNumberOfChilds()) return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

int32_t BundleTemplate::addTemplate(const std::string& name) {
    const int32_t index = getNumberOfChilds();
    m_children.push_back(makeChild(name));
    activeChildIndex = index;
    return index;
}

// Entries behind the removed one move down by one, so an index taken earlier may now name another
// entry.
void BundleTemplate::removeTemplate(int32_t index) {
    if (!child(index)) return;
    m_children.erase(m_children.begin() + index);
}

void BundleTemplate::setChildMatrix(const Mat4& matrix, int32_t index) {
    if (BundleTemplateChild* entry = child(index)) entry->matrix = matrix;
}

std::string BundleTemplate::getChildName(int32_t index) {
    BundleTemplateChild* entry = child(index);
    return entry ? entry->name : std::string();
}

const Mat4& BundleTemplate::getChildMatrix(int32_t index) {
    static const Mat4 identity = Mat4::identity();
    BundleTemplateChild* entry = child(index);
    return entry ? entry->matrix : identity;
}

void BundleTemplate::setChildPosition(const Vec3& position, int32_t index) {
    BundleTemplateChild* entry = child(index);
    if (!entry) return;
    // Row 3 of the matrix is the translation; the axes in rows 0 to 2 stay as they are.
    entry->matrix.m[3][0] = position.x;
    entry->matrix.m[3][1] = position.y;
    entry->matrix.m[3][2] = position.z;
}

void BundleTemplate::setChildRotation(const Vec3& angles, int32_t index) {
    if (BundleTemplateChild* entry = child(index)) entry->matrix.setYawPitchRoll(angles);
}

Vec3 BundleTemplate::getChildPosition(int32_t index) {
    BundleTemplateChild* entry = child(index);
    return entry ? entry->matrix.row(3) : Vec3();
}

Vec3 BundleTemplate::getChildRotation(int32_t index) {
    BundleTemplateChild* entry = child(index);
    return entry ? getYawPitchRoll(entry->matrix) : Vec3();
}

void BundleTemplate::setChildRandomGeometries(int32_t count, int32_t index) {
    if (BundleTemplateChild* entry = child(index)) entry->randomGeometries = count;
}

void BundleTemplate::setChildInputId(int32_t id, int32_t index) {
    // Any negative id, not just -1, makes Bundle::setInputId pass on the bundle's own.
    if (BundleTemplateChild* entry = child(index)) entry->inputId = id;
}

void BundleTemplate::setActiveChild(int32_t index) {
    if (child(index)) activeChildIndex = index;
}

std::string BundleTemplate::listChildren() {
    std::string text;
    int32_t index = 0;
    for (const std::unique_ptr<BundleTemplateChild>& entry : m_children)
        text += std::to_string(index++) + " " + entry->name + "\n";
    return text;
}

void BundleTemplate::clearChildren() { m_children.clear(); }

}  // namespace kesk::orn2::world
