#pragma once

// Tabs for tests are written as tab file text: short, and read by the real reader.

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/tabs/TabFile.h"
#include "core/tabs/TabPart.h"
#include "core/tabs/TabState.h"

namespace cadrillo::tabtest {

// The measures given as file text after a standard-tuning header.
inline TabPart tab(std::string_view measures) {
    return TabFile::read("cadrillo-tab 1\n\n" + std::string(measures));
}

inline TabState state(std::string_view measures, TabCursor cursor = {},
                      std::optional<TabCursor> anchor = std::nullopt) {
    TabState s(tab(measures));
    s.cursor = cursor;
    s.anchor = anchor;
    return s.normalized();
}

// The measures of a part as the writer puts them: the file text after the header.
inline std::string body(const TabPart& part) {
    const std::string text = TabFile::write(part);
    return text.substr(text.find("\n\n") + 2);
}

// Runs a shell command; its exit status and what it printed (standard error included).
inline std::pair<int, std::string> run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string out;
    std::array<char, 4096> buffer;
    while (auto n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        out.append(buffer.data(), n);
    const int status = pclose(pipe.release());
    return {status, out};
}

inline std::string quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

}  // namespace cadrillo::tabtest
