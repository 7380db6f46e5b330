// The kick and snare options of the book, style by style.

#include "core/drums/DrummerBook.h"

namespace cadrillo::DrummerBook {

namespace {

using V = DrumVoice;

// Goes through fromGroups, so the texts below can stay grouped by beat and a missing extra becomes
// dashes of the right length.
DrumLine line(V voice, std::string_view main, std::string_view extra = {}) {
    return DrumLine::fromGroups(voice, main, extra);
}

DrumLine kick(std::string_view main, std::string_view extra = {}) {
    return line(V::kick, main, extra);
}

DrumLine snare(std::string_view main, std::string_view extra = {}) {
    return line(V::snare, main, extra);
}

// Takes no extra, so claps written with it have no optional hits.
DrumLine clap(std::string_view main) {
    return line(V::clap, main);
}

// Snare on steps 4 and 12 counted from 0, beats two and four of a 16-step bar. Many options share
// it, so a change here alters several styles at once.
DrumLine backbeat() {
    return snare("----|x---|----|x---");
}
// The same two beats in a 12-step bar, steps 3 and 9. Pairing it with a 16-step kick would give
// one option lines of different lengths.
DrumLine tripletBackbeat() {
    return snare("---|x--|---|x--");
}

// Leaves the open line empty and its bar count at 0, since those serve the hi-hat.
PieceOption option(std::string name, std::vector<DrumLine> lines) {
    return PieceOption::make(std::move(name), std::move(lines));
}

}  // namespace

// clang-format off
std::vector<PieceOption> kickSnareOptions(DrummerStyle style) {
    // The order within each case is the index order of the first set. The revised sets below also
    // pick entries by position, so a move here can change them as well.
    switch (style) {
        // Extras sit only on steps their own main leaves empty: Push hits 0, 8 and 10 and may add
        // 14. Driving has to stay at index 2, where the revised set replaces it.
        case DrummerStyle::rock:
            return {
                option("Basic", {kick("x---|----|x---|----"), backbeat()}),
                option("Push", {kick("x---|----|x-x-|----", "----|----|----|--x-"), backbeat()}),
                option("Driving", {kick("x---|--x-|x---|----", "---x|----|----|--x-"),
                                   snare("----|x---|----|x---", "----|---x|----|----")}),
                option("Syncopated", {kick("x--x|--x-|--x-|----", "----|----|---x|--x-"),
                                      snare("----|x---|----|x---", "----|---x|----|-x--")}),
                option("Busy", {kick("x--x|--x-|x-x-|-x--", "-x--|----|---x|---x"),
                                snare("----|x---|----|x---", "-x--|---x|-x--|----")}),
                option("Double Kick", {kick("x-xx|--x-|x-xx|--x-", "----|-x--|----|-x-x"), backbeat()}),
            };
        // Motorik repeats its half bar, with kicks on 0, 6, 8 and 14, while Dance-Punk puts a kick
        // on every beat.
        case DrummerStyle::indie:
            return {
                option("Floor", {kick("x---|----|x---|----"), backbeat()}),
                option("Motorik", {kick("x---|--x-|x---|--x-"), backbeat()}),
                option("Dance-Punk", {kick("x---|x---|x---|x---"),
                                      snare("----|x---|----|x---", "----|----|---x|----")}),
                option("Skippy", {kick("x---|---x|--x-|----", "----|----|----|--x-"),
                                  snare("----|x---|----|x---", "--x-|----|----|----")}),
                option("Restless", {kick("x--x|---x|x-x-|---x"),
                                    snare("----|x---|----|x---", "-x--|--x-|-x--|----")}),
            };
        // The revised set rearranges these five by number, so an entry added or moved here has to
        // be followed there.
        case DrummerStyle::pop:
            return {
                option("Straight", {kick("x---|----|x---|----"), backbeat()}),
                option("Lift", {kick("x---|----|x-x-|----"), backbeat()}),
                option("Bounce", {kick("x--x|----|x-x-|----"),
                                  snare("----|x---|----|x---", "----|----|----|---x")}),
                option("Groove", {kick("x---|--x-|x-x-|----", "----|----|----|--x-"),
                                  snare("----|x---|----|x---", "-x--|----|----|----")}),
                option("Busy", {kick("x--x|--x-|x-x-|---x"),
                                snare("----|x---|----|x---", "----|---x|----|-x--")}),
            };
        // Clap and snare are separate lines here; the revised set folds them together. The snare
        // of Pumping has an empty main and exists only for its optional hits on steps 13 and 15.
        case DrummerStyle::dance:
            return {
                option("Four on the Floor", {kick("x---|x---|x---|x---"), clap("----|x---|----|x---")}),
                option("Snare & Clap", {kick("x---|x---|x---|x---"), backbeat(), clap("----|x---|----|x---")}),
                option("Pumping", {kick("x---|x---|x---|x---", "----|----|----|--x-"),
                                   clap("----|x---|----|x---"),
                                   snare("----|----|----|----", "----|----|----|-x-x")}),
                option("Disco", {kick("x---|x---|x---|x---"),
                                 snare("----|x---|----|x---", "---x|----|---x|-x--")}),
                option("Breakbeat", {kick("x---|----|--x-|----", "----|--x-|----|----"),
                                     snare("----|x---|----|x---", "----|--x-|----|-x--")}),
            };
        // Every option has optional snare hits around the backbeat. In Linear even these avoid the
        // kick: it plays 0, 6 and 9, the snare 4 and 12, with extras on 2, 5, 8, 11, 13 and 14.
        case DrummerStyle::funk:
            return {
                option("One", {kick("x---|----|x-x-|----"),
                               snare("----|x---|----|x---", "----|---x|-x--|---x")}),
                option("Pocket", {kick("x--x|----|--x-|----"),
                                  snare("----|x---|----|x---", "--x-|---x|----|-x--")}),
                option("Strut", {kick("x-x-|---x|--x-|----", "----|----|----|-x--"),
                                 snare("----|x---|----|x---", "-x--|--x-|-x-x|--x-")}),
                option("Chicken", {kick("x--x|--x-|-x--|x---"),
                                   snare("----|x---|----|x---", "-x-x|---x|x---|-x-x")}),
                option("Linear", {kick("x---|--x-|-x--|----"),
                                  snare("----|x---|----|x---", "--x-|-x--|x--x|-xx-")}),
            };
        // Slow Jam and Lean have the same lines as Boom Bap and Head Nod in hip-hop, but are
        // written separately, so an edit to one style leaves the other alone.
        case DrummerStyle::rnb:
            return {
                option("Slow Jam", {kick("x---|----|--x-|----"), backbeat()}),
                option("Lean", {kick("x---|---x|--x-|----"), backbeat()}),
                option("Roll", {kick("x--x|----|x-x-|---x"),
                                snare("----|x---|----|x---", "----|---x|----|----")}),
                option("Neo-Soul", {kick("x---|--xx|----|-x--"),
                                    snare("----|x---|----|x---", "-x--|----|-x--|----")}),
                option("Busy", {kick("x-x-|---x|-x--|--x-"),
                                snare("----|x---|----|x---", "---x|--x-|---x|----")}),
            };
        // Half-Time is the one option here without the backbeat: its snare falls once, on step 8,
        // the start of beat three.
        case DrummerStyle::hipHop:
            return {
                option("Boom Bap", {kick("x---|----|--x-|----"), backbeat()}),
                option("Head Nod", {kick("x---|---x|--x-|----"), backbeat()}),
                option("Bounce", {kick("x--x|----|--x-|-x--"), backbeat()}),
                option("Chop", {kick("x-x-|----|--xx|----"),
                                snare("----|x---|----|x---", "----|---x|----|----")}),
                option("Half-Time", {kick("x---|----|-x--|x-x-"),
                                     snare("----|----|x---|----", "----|----|----|---x")}),
            };
        // From here to lo-fi, lines have 12 steps. In Feathered, Two and Busy the snare main is
        // empty, so any snare comes from the extras; dropping the line as silent would lose them.
        case DrummerStyle::jazz:
            return {
                option("Feathered", {kick("x--|---|---|---", "---|x--|x--|x--"),
                                     snare("---|---|---|---", "--x|---|--x|---")}),
                option("Two", {kick("x--|---|x--|---"), snare("---|---|---|---", "---|--x|---|x--")}),
                option("Comping", {kick("x--|---|---|--x", "---|x--|x--|---"),
                                   snare("---|---|---|x--", "--x|--x|---|---")}),
                option("Cross-Stick", {kick("x--|---|x--|---"), tripletBackbeat()}),
                option("Busy", {kick("x--|--x|---|-x-"), snare("---|---|---|---", "-x-|x-x|--x|x--")}),
            };
        // Stir plays the snare on all four beats and may add the last triplet of each, steps 2, 5,
        // 8 and 11.
        case DrummerStyle::brushes:
            return {
                option("Ballad", {kick("x--|---|x--|---"), tripletBackbeat()}),
                option("Stir", {kick("x--|---|x--|---"), snare("x--|x--|x--|x--", "--x|--x|--x|--x")}),
                option("Swing", {kick("x--|--x|x--|---"), snare("---|x--|---|x--", "-x-|--x|-x-|--x")}),
                option("Two-Beat", {kick("x--|---|--x|---"), snare("---|x--|---|x-x")}),
                option("Walking", {kick("x--|x--|x--|x--"), snare("---|x--|---|x--", "--x|---|--x|--x")}),
            };
        // Each option but the last has a kick on step 8, the last triplet of beat three, instead
        // of on the beat at step 6.
        case DrummerStyle::lofi:
            return {
                option("Lazy", {kick("x--|---|--x|---"), tripletBackbeat()}),
                option("Nod", {kick("x--|--x|--x|---"), tripletBackbeat()}),
                option("Dusty", {kick("x-x|---|--x|---"), snare("---|x--|---|x--", "---|--x|---|---")}),
                option("Drag", {kick("x--|--x|-x-|--x"), snare("---|x--|---|x--", "--x|---|--x|---")}),
                option("Busy", {kick("x-x|--x|x--|-x-"), snare("---|x--|---|x--", "-x-|--x|---|--x")}),
            };
        // No option has extras. Skank sets the snare between the kicks, on 2, 6, 10 and 14; in
        // Blast the kick takes the even steps and the snare the odd ones, so together they fill
        // all 16.
        case DrummerStyle::punk:
            return {
                option("Straight", {kick("x---|----|x---|----"), backbeat()}),
                option("Drive", {kick("x---|----|x-x-|----"), backbeat()}),
                option("Skank", {kick("x---|x---|x---|x---"), snare("--x-|--x-|--x-|--x-")}),
                option("Skank Push", {kick("x---|x---|x-x-|x---"), snare("--x-|--x-|--x-|--x-")}),
                option("Blast", {kick("x-x-|x-x-|x-x-|x-x-"), snare("-x-x|-x-x|-x-x|-x-x")}),
            };
        // The extras of Double Kick 8ths are exactly the odd steps its main leaves out; with all
        // of them added, the kick equals Double Kick 16ths.
        case DrummerStyle::heavy:
            return {
                option("Straight", {kick("x---|----|x---|----"), backbeat()}),
                option("Chug", {kick("x--x|----|x-x-|----"), backbeat()}),
                option("Double Kick 8ths", {kick("x-x-|x-x-|x-x-|x-x-", "-x-x|-x-x|-x-x|-x-x"), backbeat()}),
                option("Gallop", {kick("x-xx|x-xx|x-xx|x-xx"), backbeat()}),
                option("Double Kick 16ths", {kick("xxxx|xxxx|xxxx|xxxx"), backbeat()}),
                option("Breakdown", {kick("x--x|--x-|-x--|x---"), snare("----|----|x---|----")}),
            };
        // In all five options kick and snare never share a step. Threes, for example, has kicks on
        // 0, 3, 6 and 9 and snares on 2, 4, 8, 12 and 15.
        case DrummerStyle::mathRock:
            return {
                option("Linear", {kick("x---|---x|--x-|----"), snare("----|x---|----|x-x-")}),
                option("Threes", {kick("x--x|--x-|-x--|----"), snare("--x-|x---|x---|x--x")}),
                option("Stagger", {kick("x-x-|---x|--x-|-x--"), snare("---x|x---|x--x|----")}),
                option("Lurch", {kick("x---|-x--|x---|--x-"), snare("--x-|---x|--x-|x---")}),
                option("Tumble", {kick("x--x|--x-|--x-|-x--"), snare("----|x---|x--x|----")}),
            };
    }
    // Only a value outside the enumerators gets here and yields an empty list.
    return {};
}

// Replaces the first math rock list as a whole, so an index means something else in each set: 0 is
// Linear there and Backbeat here. There are six entries against five.
const std::vector<PieceOption>& mathRockKickSnareOptions() {
    // In 3-3-2 the kick hits 0, 3, 6, 8, 11 and 14 under a steady backbeat. Displaced moves the
    // second snare from step 12 to 14.
    static const std::vector<PieceOption> list{
        option("Backbeat", {kick("x---|----|x-x-|----"), backbeat()}),
        option("Push", {kick("x---|---x|--x-|----", "----|----|----|--x-"),
                        snare("----|x---|----|x---", "----|----|----|---x")}),
        option("3-3-2", {kick("x--x|--x-|x--x|--x-"), backbeat()}),
        option("Displaced", {kick("x---|--x-|-x--|----", "----|----|----|--x-"),
                             snare("----|x---|----|--x-", "----|----|---x|----")}),
        option("Stagger", {kick("x--x|----|-x--|x---"), snare("----|x--x|----|-x--")}),
        option("Groups", {kick("x---|----|x---|----"), backbeat()}),
    };
    return list;
}
// clang-format on

std::optional<std::vector<PieceOption>> revisedKickSnareOptions(DrummerStyle style) {
    // A fresh copy, so the changes below never touch the first set.
    auto first = kickSnareOptions(style);
    switch (style) {
        case DrummerStyle::rock:
            // Replaced in place, so count and order stay. The kick is the same; what goes is the
            // optional snare on step 7.
            first[2] =
                option("Driving", {kick("x---|--x-|x---|----", "---x|----|----|--x-"), backbeat()});
            return first;
        case DrummerStyle::pop:
            // The new Push takes index 2, Groove stays at 3, Bounce moves from 2 to 4 and Busy
            // from 4 to 5.
            return std::vector<PieceOption>{
                first[0], first[1], option("Push", {kick("x---|--x-|x---|----"), backbeat()}),
                first[3], first[2], first[4]};
        case DrummerStyle::dance: {
            std::vector<PieceOption> merged;
            // Each option is converted at its own position. Four on the Floor and Snare & Clap end
            // up with equal lines, yet both are kept so that later indexes do not shift.
            for (const auto& o : first)
                merged.push_back(mergingClapIntoSnare(o));
            return merged;
        }
        case DrummerStyle::punk:
            // Inserted before Skank, which moves from index 2 to 3 as Blast moves from 4 to 5;
            // Straight and Drive keep theirs.
            first.insert(first.begin() + 2,
                         option("Gallop", {kick("x---|--x-|x-x-|----"), backbeat()}));
            return first;
        case DrummerStyle::mathRock:
            return mathRockKickSnareOptions();
        default:
            // No value means the style has no revision, and lists() then uses the first set for
            // both.
            return std::nullopt;
    }
}

}  // namespace cadrillo::DrummerBook
