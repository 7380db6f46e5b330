/*
 * Edits lists of controller events and hands back new lists, leaving the input as it was. Drawing
 * a ramp clears the lane between two positions and fills it with evenly spaced events. The pedal
 * conversion sorts the sustain events, pairs presses with releases into spans, and stretches notes
 * that end inside one. Both rely on the same stable sort by position, and positions within the
 * tolerance count as equal when a lane is cleared or read.
 */
#include "core/editing/ControllerEditing.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "core/editing/EditingMath.h"

namespace cadrillo::ControllerEditing {

namespace {

constexpr QuarterNotes defaultRampStep = QuarterNotes(1.0 / 16);
constexpr ControllerKind sustain = ControllerKind::cc(64);
// 64 and above hold the pedal down.
constexpr std::int64_t pedalDown = 64;

}  // namespace

std::vector<ControllerEvent> drawRamp(const std::vector<ControllerEvent>& events,
                                      ControllerKind kind, std::int64_t startValue,
                                      std::int64_t endValue, QuarterNotes from, QuarterNotes to,
                                      QuarterNotes step) {
    // A position that is not finite reads as the part's start.
    from = editing::finiteOrZero(from);
    to = editing::finiteOrZero(to);
    const bool forward = from <= to;
    // A ramp drawn right to left is turned round together with its values, so the loop below can
    // run upwards.
    const QuarterNotes lo = forward ? from : to, hi = forward ? to : from;
    const double vLo = static_cast<double>(forward ? startValue : endValue);
    const double vHi = static_cast<double>(forward ? endValue : startValue);
    if (!(step > QuarterNotes(0)) || !editing::isFinite(step)) step = defaultRampStep;

    std::vector<ControllerEvent> out;
    for (const auto& e : events) {
        // The tolerance takes in old events at the very edges, which would otherwise remain beside
        // the new ones.
        const bool inRamp = e.kind == kind && e.position >= lo - QuarterNotes(editing::tolerance) &&
                            e.position <= hi + QuarterNotes(editing::tolerance);
        if (!inRamp) out.push_back(e);
    }
    const auto highest = kind.valueRange().highest;
    // Counted rather than summed, so that no step drifts off its place.
    for (double i = 0;; ++i) {
        const QuarterNotes p = lo + i * step;
        if (!(p <= hi + QuarterNotes(editing::tolerance))) break;
        // A ramp of no width would divide zero by zero; it writes one event with the end value
        // instead. From 20 to 100 over one quarter in steps of 0.25, the values are 20, 40, 60, 80
        // and 100.
        const double f = hi == lo ? 1.0 : (p - lo) / (hi - lo);
        const double v = std::round(f * (vHi - vLo) + vLo);
        out.push_back({kind, p, editing::clampedWhole(v, 0, highest, 0)});
    }
    return sortedByPosition(std::move(out));
}

std::vector<ControllerEvent> removing(const std::vector<ControllerEvent>& events,
                                      ControllerKind kind) {
    std::vector<ControllerEvent> out;
    for (const auto& e : events)
        if (!(e.kind == kind)) out.push_back(e);
    return out;
}

std::optional<std::int64_t> valueAt(const std::vector<ControllerEvent>& events, ControllerKind kind,
                                    QuarterNotes position) {
    std::optional<std::int64_t> value;
    // The last match in list order wins, so the events have to be sorted by position.
    for (const auto& e : events)
        if (e.kind == kind && e.position <= position + QuarterNotes(editing::tolerance))
            value = e.value;
    return value;
}

SustainedNotes sustainToLength(const std::vector<PartNote>& notes,
                               const std::vector<ControllerEvent>& events) {
    struct Span {
        QuarterNotes start;
        QuarterNotes end;  // infinite while the pedal never comes up
    };
    std::vector<ControllerEvent> pedal;
    SustainedNotes out;
    for (const auto& e : events) {
        if (e.kind == sustain)
            pedal.push_back(e);
        else
            out.events.push_back(e);
    }
    pedal = sortedByPosition(std::move(pedal));

    std::vector<Span> spans;
    bool down = false;
    for (const auto& e : pedal) {
        // Further values of 64 or more while the pedal is down open no new span: 64, 100, 0 makes
        // a single span from the first event to the last.
        if (!down && e.value >= pedalDown) {
            spans.push_back({e.position, QuarterNotes(std::numeric_limits<double>::infinity())});
            down = true;
        } else if (down && e.value < pedalDown) {
            spans.back().end = e.position;
            down = false;
        }
    }

    out.notes = notes;
    for (auto& note : out.notes) {
        const QuarterNotes end = note.start + note.length;
        for (const auto& span : spans) {
            // A note ending exactly when the pedal goes down is held; one ending exactly when it
            // comes up is not.
            if (!(span.start <= end && end < span.end)) continue;
            // With the pedal down from 1 to 3, a note from 0.5 to 1.5 grows to length 2.5. An
            // infinite end leaves the length alone.
            if (editing::isFinite(span.end)) note.length = span.end - note.start;
            // Spans do not overlap, so one match is enough. The stretched note is not tested
            // again, even if the pedal goes down anew where it now ends.
            break;
        }
    }
    return out;
}

std::vector<ControllerEvent> sortedByPosition(std::vector<ControllerEvent> events) {
    // Positions compared in a total order, so that even a NaN sorts safely.
    std::stable_sort(events.begin(), events.end(),
                     [](const ControllerEvent& a, const ControllerEvent& b) {
                         // Weak order treats -0 and 0 as the same position, so events there also
                         // keep their order.
                         return std::weak_order(a.position.value(), b.position.value()) < 0;
                     });
    return events;
}

}  // namespace cadrillo::ControllerEditing
