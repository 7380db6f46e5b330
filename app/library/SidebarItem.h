/*
 * A tagged value for the sidebar's selection, made through one factory per kind, so fields a kind
 * doesn't use stay at their defaults. Equality and the hash switch over the kinds in the same
 * groups and look at the same fields, which keeps equal items on equal hashes. A new kind needs a
 * factory and a case in both switches.
 */
#pragma once

// What the sidebar has selected. Only the payload of its own kind carries meaning, and
// only that payload takes part in comparing.

#include <cstddef>
#include <functional>
#include <string>

#include "core/model/UUID.h"

namespace cadrillo {

class SidebarItem {
  public:
    enum class Kind { project, album, unsorted, song, part, setList, recentlyDeleted, inbox };

    static SidebarItem project(const UUID& id) { return {Kind::project, id}; }
    static SidebarItem album(const UUID& id) { return {Kind::album, id}; }
    // The unsorted songs of the project.
    static SidebarItem unsorted(const UUID& projectID) { return {Kind::unsorted, projectID}; }
    static SidebarItem song(const UUID& id) { return {Kind::song, id}; }
    // Both ids are kept because both take part in comparing and hashing.
    static SidebarItem part(const UUID& songID, const UUID& partID) {
        return {Kind::part, songID, partID};
    }
    // The set list file's name, extension included.
    static SidebarItem setList(std::string name) {
        return {Kind::setList, {}, {}, std::move(name)};
    }
    static SidebarItem recentlyDeleted() { return {Kind::recentlyDeleted}; }
    static SidebarItem inbox() { return {Kind::inbox}; }

    Kind kind() const { return kind_; }
    // The project, album or song id; the project's for `unsorted`, the song's for `part`.
    const UUID& id() const { return id_; }
    const UUID& partID() const { return partID_; }
    const std::string& setListName() const { return setListName_; }

    friend bool operator==(const SidebarItem& a, const SidebarItem& b) {
        // Ids are compared only within a kind: a project and an album with the same id are
        // different items.
        if (a.kind_ != b.kind_) return false;
        switch (a.kind_) {
            case Kind::project:
            case Kind::album:
            case Kind::unsorted:
            case Kind::song:
                return a.id_ == b.id_;
            case Kind::part:
                return a.id_ == b.id_ && a.partID_ == b.partID_;
            case Kind::setList:
                return a.setListName_ == b.setListName_;
            case Kind::recentlyDeleted:
            case Kind::inbox:
                return true;
        }
        // Reached only by a kind without a case above; such an item would not even equal itself.
        return false;
    }

  private:
    // Not explicit, because the factories return braced lists, which an explicit constructor would
    // refuse.
    SidebarItem(Kind kind, UUID id = {}, UUID partID = {}, std::string setListName = {})
        : kind_(kind), id_(id), partID_(partID), setListName_(std::move(setListName)) {}

    Kind kind_;
    UUID id_;
    UUID partID_;
    std::string setListName_;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::SidebarItem> {
    std::size_t operator()(const cadrillo::SidebarItem& item) const noexcept {
        using K = cadrillo::SidebarItem::Kind;
        // Starting from the kind keeps equal ids apart: with an id hash of 5, a project (0) gives
        // 5 and an album (1) gives 36.
        std::size_t h = static_cast<std::size_t>(item.kind());
        switch (item.kind()) {
            case K::project:
            case K::album:
            case K::unsorted:
            case K::song:
                return h * 31 + std::hash<cadrillo::UUID>{}(item.id());
            case K::part:
                // The order of the ids matters: kind 4 with hashes 5 and 7 gives (4 * 31 + 5) * 31
                // + 7 = 4006, and swapped 4066.
                return (h * 31 + std::hash<cadrillo::UUID>{}(item.id())) * 31 +
                       std::hash<cadrillo::UUID>{}(item.partID());
            case K::setList:
                return h * 31 + std::hash<std::string>{}(item.setListName());
            case K::recentlyDeleted:
            case K::inbox:
                // These kinds have no payload, so the kind's own number is the whole hash.
                return h;
        }
        return h;
    }
};
