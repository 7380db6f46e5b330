#pragma once

// Zip files for tests, made at run time by the standard zip tool and by Python's
// zipfile module (standard library only).

#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "core/testing/Command.h"
#include "core/testing/TempDir.h"

namespace cadrillo::testsupport {

inline std::string quoted(const std::string& text) {
    return shellQuoted(text);
}

inline const std::string& python() {
    static const std::string program = [] {
        for (const char* candidate : {"/usr/bin/python3", "python3"})
            if (std::system((std::string(candidate) + " -c pass >/dev/null 2>&1").c_str()) == 0)
                return std::string(candidate);
        throw std::runtime_error("no python3");
    }();
    return program;
}

// Runs the script with the folder as its working directory; throws when it fails.
inline void runPython(const std::filesystem::path& folder, const std::string& script) {
    const auto file = folder / "make_zip.py";
    writeFile(file, script);
    const std::string command =
        "cd " + quoted(folder.string()) + " && " + python() + " make_zip.py";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("python failed:\n" + script);
    std::filesystem::remove(file);
}

inline void runShell(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Every path below the folder, relative to it, "/" between components; links are
// listed, not followed.
inline std::set<std::string> pathsBelow(const std::filesystem::path& folder) {
    std::set<std::string> paths;
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder))) return paths;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        paths.insert(it->path().lexically_relative(folder).generic_string());
    return paths;
}

}  // namespace cadrillo::testsupport
