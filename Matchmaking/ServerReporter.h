#pragma once

namespace kesk::vd {

// Reports the server to the server-list services. Nothing of the reporting is built yet: the object only exists
// once, from start-up to shutdown.
class ServerReporter {
public:
    explicit ServerReporter(void* owner);
    ~ServerReporter();
    ServerReporter(const ServerReporter&) = delete;
    ServerReporter& operator=(const ServerReporter&) = delete;

    // The one instance; null before start-up and after shutdown.
    static ServerReporter* instance();
    void* owner() const { return m_owner; }

private:
    void* m_owner;
};

extern ServerReporter* serverReporter;

}  // namespace kesk::vd
