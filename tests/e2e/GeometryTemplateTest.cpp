#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

#include "support/NetTestClient.h"
#include "support/ServerProcess.h"

namespace geometrytemplatetest {
namespace {

using namespace std::chrono_literals;

// A settings script saves the geometry templates while there are none, then names a template type that does not
// exist outside any folder's script: the file comes out empty, the save answers "1", and the server carries on to
// the normal end instead of stopping on an error report.
TEST(GeometryTemplateTest, SaveAllWithoutTemplatesAndAnUnknownTypeOutsideAFolder) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                  "GeometryTemplate.saveAll geometry.con -> v_saved\n"
                  "console.workingPath \"\"\n"
                  "GeometryTemplate.create NoSuchType x\n"
                  "game.serverName v_saved\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    // An error report would end the server before the map list saves the settings.
    EXPECT_NE(r.saved.find("game.serverName \"1\"\n"), std::string::npos)
        << r.saved;
    ASSERT_TRUE(std::filesystem::exists(install.root() / "geometry.con"));
    EXPECT_EQ(install.read("geometry.con"), "");
}

// Once the level is loaded, the server's autoexec script makes a soldiers' hit-test template and saves every
// template: it cannot write itself as script, so the file says so under its three comment lines. The crates' mesh
// template, made from the object template's name, follows with its comment lines and no script of its own, and so
// do the grenade's, the soldiers' body mesh and the aircraft strip's.
TEST(GeometryTemplateTest, TheSkeletonCollisionMeshTemplateIsMadeAndSavedAsItsCommentLines) {
    vdtest::Installation install;
    const std::string settings = "mods/vd2740/settings/serversettings.con";
    install.write(settings, install.read(settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                std::to_string(vdtest::freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
    install.write("mods/vd2740/settings/serverautoexec.con",
                  "GeometryTemplate.create SkeletonCollisionMesh body\n"
                  "GeometryTemplate.saveAll skeletons.con\n"
                  "quit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    ASSERT_TRUE(std::filesystem::exists(install.root() / "skeletons.con")) << r.out << r.err;
    // The level's templates are saved after it, in name order.
    const std::string saved = install.read("skeletons.con");
    EXPECT_EQ(saved.find("rem\nrem *** body ***\nrem\nrem Geometry template doesn't support saving to console!\n"
                         "rem\nrem *** StandardMesh:crate ***\nrem\nrem\nrem *** StandardMesh:grenade ***\nrem\n"
                         "rem\nrem *** StandardMesh:soldier ***\nrem\n"
                         "rem\nrem *** StandardMesh:strip ***\nrem\nrem\nrem *** Terrain ***\n"),
              0u)
        << saved;
}

// The files of a folder opened while the watch lasts, by name, once per opening. Closings are watched too: the
// system folds an event into an identical one still unread, so two openings in a row would count as one.
class OpenedFiles {
public:
    explicit OpenedFiles(const std::filesystem::path& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0) m_watch = inotify_add_watch(m_fd, folder.c_str(), IN_OPEN | IN_CLOSE);
    }
    ~OpenedFiles() {
        if (m_fd >= 0) ::close(m_fd);
    }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    bool watching() const { return m_fd >= 0 && m_watch >= 0; }
    // How often the file was opened since the last count.
    int count(const std::string& name) {
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_OPEN) && event->len > 0) m_names.emplace_back(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        int found = 0;
        for (const std::string& opened : m_names) found += opened == name;
        return found;
    }

private:
    int m_fd;
    int m_watch = -1;
    std::vector<std::string> m_names;
};

// Hosting the sample level reads the crates' mesh once for both of them: a copy of the mesh in the installation's
// "standardmesh" folder, which the file manager finds before the level's archive, is opened once while the level
// loads and the server hosts.
TEST(GeometryTemplateTest, HostingTheSampleLevelReadsTheCrateMeshOnce) {
    vdtest::Installation install;
    const std::string settings = "mods/vd2740/settings/serversettings.con";
    install.write(settings, install.read(settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                std::to_string(vdtest::freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
    install.write("mods/vd2740/settings/serverautoexec.con", "quit\n");
    const std::filesystem::path folder = install.root() / "standardmesh";
#ifdef VD_MKMESH
    const std::string mesh = std::string(VD_MKMESH) + " '" + (folder / "crate.sm").string() + "'";
    ASSERT_EQ(std::system((mesh + " > /dev/null").c_str()), 0) << mesh;
#else
    FAIL() << "built without the mesh tool";
#endif
    OpenedFiles opened(folder);
    ASSERT_TRUE(opened.watching());
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(opened.count("crate.sm"), 1);
}

}  // namespace
}  // namespace geometrytemplatetest
