#pragma once

// One saved version of a library text, kept as a plain file in a hidden ".history"
// folder beside the text: folder/".history"/(name without extension)/(version name).
// Everything a listing shows (time, device, whether it was a concurrent edit) is read
// back from the version's file name, so versions travel with any folder sync.
//
// A version name: date text, "__", device's file form, "__concurrent" for a concurrent
// version, "__" + a counter from 2 when the name is taken, "." + the text's extension
// ("md" for a text without one). Example: "2026-03-07T14-05-09.042Z__Studio_Mac.md".

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/Date.h"
#include "core/model/LibraryLayout.h"

namespace cadrillo {

struct HistoryVersion {
    std::filesystem::path url;
    Date savedAt{};
    std::string device;
    bool concurrent = false;

    static constexpr std::string_view folderName = LibraryLayout::historyFolderName;
    // The device of a text whose maker is unknown.
    static constexpr std::string_view anotherDevice = "another device";
    // Saves of one device within this time of its newest version rewrite that version.
    static constexpr std::chrono::seconds rewriteWindow{180};
    // Thinning: younger versions all stay; up to a week old one per UTC hour; older
    // one per UTC day.
    static constexpr std::chrono::seconds keepAllBand{86'400};
    static constexpr std::chrono::seconds hourlyBand{604'800};

    // The date text of a version name: UTC, "2026-03-07T14-05-09.042Z" (milliseconds,
    // hyphens in place of colons, the year as many digits as it needs).
    static std::string dateFormat(Date date);
    // Reads exactly that form back; anything else, or a date outside what Date can
    // hold, is none.
    static std::optional<Date> parseDate(std::string_view text);

    // The form a device name takes in a version name: a safe name, blanks as "_", and
    // no "__" (nor a last "_") that could be taken for the separator of the pieces.
    static std::string deviceFileForm(std::string_view device);
    // The device name as a listing reads it back from its file form.
    static std::string deviceFromFileForm(std::string_view form);

    // The version a name in an item folder stands for; none for hidden names, names of
    // fewer than two pieces and names that are no plain component.
    static std::optional<HistoryVersion> parse(std::string_view name,
                                               const std::filesystem::path& itemFolder);

    // folder/".history"/(file name without its extension); none when that stem is no
    // plain component (".md" gives ".md", "..md" gives none).
    static std::optional<std::filesystem::path> itemFolder(std::string_view fileName,
                                                           const std::filesystem::path& folder);
    // The extension of a version of the file: the file's own, or "md".
    static std::string versionExtension(std::string_view fileName);

    friend bool operator==(const HistoryVersion&, const HistoryVersion&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::HistoryVersion> {
    std::size_t operator()(const cadrillo::HistoryVersion& v) const noexcept;
};
