/*
 * Checks which classes the file module offers and that their factories make usable objects. The
 * module appends class records to the caller's vector; each record pairs an id and a name with a
 * factory function. One test compares the records in order, and the others call the factories with
 * matching and non-matching interface ids.
 */
#include "Engine/Io/File/FileModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/IFileManager.h"
#include "Engine/Io/File/IAsyncMultiStreamer.h"
#include "Engine/Io/File/IFileChangeManager.h"
#include "Engine/Io/File/IMemStream.h"

namespace filemoduletest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

// The records are used after the module has been released, so their factories must work without
// it.
std::vector<ClassInfo> fileClasses() {
    FileModule* module = new FileModule();
    std::vector<ClassInfo> classes;
    module->getClasses(classes);
    module->release();
    return classes;
}

TEST(FileModule, ListsTheEightFileClassesInOrderAfterWhatWasThere) {
    FileModule* module = new FileModule();
    // The record already in the vector shows that getClasses() appends and does not clear or
    // overwrite.
    std::vector<ClassInfo> classes{{1, "earlier", nullptr}};
    module->getClasses(classes);
    std::vector<SingletonInfo> singletons;
    module->getSingletons(singletons);
    EXPECT_TRUE(singletons.empty());
    EXPECT_TRUE(module->init());
    EXPECT_TRUE(module->shutdown());
    EXPECT_NE(module->queryInterface(IID_IModule), nullptr);
    EXPECT_NE(module->queryInterface(IID_IClassServer), nullptr);
    module->release();

    const struct {
        uint32_t id;
        const char* name;
    } expected[] = {
        {0x9F94B3FC, "kesk.orn2.io.FileManager.Standard"},
        {0x336976FF, "kesk.orn2.io.FileChangeManager.Standard"},
        {0xC08658FC, "kesk.orn2.io.FileSystem.Unix"},
        {0xFFB1A6FA, "kesk.orn2.io.ArchiveHandler.ZIP"},
        {0x4FFFCDFE, "kesk.orn2.io.ArchiveHandler.Flat"},
        {0x80619AFD, "kesk.orn2.io.Stream.Memory"},
        {0xFFB8F1FA, "kesk.orn2.io.Stream.Buffered"},
        {0xAB8D45FC, "kesk.orn2.io.AsyncMultiStreamer.Standard"},
    };
    // Stops on a wrong size, because the loop reads records by index. The module's records start
    // at index 1, behind the earlier one.
    ASSERT_EQ(classes.size(), 1 + std::size(expected));
    EXPECT_EQ(classes[0].className, "earlier");
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(classes[i + 1].classId, expected[i].id) << i;
        EXPECT_EQ(classes[i + 1].className, expected[i].name);
        EXPECT_NE(classes[i + 1].factory, nullptr);
    }
}

TEST(FileModule, FactoriesAnswerTheirInterfaceWithOneReference) {
    const struct {
        const char* name;
        uint32_t interfaceId;
    } cases[] = {
        {"kesk.orn2.io.FileManager.Standard", IID_IFileManager},
        {"kesk.orn2.io.FileChangeManager.Standard", IID_IFileChangeManager},
        {"kesk.orn2.io.FileSystem.Unix", IID_IFileSystem},
        {"kesk.orn2.io.ArchiveHandler.ZIP", IID_IArchiveHandler},
        {"kesk.orn2.io.ArchiveHandler.Flat", IID_IArchiveHandler},
        {"kesk.orn2.io.Stream.Memory", IID_IMemStream},
        {"kesk.orn2.io.Stream.Buffered", IID_IBufferedStream},
        {"kesk.orn2.io.AsyncMultiStreamer.Standard", IID_IAsyncMultiStreamer},
    };
    const std::vector<ClassInfo> classes = fileClasses();
    for (const auto& c : cases) {
        const ClassInfo* info = nullptr;
        // Records are looked up by name, so this test does not depend on their order.
        for (const ClassInfo& record : classes)
            if (record.className == c.name) info = &record;
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->factory(c.interfaceId, 1), nullptr) << c.name;  // no aggregation
        IBase* object = info->factory(c.interfaceId, 0);
        ASSERT_NE(object, nullptr) << c.name;
        // The factory must already return the pointer that belongs to the requested interface.
        EXPECT_EQ(object->queryInterface(c.interfaceId), object) << c.name;
        // With one reference at the start, the added one makes two, so the releases have to report
        // 1 and then 0.
        object->addRef();
        EXPECT_EQ(object->release(), 1u) << c.name;
        EXPECT_EQ(object->release(), 0u) << c.name;
    }
}

TEST(FileModule, AMemoryStreamIsNoBufferedStream) {
    const std::vector<ClassInfo> classes = fileClasses();
    // The indexes follow the order checked in the first test: 5 is the memory stream and 7 the
    // asynchronous streamer. An interface that the class does not have gives null, not an object
    // of another kind.
    EXPECT_EQ(classes[5].factory(IID_IBufferedStream, 0), nullptr);
    EXPECT_EQ(classes[7].factory(IID_IFileChangeManager, 0), nullptr);
}

}  // namespace
}  // namespace filemoduletest
