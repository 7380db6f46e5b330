/*
 * Pairs a case with a variant payload, so that every roll action travels as one plain value. The
 * named factories store the payload type that belongs to their case, and of() makes the cases that
 * need none. Whoever carries the command out switches on kind and reads the payload back through
 * get, naming the same type the factory stored. The order of the enumeration is part of the
 * contract, because the two counts below are derived from it.
 */
#pragma once

// One discrete action on a piano roll: a menu item, a key, a header button, a tool menu
// choice, a side-button click or a value set in the inspector or lane. Views build one and
// hand it to RollController::perform; nothing keeps it.

#include <cstdint>
#include <optional>
#include <variant>

#include "app/roll/RollModes.h"
#include "app/roll/RollTool.h"
#include "core/editing/NoteTiming.h"
#include "core/editing/NoteVelocity.h"
#include "core/model/GateTime.h"
#include "core/model/PartExpression.h"
#include "core/model/QuantizeSettings.h"

namespace cadrillo {

struct RollCommand {
    // The order matters. The payload cases form one block from 0 to cycleLane, and toggleCollapse
    // closes the list. A new payload case goes before cycleLane and a new plain one between
    // cycleLane and toggleCollapse; otherwise the constants below must move with it.
    enum class Case {
        // With a payload.
        repeatNotes,
        transpose,
        nudge,
        nudgeLength,
        zoomHorizontally,
        zoomVertically,
        chooseTool,
        setNudgeValue,
        timing,
        setQuantize,
        setGateTime,
        velocity,
        setExpression,
        cycleLane,
        // Selection.
        selectAll,
        invertSelection,
        deselectAll,
        selectNext,
        selectPrevious,
        extendSelectionNext,
        extendSelectionPrevious,
        selectFirst,
        selectLast,
        selectFollowing,
        selectFollowingSamePitch,
        selectInsideCycle,
        selectOverlapped,
        selectEqual,
        selectSimilar,
        selectSameSubpositions,
        selectMuted,
        selectHighest,
        selectLowest,
        // Deleting.
        deleteSelected,
        deleteAndSelectNext,
        deleteDuplicates,
        deleteInsideCycle,
        deleteOutsideCycle,
        deleteOutsideLoop,
        deleteUnselected,
        // Clipboard.
        cut,
        copy,
        paste,
        pasteReplace,
        duplicate,
        // Position, pitch and length.
        moveToPlayhead,
        moveToPlayheadAndSelectNext,
        setNoteStart,
        setNoteEnd,
        splitAtPlayhead,
        splitAtCycle,
        join,
        toggleMute,
        shuffleLeft,
        shuffleRight,
        sameLength,
        sameVelocity,
        toggleSnap,
        undo,
        redo,
        zoomToFit,
        scrollToNotes,
        toggleFollow,
        toggleToolMenu,
        togglePlay,
        returnToStart,
        quantize,
        dequantize,
        legato,
        removeOverlaps,
        toggleTimeHandles,
        defineBrushPattern,
        resetBrushPattern,
        toggleRelativeSnap,
        fineNextDrag,
        scaleQuantize,
        toggleSnapToScale,
        toggleLane,
        toggleColorByVelocity,
        toggleNoteLabels,
        toggleKeyRows,
        clearLane,
        sustainToLength,
        toggleCollapse,
    };
    // Sizes the table of edit commands, which is indexed by the case; a case added after
    // toggleCollapse would index past its end.
    static constexpr int caseCount = static_cast<int>(Case::toggleCollapse) + 1;
    // cycleLane is 13, so this is 14, and a case takes a payload exactly when its number is below
    // it.
    static constexpr int payloadCaseCount = static_cast<int>(Case::cycleLane) + 1;

    using Payload = std::variant<std::monostate, std::int64_t, double, RollTool, RollNudgeValue,
                                 NoteTiming::Transform, std::optional<QuantizeSettings>,
                                 std::optional<GateTime>, NoteVelocity::Transform,
                                 std::optional<PartExpression>>;

    Case kind = Case::selectAll;
    Payload payload;

    // A case without payload; a payload case made so carries its type's empty value.
    static RollCommand of(Case kind) { return {kind, {}}; }
    static RollCommand repeatNotes(std::int64_t copies) { return {Case::repeatNotes, copies}; }
    static RollCommand transpose(std::int64_t semitones) { return {Case::transpose, semitones}; }
    static RollCommand nudge(std::int64_t steps) { return {Case::nudge, steps}; }
    static RollCommand nudgeLength(std::int64_t steps) { return {Case::nudgeLength, steps}; }
    static RollCommand zoomHorizontally(double factor) { return {Case::zoomHorizontally, factor}; }
    static RollCommand zoomVertically(double factor) { return {Case::zoomVertically, factor}; }
    static RollCommand chooseTool(RollTool tool) { return {Case::chooseTool, tool}; }
    static RollCommand setNudgeValue(RollNudgeValue value) { return {Case::setNudgeValue, value}; }
    static RollCommand timing(const NoteTiming::Transform& t) { return {Case::timing, t}; }
    // No settings is a payload of its own: the variant then holds an empty optional, not
    // monostate. Reading either one back with get gives nullopt.
    static RollCommand setQuantize(const std::optional<QuantizeSettings>& settings) {
        return {Case::setQuantize, settings};
    }
    static RollCommand setGateTime(const std::optional<GateTime>& gate) {
        return {Case::setGateTime, gate};
    }
    static RollCommand velocity(const NoteVelocity::Transform& t) { return {Case::velocity, t}; }
    static RollCommand setExpression(const std::optional<PartExpression>& expression) {
        return {Case::setExpression, expression};
    }
    static RollCommand cycleLane(std::int64_t offset) { return {Case::cycleLane, offset}; }

    // Whether the case takes one whole number (copies, semitones, steps, an offset).
    static constexpr bool takesWholeNumber(Case kind) {
        // RollController::runMenuCommand passes its number on for these cases alone and drops the
        // other payload cases, so a new whole-number case must be added here to work from a menu.
        return kind == Case::repeatNotes || kind == Case::transpose || kind == Case::nudge ||
               kind == Case::nudgeLength || kind == Case::cycleLane;
    }

    // The payload of that type, else its empty value.
    template <class T>
    T get() const {
        // The match is by exact type, with no conversion: a payload holding the whole number 2
        // read as double gives 0.0, not 2.0.
        if (const T* value = std::get_if<T>(&payload)) return *value;
        return T{};
    }
};

}  // namespace cadrillo
