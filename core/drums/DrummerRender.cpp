/*
 * Turns planned slots into playable hits in three stages. A first pass notes where kick and snare
 * sound, a second gives each slot its velocity and then its position, and a sort puts the hits in
 * playing order. Random variation is drawn from the seed and the slot's own coordinates, with a
 * different leading number for ghost level, velocity and timing so that the draws stay separate.
 */
#include "core/drums/DrummerRender.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace cadrillo::Drummer {

namespace {

using V = DrumVoice;
using Kind = Slot::Role::Kind;

double defaultVelocity(const Slot& slot, std::uint32_t seed) {
    switch (slot.role.kind()) {
        case Kind::main:
            return 100;
        case Kind::accent:
            return 118;
        case Kind::extra:
            return 82;
        case Kind::ghost:
            return 28 + 17 * unitRandom(seed, {3, slot.bar, slot.step});
        case Kind::fill:
            break;
    }
    return slot.role.level().value_or(100);
}

// Time-keeping sounds that an off-beat main hit plays softer.
bool keepsTime(V voice) {
    return isTimeVoice(voice) || voice == V::shaker || voice == V::tambourine;
}

}  // namespace

// Only a position on an odd multiple of the swing unit is delayed. With swing 60 on eighths,
// position 0.5 is multiple 1 and moves by 0.6 * 2/3 * 0.5 = 0.2; position 0.25 falls between
// multiples and stays.
QuarterNotes swingDelay(const DrummerSettings& s, std::int64_t perBeat, QuarterNotes position) {
    if (s.swing < 1 || perBeat != 4) return QuarterNotes(0);
    const double unit = s.swingSixteenths ? 0.25 : 0.5;
    const double q = position.value() / unit;
    const double n = std::round(q);
    if (std::abs(q - n) < 0.001 && std::fmod(n, 2) != 0)
        return QuarterNotes(static_cast<double>(s.swing) / 100 * 2 / 3 * unit);
    return QuarterNotes(0);
}

std::vector<DrummerHit> render(std::span<const Slot> slots, const DrummerSettings& s,
                               std::int64_t perBeat, double Q) {
    // Which of kick and snare plays at each position; a snare is never overwritten.
    std::unordered_map<std::int64_t, bool> snareAt;
    for (const auto& slot : slots) {
        if (!isKickSnareVoice(slot.voice) || slot.role.kind() == Kind::ghost) continue;
        auto& snare = snareAt[slot.positionKey()];
        // A lone kick still leaves an entry, holding false. The crash cap below tells that apart
        // from no entry at all.
        snare = snare || slot.voice != V::kick;
    }

    const bool revised = s.generator >= 3;
    const double loudness = static_cast<double>(s.loudness);
    // At loudness 80 a planned velocity is scaled by 1.0 and a given one by 1.11.
    const double fNone = loudness * 0.5 / 100 + 0.6;
    const double fGiven = loudness * 0.7 / 100 + 0.55;
    const double h = static_cast<double>(s.humanize) / 100;
    const double feelShift = static_cast<double>(s.feel) / 50 * 0.04;
    const double range = revised ? 24 : 12;
    const double lastPos = Q - 0.001;
    const auto dynamics = static_cast<double>(s.dynamics);
    const double stepLength = 1.0 / static_cast<double>(perBeat);

    std::vector<DrummerHit> hits;
    hits.reserve(slots.size());
    for (const auto& slot : slots) {
        const auto kind = slot.role.kind();
        const bool given = slot.velocity.has_value();
        double v = given ? *slot.velocity : defaultVelocity(slot, s.seed);
        if (revised && slot.piece && isCrashVoice(slot.voice) &&
            (kind == Kind::main || kind == Kind::accent || kind == Kind::extra)) {
            if (slot.step == 0) {
                v = std::max(v, 116.0);
            } else {
                // A crash away from the bar's start is held down unless a drum supports it. An
                // extra crash at 82 drops to 58 alone on a beat, but keeps 82 over a kick.
                double cap = slot.step % perBeat == 0 ? 58 : 44;
                if (auto it = snareAt.find(slot.positionKey()); it != snareAt.end())
                    cap = it->second ? 100 : 84;
                v = std::min(v, cap);
            }
        }
        if (kind == Kind::main && !given && slot.step % perBeat != 0 && keepsTime(slot.voice))
            v = 68;

        const auto d = static_cast<std::int64_t>(slot.voice);
        const double j =
            given ? 0 : range * h * (2 * unitRandom(s.seed, {4, d, slot.bar, slot.step}) - 1);
        const double f = given ? fGiven : fNone;
        // Dynamics stretch the distance from the scaled value of 100. At loudness 80 without
        // humanize, a 68 becomes 84 at dynamics 50 and 36 at 200.
        const double x = std::round(f * 100 + (f * v + j - f * 100) * dynamics / 100);
        // Limited before the cast; a MIDI note-on with velocity 0 would mean note-off.
        const auto velocity = static_cast<std::uint8_t>(x <= 1 ? 1 : (x > 127 ? 127 : x));

        const double p = static_cast<double>(slot.step) * stepLength;
        const double w = swingDelay(s, perBeat, QuarterNotes(p)).value();
        // Recorded timing is fully restored from humanize 50 upwards.
        const double t = given
                             ? std::min(2 * h, 1.0) * slot.recorded.value()
                             : h * (2 * unitRandom(s.seed, {5, d, slot.bar, slot.step}) - 1) * 0.02;
        double local = feelShift + (p + (slot.offset.value() + w)) + t;
        // From generator 3 on, an early hit may cross into the previous bar.
        if (revised)
            local = std::min(local, lastPos);
        else
            local = local <= 0 ? 0 : std::min(local, lastPos);
        double position = static_cast<double>(slot.bar) * Q + local;
        if (position <= 0) position = 0;
        hits.push_back({slot.voice, QuarterNotes(position), velocity});
    }
    std::sort(hits.begin(), hits.end(), [](const DrummerHit& a, const DrummerHit& b) {
        if (a.position != b.position) return a.position < b.position;
        return midiNote(a.voice) < midiNote(b.voice);
    });
    return hits;
}

}  // namespace cadrillo::Drummer
