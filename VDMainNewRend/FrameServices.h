#pragma once
#include <cstdint>

namespace kesk::vd {

// The steps of other subsystems that the frame loop, the network start and the shutdown run. The set-up holds
// one without owning it; `SystemFrameServices` is the one the server runs with.
class IFrameServices {
public:
    // `ObjectManager::frameUpdateObjects`: the world moves after the game's update.
    virtual void updateObjects(float elapsed) = 0;
    virtual void updateFileManager() = 0;
    // Dispatches the directory-change notices that are due.
    virtual void updateFileChangeManager() = 0;
    // The rest of the frame is given back to the system through this.
    virtual void sleep(int32_t milliseconds) = 0;
    // The object manager's post-start pass over the static level objects.
    virtual void postStartObjects() = 0;
    // `AIMain::setAISystemQuotient` for the cooperative mode: the fraction of each frame the AI may use.
    virtual void setAISystemQuotient(double share) = 0;
    virtual void destroyAllObjects() = 0;
    // `IGeometryTemplateManager::releaseAllGeometries`: the geometries the template manager keeps.
    virtual void releaseAllGeometries() = 0;
    // The object templates, then the geometry templates.
    virtual void removeAllTemplates() = 0;

protected:
    ~IFrameServices() = default;
};

// `select` with no descriptors for that long; nothing for 0 or less.
void sleepMilliseconds(int32_t milliseconds);

// The world's steps go to the object manager while it exists, the template removal to the object-template
// manager and the AI's share to the AI main object once "AI.init" has made it; the file-change manager is
// updated and the geometry template manager's geometries are released whenever one exists, and the rest of a
// frame is slept.
class SystemFrameServices final : public IFrameServices {
public:
    void updateObjects(float elapsed) override;
    void updateFileManager() override {}
    void updateFileChangeManager() override;
    void sleep(int32_t milliseconds) override { sleepMilliseconds(milliseconds); }
    void postStartObjects() override;
    void setAISystemQuotient(double share) override;
    void destroyAllObjects() override;
    void releaseAllGeometries() override;
    void removeAllTemplates() override;
};

}  // namespace kesk::vd
