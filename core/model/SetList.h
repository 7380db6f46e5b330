#pragma once

// A set list: the running order of a gig, kept as a small line-based text file.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/model/UUID.h"

namespace cadrillo {

struct SetListSong {
    std::optional<UUID> id;  // none when the line names the song by title only
    std::string title;
    std::string note;

    friend bool operator==(const SetListSong&, const SetListSong&) = default;
};

struct SetList {
    struct Divider {
        std::string label;
        friend bool operator==(const Divider&, const Divider&) = default;
    };
    // A line that is neither a song nor a divider, as read (trimmed).
    struct Other {
        std::string text;
        friend bool operator==(const Other&, const Other&) = default;
    };
    using Entry = std::variant<SetListSong, Divider, Other>;

    // How the file that was read broke its lines; not part of the value, so two set lists
    // that differ only here are equal. A set list made from a title writes "\n" after
    // every line.
    struct Layout {
        bool carriageReturns = false;  // lines ended with "\r\n"
        bool endsWithNewline = true;
    };

    std::string title;
    std::string date;
    std::string place;
    std::vector<std::string> extraHeader;
    std::vector<Entry> entries;
    Layout layout;

    SetList() = default;
    explicit SetList(std::string title) : title(std::move(title)) {}

    // Never fails: lines of no known form become other entries.
    static SetList parse(std::string_view text);
    std::string text() const;
    std::vector<SetListSong> songs() const;

    friend bool operator==(const SetList& a, const SetList& b) {
        return a.title == b.title && a.date == b.date && a.place == b.place &&
               a.extraHeader == b.extraHeader && a.entries == b.entries;
    }
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::SetListSong> {
    std::size_t operator()(const cadrillo::SetListSong& s) const noexcept {
        std::size_t h = s.id ? std::hash<cadrillo::UUID>{}(*s.id) : 0x9e3779b9u;
        h = h * 31 + std::hash<std::string>{}(s.title);
        return h * 31 + std::hash<std::string>{}(s.note);
    }
};

template <>
struct std::hash<cadrillo::SetList::Entry> {
    std::size_t operator()(const cadrillo::SetList::Entry& e) const noexcept {
        std::size_t h = e.index();
        if (auto* s = std::get_if<cadrillo::SetListSong>(&e))
            return h * 31 + std::hash<cadrillo::SetListSong>{}(*s);
        if (auto* d = std::get_if<cadrillo::SetList::Divider>(&e))
            return h * 31 + std::hash<std::string>{}(d->label);
        return h * 31 + std::hash<std::string>{}(std::get<cadrillo::SetList::Other>(e).text);
    }
};
