#pragma once

// The ordering of album and song nodes by an id list stored in their parent's record.

#include <algorithm>
#include <concepts>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/model/FinderOrder.h"
#include "core/model/UUID.h"

namespace cadrillo::OrderedNode {

// A node ordered by a stored id list gives its folder, its record's id and its title.
template <class N>
concept Node = requires(const N& n) {
    { n.url } -> std::convertible_to<std::filesystem::path>;
    { n.id() } -> std::convertible_to<UUID>;
    { n.title() } -> std::convertible_to<std::string>;
};

// True when `a` comes before `b` among nodes that the id list does not place: by title
// in the file manager's order, titles it finds the same by the plain order of paths.
template <Node N>
bool titleThenPathLess(const N& a, const N& b) {
    if (const int byTitle = FinderOrder::compare(a.title(), b.title()); byTitle != 0)
        return byTitle < 0;
    return FinderOrder::plainLess(a.url.native(), b.url.native());
}

// The nodes named by the ids first, in the order of their first mention; the rest
// after them by title, then path. Ids that name no node are ignored.
template <Node N>
std::vector<N> ordered(std::vector<N> nodes, const std::vector<UUID>& ids) {
    std::unordered_map<UUID, std::size_t> position;
    for (std::size_t i = 0; i < ids.size(); ++i)
        position.emplace(ids[i], i);
    std::stable_sort(nodes.begin(), nodes.end(), [&](const N& a, const N& b) {
        const auto pa = position.find(a.id());
        const auto pb = position.find(b.id());
        const bool aListed = pa != position.end();
        const bool bListed = pb != position.end();
        if (aListed && bListed) return pa->second < pb->second;
        if (aListed != bListed) return aListed;
        return titleThenPathLess(a, b);
    });
    return nodes;
}

}  // namespace cadrillo::OrderedNode
