#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/Console/ConsoleValue.h"
#include "Engine/World/IBundleTemplate.h"
#include "Engine/World/SimpleObjectTemplate.h"

namespace kesk::orn2::world {

// One part of a bundle template: which template it is made from and where it sits on the bundle.
struct BundleTemplateChild {
    explicit BundleTemplateChild(const std::string& childName) : name(childName) {}
    // A derived template's entries carry more.
    virtual ~BundleTemplateChild() = default;

    std::string name;
    // Forced on the part; -1 lets it take the bundle's.
    int32_t inputId = -1;
    // From 1 on, the part is made from one of name1 ... nameN in turn.
    int32_t randomGeometries = -1;
    Mat4 matrix = Mat4::identity();
};

// The child index of a bundle command, which a script may leave out to mean the active child.
struct BundleChildIndex {
    int32_t value = 0;
    bool given = false;
};

// A template whose objects are built from a list of child templates, each placed relative to the bundle. The
// base of the templates of nearly every compound object.
class BundleTemplate : public SimpleObjectTemplate, public IBundleTemplate {
public:
    // The child entry the bundle commands act on when given no index; shared by every template with a child list.
    static inline int32_t activeChildIndex = 0;
    // The suffix of the last part made from random geometries, shared by every bundle template.
    static inline int32_t randomGeometryCounter = 1;
    // Entries from this index on get no template child index: a part's index is a signed byte.
    static constexpr int32_t c_maxIndexedChild = 127;

    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return SimpleObjectTemplate::addRef(); }
    uint32_t release() override { return SimpleObjectTemplate::release(); }
    IBase* queryInterface(uint32_t iid) override;
    uint32_t getClassId() override { return CID_BundleTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;

    // Makes, attaches and initialises one part per entry below `bundle`.
    virtual void addBundleChilds(IObject* bundle);
    virtual bool saveChild(const BundleTemplateChild* child, io::IStream* out);

    int32_t addTemplate(const std::string& name) override;
    // "ObjectTemplate.addTemplate": the same append, answering nothing on the console.
    void addChildTemplate(const std::string& name) { addTemplate(name); }
    // The console's forms of the child operations, whose index may be left out.
    std::string getChildNameAt(BundleChildIndex index) { return getChildName(resolve(index)); }
    void setChildRandomGeometriesAt(int32_t count, BundleChildIndex index) {
        setChildRandomGeometries(count, resolve(index));
    }
    void setChildPositionAt(const Vec3& position, BundleChildIndex index) {
        setChildPosition(position, resolve(index));
    }
    void setChildRotationAt(const Vec3& angles, BundleChildIndex index) { setChildRotation(angles, resolve(index)); }
    Vec3 getChildPositionAt(BundleChildIndex index) { return getChildPosition(resolve(index)); }
    Vec3 getChildRotationAt(BundleChildIndex index) { return getChildRotation(resolve(index)); }
    void removeTemplate(int32_t index) override;
    int32_t getNumberOfChilds() override { return static_cast<int32_t>(m_children.size()); }
    void setChildMatrix(const Mat4& matrix, int32_t index) override;
    std::string getChildName(int32_t index) override;
    const Mat4& getChildMatrix(int32_t index) override;

    void setChildPosition(const Vec3& position, int32_t index);
    // Yaw, pitch and roll in degrees; the position stays.
    void setChildRotation(const Vec3& angles, int32_t index);
    Vec3 getChildPosition(int32_t index);
    Vec3 getChildRotation(int32_t index);
    void setChildRandomGeometries(int32_t count, int32_t index);
    void setChildInputId(int32_t id, int32_t index);
    void setActiveChild(int32_t index);
    // "<index> <name>" per entry, one a line.
    std::string listChildren();
    void clearChildren();
    // Null when the index is out of range.
    BundleTemplateChild* child(int32_t index);

    bool getExplodePartAtDestroy() const { return m_explodePartAtDestroy; }
    void setExplodePartAtDestroy(bool on) { m_explodePartAtDestroy = on; }

    // v * 1000 + 0.5, cut toward zero, over 1000, per component.
    static Vec3 roundToThousandths(const Vec3& v);

protected:
    BundleTemplate() = default;
    ~BundleTemplate() override = default;

    // The entry addTemplate appends; a derived template makes entries of its own kind.
    virtual std::unique_ptr<BundleTemplateChild> makeChild(const std::string& name) {
        return std::make_unique<BundleTemplateChild>(name);
    }

private:
    static int32_t resolve(BundleChildIndex index) { return index.given ? index.value : activeChildIndex; }
    // The template a part of `entry` is made from; advances the shared random-geometry counter.
    IObjectTemplate* childTemplate(const BundleTemplateChild& entry);

    std::vector<std::unique_ptr<BundleTemplateChild>> m_children;
    bool m_explodePartAtDestroy = false;
};

}  // namespace kesk::orn2::world

// A child index is read as an int; one that was read counts as given.
template <>
struct kesk::orn2::ConsoleTypeName<kesk::orn2::world::BundleChildIndex> {
    static constexpr const char* value = "int";
};
template <>
struct kesk::orn2::ConsoleValueIo<kesk::orn2::world::BundleChildIndex> {
    static bool read(std::string_view text, world::BundleChildIndex& index) {
        if (!consolevalue::read(text, index.value)) return false;
        index.given = true;
        return true;
    }
    static void write(std::string& out, const world::BundleChildIndex& index) { consolevalue::write(out, index.value); }
};
