#pragma once

// A checklist kept as Markdown task-list items between any other lines. Lines the user
// did not touch are written back byte for byte, carriage returns included.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/model/UUID.h"

namespace cadrillo {

struct ChecklistProgress {
    int done = 0;
    int total = 0;

    friend bool operator==(const ChecklistProgress&, const ChecklistProgress&) = default;
};

struct ChecklistDocument {
    struct Item {
        UUID id;  // fresh at every reading; not stored
        std::string text;
        bool isDone = false;
        std::string indent;                   // white space before the bullet
        std::string bullet = "-";             // "-", "*" or "+"
        std::string lineEnding;               // "\r" or empty
        std::optional<std::string> original;  // the line as read, until changed

        friend bool operator==(const Item&, const Item&) = default;
    };

    // A line that is not an item, exactly as read (with its carriage return).
    struct Other {
        std::string text;
        friend bool operator==(const Other&, const Other&) = default;
    };

    using Line = std::variant<Item, Other>;

    std::vector<Line> lines;
    bool endsWithNewline = true;

    static ChecklistDocument parse(std::string_view text);
    static ChecklistDocument empty() { return {}; }
    std::string text() const;

    std::vector<Item> items() const;
    ChecklistProgress progress() const;

    void toggle(const UUID& id);
    void setText(std::string_view newText, const UUID& id);
    void addItem(std::string_view text);
    void removeItem(const UUID& id);
    void uncheckAll();
    // Positions outside the item list are ignored.
    void moveItems(const std::set<std::size_t>& positions, std::size_t destination);
    void moveItem(const UUID& id, long step);

    friend bool operator==(const ChecklistDocument&, const ChecklistDocument&) = default;
};

}  // namespace cadrillo
