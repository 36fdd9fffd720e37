/*
 * Puts the file manager's operations on the console. Each command object at the end of the file
 * names one method of FileManagerCommands and the active function that supplies the instance to
 * call. A method first turns its path arguments into server-relative ones through resolve and
 * calls the global file manager only when every one was accepted. The answer is a plain bool, so a
 * refused path and a failed operation both give false, and only the refusal is logged here.
 */
#include "Engine/Io/File/FileManagerCommands.h"

#include <string>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/File/ServerPath.h"

namespace kesk::orn2::io {

// The list is created on the first call, so it exists before any command object is built on it,
// whichever source file's static objects are set up first.
ConsoleObjectList& fileManagerConsoleObjects() {
    static ConsoleObjectList list;
    return list;
}

namespace filemanagercommands {
namespace {

// Console lines also come from the remote console, so every path they name is held inside the server's folder
// before the file manager sees it.
class FileManagerCommands {
public:
    // The file manager is looked up again on each call, so the commands follow its lifetime; null
    // stands for no target. The instance has no state of its own, which lets one static object
    // serve every command.
    static FileManagerCommands* active() {
        static FileManagerCommands commands;
        return fileManager ? &commands : nullptr;
    }

    bool fileExists(const std::string& path) {
        std::string p;
        return resolve("fileExists", path, p) && fileManager->fileExists(p);
    }
    bool deleteFile(const std::string& path) {
        std::string p;
        return resolve("deleteFile", path, p) && fileManager->deleteFile(p);
    }
    // Both paths have to resolve before anything is moved; a refused source ends the command
    // without looking at the target.
    bool moveFile(const std::string& from, const std::string& to) {
        std::string a, b;
        return resolve("moveFile", from, a) && resolve("moveFile", to, b) && fileManager->moveFile(a, b);
    }
    bool copyFile(const std::string& from, const std::string& to) {
        std::string a, b;
        return resolve("copyFile", from, a) && resolve("copyFile", to, b) && fileManager->copyFile(a, b, true);
    }
    bool addMergeDirectory(const std::string& folder, const std::string& subFolder) {
        std::string a, b;
        return resolve("addMergeDirectory", folder, a) && resolve("addMergeDirectory", subFolder, b) &&
               fileManager->addMergeDirectory(a, b, "");
    }
    bool removeMergeDirectory(const std::string& folder) {
        std::string p;
        return resolve("removeMergeDirectory", folder, p) && fileManager->removeMergeDirectory(p);
    }
    bool addPathOverload(const std::string& from, const std::string& to) {
        std::string a, b;
        return resolve("addPathOverload", from, a) && resolve("addPathOverload", to, b) &&
               fileManager->addPathOverload(a, b);
    }
    // Takes the same route through resolve as addPathOverload, so the same typed paths reach the
    // file manager in the same resolved form.
    bool removePathOverload(const std::string& from, const std::string& to) {
        std::string a, b;
        return resolve("removePathOverload", from, a) && resolve("removePathOverload", to, b) &&
               fileManager->removePathOverload(a, b);
    }

private:
    // The resolved text goes to the caller's string, which may be used only after true. The
    // command name serves the log line alone.
    static bool resolve(const char* command, const std::string& path, std::string& resolved) {
        if (resolveServerRelativePath(path, resolved)) return true;
        VD_LOG(c_DTWarning) << "fileManager." << command << ": refused \"" << path
                            << "\": only paths inside the server folder are allowed";
        return false;
    }
};

using C = FileManagerCommands;
// Has to stay above the command objects: statics of one file are initialised from top to bottom,
// and each constructor below takes this reference.
ConsoleObjectList& list = fileManagerConsoleObjects();

ConsoleCategory s_fileManager("FileManager", c_fullAccess);
ConsoleMethod<&C::fileExists> s_fileExists(list, "fileExists", &C::active);
ConsoleMethod<&C::deleteFile> s_deleteFile(list, "deleteFile", &C::active);
ConsoleMethod<&C::moveFile> s_moveFile(list, "moveFile", &C::active);
ConsoleMethod<&C::copyFile> s_copyFile(list, "copyFile", &C::active);
ConsoleMethod<&C::addMergeDirectory> s_addMergeDirectory(list, "addMergeDirectory", &C::active);
ConsoleMethod<&C::removeMergeDirectory> s_removeMergeDirectory(list, "removeMergeDirectory", &C::active);
ConsoleMethod<&C::addPathOverload> s_addPathOverload(list, "addPathOverload", &C::active);
ConsoleMethod<&C::removePathOverload> s_removePathOverload(list, "removePathOverload", &C::active);

}  // namespace
}  // namespace filemanagercommands

}  // namespace kesk::orn2::io
