#pragma once

// The commands of the tab editor: the staff's keys, the fret pad, the menus and the Edit
// menu all run one of these on a tab part through TabsModel.

#include <QString>
#include <Qt>

#include <optional>

#include "core/tabs/TabTechnique.h"

namespace cadrillo {

struct TabCommand {
    // The first four carry a value; `remove` is the Delete command.
    enum class Kind {
        digit,
        technique,
        effect,
        repeatTimes,
        up,
        down,
        left,
        right,
        extendLeft,
        extendRight,
        remove,
        longer,
        shorter,
        dot,
        triplet,
        rest,
        tie,
        insertMeasure,
        deleteMeasure,
        copy,
        cut,
        paste,
        duplicate,
        selectAll,
        undo,
        redo,
        playStop,
        bend,
        sectionLabel,
        chordName,
        repeatStart,
        repeatEnd,
    };
    static constexpr int caseCount = 32;

    Kind kind = Kind::up;
    // The digit or the repeat count.
    int number = 0;
    TabTechnique technique = TabTechnique::legato;
    TabBeatEffect effect = TabBeatEffect::palmMute;

    static TabCommand digit(int n) { return {Kind::digit, n, {}, {}}; }
    static TabCommand techniqueOf(TabTechnique t) { return {Kind::technique, 0, t, {}}; }
    static TabCommand effectOf(TabBeatEffect e) { return {Kind::effect, 0, {}, e}; }
    static TabCommand repeatTimes(int n) { return {Kind::repeatTimes, n, {}, {}}; }
    static TabCommand of(Kind kind) { return {kind, 0, {}, {}}; }

    // The staff's key map: the named keys first, then the key's text lowercased; Ctrl
    // stands for Command. None for a key that has no command.
    static std::optional<TabCommand> fromKeyPress(int key, Qt::KeyboardModifiers modifiers,
                                                  const QString& text);

    friend bool operator==(const TabCommand&, const TabCommand&) = default;
};

}  // namespace cadrillo
