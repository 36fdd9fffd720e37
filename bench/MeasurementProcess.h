#pragma once
// A measurement that takes the process for itself (a hosted level: the set-up's start-up runs once, into the
// process's class manager and globals) runs in a process of its own: the benchmark starts this executable again
// with two variables set, the child registers the one benchmark that measures, writes its results as "name value"
// lines to the file the first variable names and ends.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace measurementprocess {

using Results = std::map<std::string, double>;

// The results and whether the measurement held ("ok"), to the file the child was given; nowhere without one.
inline void writeResults(const char* path, const Results& results, bool ok) {
    std::ofstream file(path ? path : "/dev/null");
    for (const auto& [name, value] : results) file << name << ' ' << value << '\n';
    file << "ok " << (ok ? 1 : 0) << '\n';
}

// Runs the benchmark `childName` of this executable in a process of its own, `measurementVariable` set to
// `measurement` and `resultsVariable` to the file it writes, and answers its results; empty when it failed.
inline Results runMeasurement(const char* childName, const char* resultsVariable, const char* measurementVariable,
                              const std::string& measurement) {
    const vdtest::TempDir dir;
    const std::string results = (dir.path() / "results").string();
    const std::string filter = std::string("--benchmark_filter=^") + childName + "/";
    const std::string resultsVar = std::string(resultsVariable) + "=" + results;
    const std::string measurementVar = std::string(measurementVariable) + "=" + measurement;
    std::vector<char*> argv{const_cast<char*>("/proc/self/exe"), const_cast<char*>(filter.c_str()), nullptr};
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(const_cast<char*>(resultsVar.c_str()));
    envp.push_back(const_cast<char*>(measurementVar.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Results out;
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return out;
    std::ifstream file(results);
    std::string name;
    double value = 0.0;
    while (file >> name >> value) out[name] = value;
    if (out["ok"] != 1.0) out.clear();
    return out;
}

}  // namespace measurementprocess
