/*
 * Computes card positions in two ways. pack lays cards out in rows and serves both the first
 * layout and the sorted arrangements, which give up the old positions. freeSpot and tidied work
 * around frames already placed: completed uses the first to add missing cards, and tidied pushes
 * overlapping cards down. Frames are held in a map by id, so wherever order matters it is built
 * separately as a vector.
 */
#include "core/model/CorkboardLayout.h"

#include <algorithm>
#include <cmath>

#include "core/model/FinderOrder.h"

namespace cadrillo {

namespace CorkboardLayout {

namespace {

// The first frame sets the value instead of 0, so a board whose cards all end above zero gives its
// true negative bottom. An empty board gives 0.
double largestBottom(const CardFrames& frames) {
    double bottom = 0;
    bool any = false;
    for (const auto& [id, f] : frames) {
        bottom = any ? std::max(bottom, f.maxY()) : f.maxY();
        any = true;
    }
    return bottom;
}

// Halves away from zero: 10 becomes 20, 30 becomes 40.
double snapped(double v) {
    return std::round(v / grid) * grid;
}

}  // namespace

Size defaultSize(std::string_view id) {
    if (id == "lyrics" || id == "chords") return {380, 460};
    if (id == "checklist") return {300, 340};
    if (id == "takes") return {520, 320};
    if (id == "parts") return {520, 300};
    if (id == "tabs") return {620, 320};
    if (id == "chordShapes") return {400, 280};
    return {320, 280};
}

CardFrames pack(const std::vector<Item>& items) {
    CardFrames out;
    double cursorX = 0, rowY = 0, bottom = 0;
    for (const auto& item : items) {
        double x = cursorX;
        // With widths 380, 380 and 520 the third card would start at 800 and end at 1320, past
        // 1200, so it opens a new row. The test for cursorX > 0 lets a card wider than the row
        // stand at its start instead of wrapping again.
        if (cursorX > 0 && cursorX + item.width > rowWidth) {
            rowY = bottom + gap;
            x = 0;
        }
        // A repeated id keeps its last place, though the room taken by the earlier one stays
        // empty.
        out.insert_or_assign(item.id, CardFrame{x, rowY, item.width, item.height});
        cursorX = x + item.width + gap;
        bottom = std::max(bottom, rowY + item.height);
    }
    return out;
}

CardFrames defaultFrames(const std::vector<std::string>& sectionOrder) {
    std::vector<Item> items;
    for (const auto& id : sectionOrder) {
        auto s = defaultSize(id);
        items.push_back({id, s.width, s.height});
    }
    return pack(items);
}

Point freeSpot(const CardFrames& frames, double w, double h) {
    // A card at this height clears every frame by the gap, so the search can stop here.
    const double limit = frames.empty() ? gap : largestBottom(frames) + gap;
    for (double y = 0; y <= limit; y += grid) {
        for (double x = 0; x + w <= rowWidth; x += grid) {
            bool free = std::none_of(frames.begin(), frames.end(), [&](const auto& entry) {
                const CardFrame& f = entry.second;
                // Frames exactly one gap apart do not collide. With one card of 380 by 460 at the
                // origin, a new card of 320 by 280 goes to x 400, y 0.
                return f.x < x + w + gap && x - gap < f.maxX() && f.y < y + h + gap &&
                       y - gap < f.maxY();
            });
            if (free) return {x, y};
        }
    }
    // Also the result for a card wider than the row, for which the x loop does not run at all.
    return {0, limit};
}

CardFrames completed(const std::vector<std::string>& sectionOrder, CardFrames frames) {
    for (const auto& id : sectionOrder) {
        if (frames.count(id)) continue;
        auto s = defaultSize(id);
        auto p = freeSpot(frames, s.width, s.height);
        // The new frame joins the map before the next search, so cards added in one call keep
        // clear of each other too.
        frames.emplace(id, CardFrame{p.x, p.y, s.width, s.height});
    }
    return frames;
}

std::vector<std::pair<std::string, CardFrame>> readingOrder(const CardFrames& frames) {
    std::vector<std::pair<std::string, CardFrame>> out(frames.begin(), frames.end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.second.y != b.second.y) return a.second.y < b.second.y;
        if (a.second.x != b.second.x) return a.second.x < b.second.x;
        // The id settles equal positions, so the order does not depend on how the sort treats
        // ties.
        return a.first < b.first;
    });
    return out;
}

CardFrames tidied(const CardFrames& frames) {
    CardFrames snappedFrames;
    for (const auto& [id, f] : frames)
        snappedFrames.emplace(
            id,
            CardFrame{snapped(f.x), snapped(f.y), snapped(f.width), snapped(f.height)}.sanitized());
    CardFrames placed;
    // Cards are placed from the top, so the upper one of an overlapping pair stays and the lower
    // one moves. The frame is a copy and can be changed freely.
    for (auto [id, frame] : readingOrder(snappedFrames)) {
        while (true) {
            bool any = false;
            double bottom = 0;
            for (const auto& [otherID, other] : placed)
                if (frame.intersects(other)) {
                    bottom = any ? std::max(bottom, other.maxY()) : other.maxY();
                    any = true;
                }
            if (!any) break;
            // Each pass moves below every frame it met, so the loop ends.
            frame.y = std::ceil(bottom / grid) * grid + gap;
        }
        placed.emplace(id, frame);
    }
    return placed;
}

CardFrames arranged(const CardFrames& frames, SortOrder order,
                    const std::map<std::string, std::string, std::less<>>& titles,
                    const LastEditedDates& dates) {
    std::vector<std::string> ids;
    for (const auto& [id, f] : frames)
        ids.push_back(id);  // ascending ids: the tie order
    // A card without a title is sorted by its id.
    auto titleOf = [&](const std::string& id) {
        auto it = titles.find(id);
        return it == titles.end() ? id : it->second;
    };
    switch (order) {
        case SortOrder::name: {
            // Titles the same to the last byte keep the ascending id order.
            std::stable_sort(ids.begin(), ids.end(),
                             [&](const std::string& a, const std::string& b) {
                                 return FinderOrder::less(titleOf(a), titleOf(b));
                             });
            break;
        }
        case SortOrder::size:
            std::stable_sort(ids.begin(), ids.end(),
                             [&](const std::string& a, const std::string& b) {
                                 const auto& fa = frames.find(a)->second;
                                 const auto& fb = frames.find(b)->second;
                                 // Larger areas come first.
                                 return fa.width * fa.height > fb.width * fb.height;
                             });
            break;
        case SortOrder::lastEdited:
            std::stable_sort(ids.begin(), ids.end(),
                             [&](const std::string& a, const std::string& b) {
                                 auto da = dates.find(a), db = dates.find(b);
                                 // Cards without a date count as the oldest and so come last, in
                                 // ascending id order among themselves.
                                 Date va = da == dates.end() ? Date::min() : da->second;
                                 Date vb = db == dates.end() ? Date::min() : db->second;
                                 return va > vb;
                             });
            break;
    }
    std::vector<Item> items;
    for (const auto& id : ids) {
        const auto& f = frames.find(id)->second;
        items.push_back({id, f.width, f.height});
    }
    return pack(items);
}

Size canvasSize(const CardFrames& frames) {
    Size s{minCanvasWidth, minCanvasHeight};
    for (const auto& [id, f] : frames) {
        // A card ending at x 1100 widens the canvas to 1300; one ending at 900 leaves it at the
        // minimum of 1200.
        s.width = std::max(s.width, f.maxX() + canvasMargin);
        s.height = std::max(s.height, f.maxY() + canvasMargin);
    }
    return s;
}

}  // namespace CorkboardLayout

}  // namespace cadrillo
