/*
 * Plays notes as mixed voices: noteOn picks zones from the shared bank, startVoice turns each into
 * a Voice with its per-frame factors worked out, and render advances the voices and adds them to
 * the caller's buffers. Starts, fades and ends are absolute frames on the clock now_, which render
 * moves on only after all voices have run. voices_ stays in scheduling order, which stealing
 * relies on. Voices point straight into the bank's sample data, so the bank must outlive them.
 */
#include "core/render/SoundSampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/render/SamplerMath.h"

namespace cadrillo {

namespace {

constexpr std::int64_t forever = std::numeric_limits<std::int64_t>::max();

// Rounded to the nearest frame, halves away from zero, kept inside 64 bits.
std::int64_t roundFrames(double frames) {
    const double r = std::round(frames);
    if (std::isnan(r)) return 0;
    return static_cast<std::int64_t>(std::clamp(r, -9e18, 9e18));
}

std::int64_t plus(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    // Overflow needs two operands of one sign, so b alone tells which limit applies: forever plus
    // 10 stays forever.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? forever : std::numeric_limits<std::int64_t>::min();
    return sum;
}

}  // namespace

// Each group's turn begins at -1 so that its first choice is 0. At 48000 Hz a fade lasts 1920
// frames and leaves e^-6, about 0.0025, of the level at its end.
SoundSampler::SoundSampler(std::shared_ptr<const SampleBank> bank, double outputRate)
    : bank_(std::move(bank)),
      outputRate_(outputRate),
      turns_(bank_->groupCount(), -1),
      fadeFrames_(roundFrames(outputRate * SamplerMath::fadeSeconds)),
      fadeK_(std::exp(-SamplerMath::fadeRate / outputRate)) {
    voices_.reserve(SamplerMath::reservedVoices);
}

bool SoundSampler::matches(std::size_t zone, std::uint8_t velocity) const {
    const auto& z = bank_->meta().zones[zone];
    return z.velLo <= velocity && velocity <= z.velHi;
}

void SoundSampler::noteOn(std::uint8_t key, std::uint8_t velocity, SampleFrames offset,
                          SampleFrames length, double gain, double dampen, double pan) {
    // The bank masks the key to 7 bits, so 200 would sound as 72.
    if (key > 127) return;
    ++batches_;
    const std::int64_t startFrame = plus(now_, std::max<std::int64_t>(offset.value(), 0));
    const auto& zones = bank_->zones(key);
    for (std::size_t z : zones.plain)
        if (matches(z, velocity))
            startVoice(z, key, velocity, startFrame, length.value(), gain, dampen, pan);
    for (const auto& group : zones.groups) {
        // The turn counts among the zones that match this velocity, not all zones. With three
        // matching it runs 0, 1, 2, 0; a single match sets it to 0, and no match leaves it alone.
        std::int64_t matching = 0;
        for (std::size_t z : group.zones)
            matching += matches(z, velocity) ? 1 : 0;
        if (matching == 0) continue;
        auto& turn = turns_[static_cast<std::size_t>(group.id)];
        const std::int64_t u = matching == 1 ? 0 : ((turn + 1) % matching + matching) % matching;
        turn = u;
        std::int64_t seen = 0;
        for (std::size_t z : group.zones) {
            if (!matches(z, velocity)) continue;
            if (seen++ == u) {
                startVoice(z, key, velocity, startFrame, length.value(), gain, dampen, pan);
                break;
            }
        }
    }
}

void SoundSampler::startVoice(std::size_t zoneIndex, std::uint8_t key, std::uint8_t velocity,
                              std::int64_t startFrame, std::int64_t length, double noteGain,
                              double dampen, double pan) {
    const auto& zone = bank_->meta().zones[zoneIndex];
    const auto& channels = bank_->channels();
    const std::int64_t s = zone.sample;
    // These checks come before choking and stealing, so a zone that cannot sound leaves the other
    // voices alone.
    if (s < 0 || s >= static_cast<std::int64_t>(channels.size()) ||
        s >= static_cast<std::int64_t>(bank_->rates().size()))
        return;
    const auto& sampleChannels = channels[static_cast<std::size_t>(s)];
    if (sampleChannels.empty() || sampleChannels.front().empty()) return;

    // A new voice of an exclusive group chokes the group's others, but not those of its
    // own note.
    if (zone.exclusive) {
        // The fade begins at the new voice's start, which may lie ahead; a voice already marked
        // keeps its own fade.
        for (auto& v : voices_) {
            if (v.exclusive == zone.exclusive && v.batch != batches_ && !v.fadeAt) {
                v.fadeAt = startFrame;
                v.end = std::min(v.end, plus(startFrame, fadeFrames_));
            }
        }
    }

    // Steal from the earliest scheduled so that with this one at most 48 sound unfaded.
    std::int64_t unfaded = 0;
    for (const auto& v : voices_)
        unfaded += v.fadeAt ? 0 : 1;
    for (auto it = voices_.begin(); unfaded >= SamplerMath::maxUnfadedVoices && it != voices_.end();
         ++it) {
        if (it->fadeAt) continue;
        it->fadeAt = now_;
        it->end = std::min(it->end, plus(now_, fadeFrames_));
        --unfaded;
    }
    // Fading voices still take up room; at 96 the first in the list goes at once, without a fade.
    if (voices_.size() >= static_cast<std::size_t>(SamplerMath::maxVoices))
        voices_.erase(voices_.begin());

    Voice v;
    v.sample = s;
    v.key = key;
    v.frames = static_cast<std::int64_t>(sampleChannels.front().size());
    // frames comes from the first channel and bounds reads from both, so with a shorter second
    // channel the sample plays as mono.
    v.stereo = sampleChannels.size() >= 2 && sampleChannels[1].size() >= sampleChannels[0].size();
    v.left = sampleChannels.front().data();
    v.right = v.stereo ? sampleChannels[1].data() : v.left;
    v.start = startFrame;
    v.exclusive = zone.exclusive;
    v.batch = batches_;
    v.oneShot = zone.oneShot;

    const double curve = SamplerMath::velocityCurve(velocity, zone.velHi, zone.layered);
    v.peak = SamplerMath::gain(bank_->meta().gain, noteGain, curve, zone.attenuation);

    std::optional<SamplerMath::Damping> damping;
    if (zone.oneShot && dampen > 0) damping = SamplerMath::damping(dampen);

    const double ratio = SamplerMath::pitchRatio(key, zone.root, zone.tune);
    // Source frames per output frame: a 44100 Hz sample an octave up at 48000 Hz output steps by
    // 1.8375.
    v.step = bank_->rates()[static_cast<std::size_t>(s)] * ratio / outputRate_;

    const double p = std::clamp(pan + zone.pan, -1.0, 1.0);
    if (p != 0) {
        if (!v.stereo) {
            // Equal-power pan: the squares of a and d add up to 1, and p 0.5 gives about 0.38 left
            // and 0.92 right.
            const double theta = (p + 1) * std::numbers::pi / 4;
            v.a = static_cast<float>(std::cos(theta));
            v.d = static_cast<float>(std::sin(theta));
        } else if (p < 0) {
            // Panned left, a stereo sample folds its right channel into the left output instead of
            // losing it: at -1 b is 1 and d is 0.
            const double theta = (p + 1) * std::numbers::pi / 2;
            v.b = static_cast<float>(std::cos(theta));
            v.d = static_cast<float>(std::sin(theta));
        } else {
            const double theta = p * std::numbers::pi / 2;
            v.a = static_cast<float>(std::cos(theta));
            v.c = static_cast<float>(std::sin(theta));
        }
    }

    // Loop points become positions in the cut sample: start 4000 with a loop of 5000 to 9000 gives
    // 1000 to 5000.
    if (zone.loop && zone.loopStart < zone.loopEnd)
        v.loop = std::pair{static_cast<double>(zone.loopStart - zone.start),
                           static_cast<double>(zone.loopEnd - zone.start)};

    v.attack = zone.attack * outputRate_;
    v.hold = zone.hold * outputRate_;
    v.hasDecay = zone.decay > 0 && zone.sustain < 1;
    // After zone.decay seconds the distance to the sustain level is a thousandth of what it was.
    v.decayK = zone.decay > 0 ? std::exp(-1 / (outputRate_ * zone.decay / SamplerMath::ln1000)) : 1;
    v.sustainLevel = v.peak * zone.sustain;
    v.releaseAt = static_cast<double>(length);
    v.releaseK = std::exp(-1 / (outputRate_ * std::max(zone.release / SamplerMath::ln1000, 0.001)));
    v.dampHold = outputRate_ * SamplerMath::dampHoldSeconds;
    v.releaseTail =
        roundFrames(outputRate_ * std::min(zone.release, SamplerMath::maxReleaseSeconds));
    if (damping) v.dampK = std::exp(-1 / (outputRate_ * damping->seconds));

    // Seven time constants leave about 0.0009 of the level. An undamped one-shot gets no planned
    // end, and other notes end after their length and release tail.
    if (damping)
        v.end =
            plus(startFrame,
                 roundFrames(outputRate_ * (7 * damping->seconds + SamplerMath::dampHoldSeconds)));
    else if (zone.oneShot)
        v.end = forever;
    else
        v.end = plus(plus(startFrame, length), v.releaseTail);

    if (damping) {
        // Held under half the output rate, where sin(w) stays positive; at 32000 Hz the limit is
        // 15984.
        const double f = std::min(damping->cutoffHz, outputRate_ * 0.5 * 0.999);
        const double w = 2 * std::numbers::pi * f / outputRate_;
        const double alpha = std::sin(w) / 2.2440369086039267;
        const double a0 = 1 + alpha;
        const double cs = std::cos(w);
        // All coefficients are divided by a0. The b terms add up to the same as 1 + a1 + a2, so a
        // steady input passes at full level.
        Biquad q;
        q.b0 = static_cast<float>((1 - cs) / 2 / a0);
        q.b1 = static_cast<float>((1 - cs) / a0);
        q.b2 = q.b0;
        q.a1 = static_cast<float>(-2 * cs / a0);
        q.a2 = static_cast<float>((1 - alpha) / a0);
        v.filter = q;
    }
    voices_.push_back(v);
}

void SoundSampler::renderVoice(Voice& v, float* left, float* right, std::int64_t n) const {
    // A voice whose fade comes no later than its start is dropped unheard.
    if (v.fadeAt && *v.fadeAt <= v.start) {
        v.finished = true;
        return;
    }
    for (std::int64_t j = 0; j < n; ++j) {
        const std::int64_t t = now_ + j;
        if (t < v.start) continue;
        if (t >= v.end) {
            v.finished = true;
            return;
        }
        const auto age = static_cast<double>(t - v.start);

        double e;
        if (!v.oneShot) {
            // Release is tested first, so a note let go during its attack falls from the level
            // reached, not from the peak.
            if (age >= v.releaseAt)
                e = v.level * v.releaseK;
            else if (age < v.attack)
                e = v.peak * age / v.attack;
            else if (age < v.attack + v.hold || !v.hasDecay)
                e = v.peak;
            else
                e = v.sustainLevel +
                    ((age < v.attack + v.hold + 1 ? v.peak : v.level) - v.sustainLevel) * v.decayK;
            // Kept for the next frame. The first decay frame uses the peak instead, as the last
            // attack frame is still short of it.
            v.level = e;
        } else if (v.dampK && age >= v.dampHold) {
            e = *v.dampK * (age < v.dampHold + 1 ? v.peak : v.level);
            v.level = e;
        } else {
            e = v.peak;
        }

        if (v.fadeAt && t >= *v.fadeAt) {
            // The first faded frame starts from the envelope; later ones follow the fade's own
            // value and no longer the envelope.
            e = fadeK_ * (v.fading ? v.fadeFrom : e);
            v.fading = true;
            v.fadeFrom = e;
        }

        // A loop that starts before the sample (its start after the loop start in the
        // description) would read before the data: such a voice ends there.
        if (!(v.pos >= 0) || v.pos >= static_cast<double>(v.frames)) {
            v.finished = true;
            return;
        }
        const auto i = static_cast<std::int64_t>(v.pos);
        if (i + 1 >= v.frames && !v.loop) {
            v.finished = true;
            return;
        }
        const std::int64_t i2 = std::min(i + 1, v.frames - 1);
        const auto f = static_cast<float>(v.pos - static_cast<double>(i));
        float l = v.left[i] + (v.left[i2] - v.left[i]) * f;
        float r = v.right[i] + (v.right[i2] - v.right[i]) * f;

        if (v.filter) {
            auto& q = *v.filter;
            const float yl = q.b0 * l + q.b1 * q.x1.first + q.b2 * q.x2.first - q.a1 * q.y1.first -
                             q.a2 * q.y2.first;
            const float yr = q.b0 * r + q.b1 * q.x1.second + q.b2 * q.x2.second -
                             q.a1 * q.y1.second - q.a2 * q.y2.second;
            q.x2 = q.x1;
            q.x1 = {l, r};
            q.y2 = q.y1;
            q.y1 = {yl, yr};
            l = yl;
            r = yr;
        }

        const auto level = static_cast<float>(e);
        left[j] += (v.a * l + v.b * r) * level;
        right[j] += (v.c * l + v.d * r) * level;

        v.pos += v.step * bend_;
        // Subtracting the loop length keeps the fraction: with a loop of 1000 to 5000, 5000.5 goes
        // on at 1000.5.
        if (v.loop && v.pos >= v.loop->second) v.pos -= v.loop->second - v.loop->first;
    }
}

void SoundSampler::render(float* left, float* right, SampleFrames frames) {
    const std::int64_t n = std::max<std::int64_t>(frames.value(), 0);
    for (auto& v : voices_)
        renderVoice(v, left, right, n);
    now_ += n;
    std::erase_if(voices_, [](const Voice& v) { return v.finished; });
}

// Voices still waiting to start are marked no later than their start, so renderVoice drops them
// unheard.
void SoundSampler::fadeAll() {
    for (auto& v : voices_) {
        if (v.fadeAt) continue;
        v.fadeAt = now_;
        v.end = std::min(v.end, plus(now_, fadeFrames_));
    }
}

void SoundSampler::release(std::uint8_t key) {
    for (auto& v : voices_) {
        if (v.key != key || v.oneShot || v.start > now_) continue;
        const auto age = static_cast<double>(now_ - v.start);
        if (age >= v.releaseAt) continue;
        // The next rendered frame begins the release: a note of 48000 frames let go at age 12000
        // falls from there.
        v.releaseAt = age;
        v.end = std::min(v.end, plus(now_, v.releaseTail));
    }
}

std::size_t SoundSampler::soundingCount() const {
    // Scheduled voices count too, while those marked to fade later do not.
    return static_cast<std::size_t>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.fadeAt; }));
}

void SoundSampler::dropScheduled(SampleFrames frames) {
    const std::int64_t limit = plus(now_, frames.value());
    // A voice starting exactly at the limit stays.
    std::erase_if(voices_, [&](const Voice& v) { return v.start > limit; });
}

}  // namespace cadrillo
