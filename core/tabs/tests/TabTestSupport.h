#pragma once

// Tabs for tests are written as tab file text: short, and read by the real reader.

#include <string>
#include <string_view>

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

}  // namespace cadrillo::tabtest
