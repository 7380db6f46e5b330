#pragma once

// The song player's play queue: the items as given, a play order over them (the given
// order, or shuffled behind the current item), the place in that order and what happens
// at its end. A plain value; no audio, no threads.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/EnumCoding.h"
#include "core/model/RandomDraw.h"

namespace cadrillo {

struct PlaybackRepeat {
    enum class Mode { off, all, one };
};

template <>
struct EnumNames<PlaybackRepeat::Mode> {
    static constexpr std::array<std::pair<PlaybackRepeat::Mode, std::string_view>, 3> cases{
        {{PlaybackRepeat::Mode::off, "off"},
         {PlaybackRepeat::Mode::all, "all"},
         {PlaybackRepeat::Mode::one, "one"}}};
};

template <class T>
class PlaybackQueue {
  public:
    using Repeat = PlaybackRepeat::Mode;

    std::vector<T> items;
    std::vector<std::int64_t> order;
    std::int64_t position = 0;
    bool isShuffled = false;
    Repeat repeatMode = Repeat::off;
    // Where shuffles draw from; none is the system's random source.
    RandomWords random;

    // Starts at `start` when it is an index of `items`, else at 0. Shuffled from start 0,
    // the first item is drawn at random; any other start plays first.
    PlaybackQueue(std::vector<T> queued, std::int64_t start, bool shuffled, RandomWords source = {})
        : items(std::move(queued)), random(std::move(source)) {
        const auto count = static_cast<std::int64_t>(items.size());
        std::int64_t first = start >= 0 && start < count ? start : 0;
        identity();
        position = first;
        if (shuffled) {
            if (start == 0 && count > 0)
                first = static_cast<std::int64_t>(
                    RandomDraw::below(static_cast<std::uint64_t>(count), random));
            reorder(true, first);
        }
    }

    std::optional<T> current() const {
        if (position < 0 || position >= count()) return std::nullopt;
        return items[static_cast<std::size_t>(order[static_cast<std::size_t>(position)])];
    }

    // The items after the current one in play order; never wraps.
    std::vector<T> upNext() const {
        std::vector<T> out;
        const std::int64_t from = position + 1;
        if (from < 0 || from >= count()) return out;
        for (std::int64_t p = from; p < count(); ++p)
            out.push_back(items[static_cast<std::size_t>(order[static_cast<std::size_t>(p)])]);
        return out;
    }

    bool hasNext() const {
        return position + 1 < count() || (repeatMode == Repeat::all && !order.empty());
    }

    // Moves on; whether there is an item to play now. The end of a track under repeat one
    // stays; a user's move under repeat one wraps like repeat all.
    bool advance(bool userInitiated) {
        if (order.empty()) return false;
        if (repeatMode == Repeat::one && !userInitiated) return true;
        std::int64_t next = position + 1;
        if (next >= count()) {
            if (repeatMode == Repeat::off) return false;
            next = 0;
        }
        position = next;
        return true;
    }

    void stepBack() {
        if (position > 0)
            --position;
        else if (repeatMode == Repeat::all && !order.empty())
            position = count() - 1;
    }

    // `upcoming` counts within upNext(): 0 is the next item.
    void jump(std::int64_t upcoming) {
        const std::int64_t target = position + 1 + upcoming;
        if (target >= 0 && target < count()) position = target;
    }

    void setShuffled(bool on) {
        const std::int64_t keep =
            position >= 0 && position < count() ? order[static_cast<std::size_t>(position)] : 0;
        reorder(on, keep);
    }

    // On: `keep` first, every other index after it in random order. Off: the given order
    // with `keep` current.
    void reorder(bool on, std::int64_t keep) {
        isShuffled = on;
        if (items.empty()) return;
        if (!on) {
            identity();
            position = keep;
            return;
        }
        std::vector<std::int64_t> rest;
        rest.reserve(items.size());
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(items.size()); ++i)
            if (i != keep) rest.push_back(i);
        for (std::size_t place = 0; place + 1 < rest.size(); ++place) {
            const auto ahead = RandomDraw::below(rest.size() - place, random);
            std::swap(rest[place], rest[place + ahead]);
        }
        order.clear();
        order.push_back(keep);
        order.insert(order.end(), rest.begin(), rest.end());
        position = 0;
    }

  private:
    std::int64_t count() const { return static_cast<std::int64_t>(order.size()); }
    void identity() {
        order.resize(items.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<std::int64_t>(i);
    }
};

}  // namespace cadrillo
