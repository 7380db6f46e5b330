#pragma once

// The undo list of one editable thing (a part, a drum part, a tab). Each step keeps the whole
// state before and after an edit, so undoing and redoing hand back a stored state to
// install, never run an inverse edit.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cadrillo {

template <typename State>
class EditHistory {
  public:
    // What the application keeps for every part, drum part and tab.
    static constexpr std::int64_t standardLimit = 200;

    struct Step {
        std::string name;  // as the Undo and Redo commands show it
        State before;
        State after;

        friend bool operator==(const Step&, const Step&) = default;
    };

    struct Item {
        std::string name;
        bool undone = false;

        friend bool operator==(const Item&, const Item&) = default;
    };

    // A limit below 1 keeps one entry.
    explicit EditHistory(std::int64_t limit = standardLimit)
        : limit_(static_cast<std::size_t>(std::max<std::int64_t>(limit, 1))) {}

    std::size_t limit() const { return limit_; }
    const std::vector<Step>& entries() const { return entries_; }
    // Entries before this index are in effect; those from it on can be redone.
    std::size_t applied() const { return applied_; }

    // An edit that changed nothing is not recorded and keeps what can be redone. Otherwise
    // what could be redone is dropped, and the oldest entries beyond the limit.
    void record(std::string name, State before, State after) {
        if (before == after) return;
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(applied_), entries_.end());
        entries_.push_back(Step{std::move(name), std::move(before), std::move(after)});
        if (entries_.size() > limit_) {
            entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(
                                                                    entries_.size() - limit_));
        }
        applied_ = entries_.size();
    }

    bool canUndo() const { return applied_ > 0; }
    bool canRedo() const { return applied_ < entries_.size(); }

    std::optional<std::string> undoName() const {
        if (!canUndo()) return std::nullopt;
        return entries_[applied_ - 1].name;
    }
    std::optional<std::string> redoName() const {
        if (!canRedo()) return std::nullopt;
        return entries_[applied_].name;
    }

    // The state to install; none when there is nothing to undo.
    std::optional<State> undo() {
        if (!canUndo()) return std::nullopt;
        --applied_;
        return entries_[applied_].before;
    }
    // The state to install; none when there is nothing to redo.
    std::optional<State> redo() {
        if (!canRedo()) return std::nullopt;
        ++applied_;
        return entries_[applied_ - 1].after;
    }

    // To position n of the history list (0: before every entry); the state to install, or
    // none for an empty history, a position outside it, or the current one.
    std::optional<State> jump(std::int64_t position) {
        if (entries_.empty() || position < 0 ||
            static_cast<std::uint64_t>(position) > entries_.size() ||
            static_cast<std::size_t>(position) == applied_) {
            return std::nullopt;
        }
        applied_ = static_cast<std::size_t>(position);
        return applied_ == 0 ? entries_.front().before : entries_[applied_ - 1].after;
    }

    // Forgets every entry; the limit stays.
    void clear() {
        entries_.clear();
        applied_ = 0;
    }

    // One item per entry in order, those from the applied position on marked undone.
    std::vector<Item> items() const {
        std::vector<Item> out;
        out.reserve(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i)
            out.push_back(Item{entries_[i].name, i >= applied_});
        return out;
    }

    friend bool operator==(const EditHistory&, const EditHistory&) = default;

  private:
    std::size_t limit_;
    std::vector<Step> entries_;
    std::size_t applied_ = 0;
};

}  // namespace cadrillo
