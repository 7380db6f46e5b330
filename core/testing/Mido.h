#pragma once

// What mido (Debian's python3-mido, an independent MIDI reader) reads from a MIDI file, as
// JSON: see core/model/tests/midi_dump.py for its form.

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/model/JSONValue.h"

namespace cadrillo::testsupport {

// Debian's python3-mido is seen by the system Python, not by other Pythons on the PATH.
inline JSONValue midoDump(const std::filesystem::path& file) {
    const std::filesystem::path script =
        std::filesystem::path(CADRILLO_SOURCE_DIR) / "core/model/tests/midi_dump.py";
    std::string command = "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run python");
    std::string out;
    std::array<char, 4096> buffer;
    while (auto n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        out.append(buffer.data(), n);
    try {
        return JSONValue::parse(out);
    } catch (...) {
        throw std::runtime_error("mido reader failed: " + out);
    }
}

}  // namespace cadrillo::testsupport
