/*
 * Plays a DAWProgram on the render thread and takes requests for it from the main thread. Each
 * render call works one cycle ahead: the last plan becomes the current one, then the schedule
 * advances and notes, clicks and audio positions are set up for the following cycle. The calls
 * that fill the lanes' buffers use the current plan, so they come after it. The render side only
 * tries the locks; a request it can't fetch stays for a later cycle. A replaced program goes from
 * program_ to holding_ while its samplers fade, then to retired_ for the main thread to free.
 */
#include "core/multitrack/DAWRenderState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cadrillo {

namespace {

constexpr double tolerance = 1e-9;

std::int64_t roundFrame(double frame) {
    return static_cast<std::int64_t>(std::round(frame));
}

}  // namespace

// The fade lasts 30 ms, 1440 frames at 48000, and at least 1 because renderFade divides by it.
// Minus infinity stands for no count-in and NaN for no awaited downbeat.
DAWRenderState::DAWRenderState(double sampleRate)
    : sampleRate_(sampleRate),
      fadeFrames_(std::max<std::int64_t>(1, static_cast<std::int64_t>(sampleRate * 0.03))),
      countInEnd_(-std::numeric_limits<double>::infinity()),
      downbeat_(std::numeric_limits<double>::quiet_NaN()),
      scratchL_(scratchFrames),
      scratchR_(scratchFrames),
      click_(sampleRate) {}

// ---- Main thread ----

void DAWRenderState::handOver(std::shared_ptr<DAWProgram> program) {
    // Frees the retired program on this thread and empties its slot. While the slot is full,
    // retireHeld can't let go of the next replaced program, and render then installs no new one.
    takeRetired();
    {
        std::lock_guard lock(pendingMutex_);
        std::swap(pending_.program, program);
    }
    // The program replaced before the render side took it goes here, unlocked.
}

std::shared_ptr<DAWProgram> DAWRenderState::takeRetired() {
    std::lock_guard lock(retiredMutex_);
    return std::move(retired_);
}

void DAWRenderState::requestPlay(QuarterNotes from) {
    std::lock_guard lock(pendingMutex_);
    // Overwrites a request not yet taken, so the last one before a cycle wins.
    pending_.transport = Transport{true, from.value()};
}

void DAWRenderState::requestStop() {
    std::lock_guard lock(pendingMutex_);
    pending_.transport = Transport{false, 0};
}

bool DAWRenderState::audition(const Audition& audition) {
    std::lock_guard lock(auditionsMutex_);
    if (auditionCount_ >= auditionRoom) return false;
    auditions_[auditionCount_++] = audition;
    return true;
}

void DAWRenderState::setCountInEnd(std::optional<QuarterNotes> end) {
    countInEnd_.store(end ? end->value() : -std::numeric_limits<double>::infinity(),
                      std::memory_order_relaxed);
}

void DAWRenderState::setDownbeat(std::optional<QuarterNotes> position) {
    downbeat_.store(position ? position->value() : std::numeric_limits<double>::quiet_NaN(),
                    std::memory_order_relaxed);
}

bool DAWRenderState::downbeatPending() const {
    return !std::isnan(downbeat_.load(std::memory_order_relaxed));
}

std::optional<std::int64_t> DAWRenderState::fadeLeft(const UUID& lane) const {
    if (!program_) return std::nullopt;
    const auto index = program_->laneIndex(lane);
    if (index == DAWProgram::noLane || !program_->laneRender_[index].fading) return std::nullopt;
    return program_->laneRender_[index].fadeLeft;
}

// ---- Render thread ----

void DAWRenderState::render(SampleFrames frames, HostTime hostTime) {
    const std::int64_t n = frames.value();
    // Comes first, since emptying holding_ here lets a waiting program be taken in the same cycle.
    retireHeld(frames);

    std::shared_ptr<DAWProgram> program;
    std::optional<Transport> transport;
    {
        std::unique_lock lock(pendingMutex_, std::try_to_lock);
        if (lock.owns_lock()) {
            // A new program waits while the last replaced one is still held.
            if (pending_.program && !holding_) program = std::move(pending_.program);
            transport = pending_.transport;
            pending_.transport.reset();
        }
    }
    // The program goes in before the transport is handled, so a play request fetched along with it
    // starts on the new program.
    if (program) install(std::move(program));
    if (transport) {
        if (transport->play)
            startPlaying(transport->from);
        else
            stopPlaying();
    }

    // Has to follow the transport: a start or stop clears next_, which leaves now_ empty and
    // renderAudio silent for this cycle. Notes planned below also begin one cycle later, so both
    // stay in step.
    now_ = next_;
    next_.reset();
    click_.nextCycle();
    takeAuditions(frames);

    if (schedule_ && program_) {
        // Read before advance, which moves the schedule on to the end of the planned cycle.
        const double p0 = schedule_->position().value();
        const double fpq = schedule_->framesPerQuarter();
        schedule_->advance(frames, program_->hits_);
        const auto wrap = schedule_->wrapFrame();
        const bool wrapped = wrap.has_value() && schedule_->loop().has_value();
        Segments segments;
        segments.aPosition = p0;
        segments.framesPerQuarter = fpq;
        if (wrapped) {
            segments.bFrame = wrap->value();
            segments.bPosition = schedule_->loop()->start.value();
        }
        next_ = segments;
        planClick(p0, fpq, n, wrapped ? std::optional<std::int64_t>(wrap->value()) : std::nullopt);
        answerDownbeat(p0, fpq, n, hostTime);
        startNotes(fpq, n);
        // Publishes where the current cycle begins, not the one just planned.
        if (now_) position_.store(now_->aPosition, std::memory_order_relaxed);
    }
}

// Passes the replaced program on once no fade reads its samplers. With the lock taken or the slot
// still full it stays held, so that it isn't freed on this thread. At 48000 the limit on waiting
// for fades is 1440 + 8192 = 9632 frames.
void DAWRenderState::retireHeld(SampleFrames frames) {
    if (!holding_) return;
    // A fade whose lane no node renders any more would keep the program forever.
    if (fadesRunning_ > 0 && holdingAge_ > fadeFrames_ + 2 * DAWProgram::maxFrames) clearFades();
    if (fadesRunning_ == 0) {
        std::unique_lock lock(retiredMutex_, std::try_to_lock);
        if (lock.owns_lock() && !retired_) retired_ = std::move(holding_);
    }
    holdingAge_ += frames.value();
}

// Needs holding_ to be empty, which render checks. The fading pointers don't own their samplers,
// so the old program must stay in holding_ until they are cleared. Nothing fades while stopped, or
// where both programs share a lane's sampler.
void DAWRenderState::install(std::shared_ptr<DAWProgram> program) {
    std::shared_ptr<DAWProgram> old = std::move(program_);
    program_ = std::move(program);
    if (old && schedule_) {
        for (std::size_t i = 0; i < program_->lanes_.size(); ++i) {
            const auto before = old->laneIndex(program_->lanes_[i].id);
            if (before == DAWProgram::noLane) continue;
            LaneSampler* replaced = old->lanes_[before].sampler.get();
            if (!replaced || replaced == program_->lanes_[i].sampler.get()) continue;
            program_->laneRender_[i] = {0, replaced, fadeFrames_};
            ++fadesRunning_;
        }
    }
    if (old) {
        holding_ = std::move(old);
        holdingAge_ = 0;
    }
    if (startWhenLoaded_) {
        const double at = *startWhenLoaded_;
        startWhenLoaded_.reset();
        startPlaying(at);
        return;
    }
    if (!schedule_) return;
    // With an equal tempo the schedule runs on and just views the new lists; another tempo needs a
    // new schedule from the same position. Either way it must leave the old program's lists before
    // that program is freed.
    if (holding_ && holding_->bpm() == program_->bpm())
        schedule_->viewEvents(program_->timeline_, program_->loop_);
    else
        schedule_ = DAWSchedule::viewing(program_->timeline_, program_->loop_, program_->bpm_,
                                         sampleRate_, schedule_->position());
}

// Without a program the position waits in startWhenLoaded_, and install starts from it.
void DAWRenderState::startPlaying(double position) {
    clearFades();
    if (!program_) {
        startWhenLoaded_ = position;
        return;
    }
    releaseVoices();
    schedule_ = DAWSchedule::viewing(program_->timeline_, program_->loop_, program_->bpm_,
                                     sampleRate_, QuarterNotes(position));
    // Drops the cycle already planned from the old position.
    next_.reset();
    position_.store(schedule_->position().value(), std::memory_order_relaxed);
}

void DAWRenderState::stopPlaying() {
    clearFades();
    schedule_.reset();
    next_.reset();
    startWhenLoaded_.reset();
    click_.reset();
    releaseVoices();
}

void DAWRenderState::releaseVoices() {
    if (!program_) return;
    for (const auto& lane : program_->lanes_)
        if (lane.sampler) lane.sampler->releaseAll();
}

// Pointers and count have to be cleared together: retireHeld goes by the count alone, so a pointer
// left behind could outlast its sampler. The fading sound is cut off at once.
void DAWRenderState::clearFades() {
    if (program_)
        for (auto& lane : program_->laneRender_)
            lane.fading = nullptr;
    fadesRunning_ = 0;
}

// Holds the lock just for the copy and plays afterwards. The notes start at `frames`, the first
// frame of the next cycle, and last half a second, 24000 frames at 48000. They sound while stopped
// too, but are dropped when there is no program.
void DAWRenderState::takeAuditions(SampleFrames frames) {
    {
        std::unique_lock lock(auditionsMutex_, std::try_to_lock);
        if (lock.owns_lock()) {
            for (std::size_t i = 0; i < auditionCount_ && heardCount_ < auditionRoom; ++i)
                heard_[heardCount_++] = auditions_[i];
            auditionCount_ = 0;
        }
    }
    if (program_) {
        const auto length = SampleFrames(static_cast<std::int64_t>(sampleRate_ * 0.5));
        for (std::size_t i = 0; i < heardCount_; ++i) {
            const auto lane = program_->laneIndex(heard_[i].lane);
            if (lane == DAWProgram::noLane) continue;
            if (LaneSampler* s = program_->lanes_[lane].sampler.get())
                s->sampler.noteOn(heard_[i].pitch, heard_[i].velocity, frames, length, 1, 0, 0);
        }
    }
    heardCount_ = 0;
}

// Plans the ticks from position `from`, which falls on firstFrame, up to endFrame. With a beat of
// 1, 24000 frames per quarter and 4096 frames from 3.9, the range ends near 4.07, so tick 4 lands
// on frame 2400, accented in 4/4.
void DAWRenderState::planTicks(double from, double fpq, std::int64_t firstFrame,
                               std::int64_t endFrame) {
    const double beat = program_->beat();
    const std::int64_t perBar = program_->beatsPerBar();
    const double countInEnd = countInEnd_.load(std::memory_order_relaxed);
    const bool on = clickOn_.load(std::memory_order_relaxed);
    const double until = from + static_cast<double>(endFrame - firstFrame) / fpq;
    // The tolerance takes in a tick that rounding put a hair before the start and leaves one a
    // hair before the end to the next stretch, so a tick on the border isn't lost or doubled.
    for (auto i = static_cast<std::int64_t>(std::ceil(from / beat - tolerance));
         beat * static_cast<double>(i) < until - tolerance; ++i) {
        const double at = beat * static_cast<double>(i);
        // With the click off, the ticks before the count-in's end still sound.
        if (!on && !(at < countInEnd - tolerance)) continue;
        const std::int64_t frame =
            std::clamp(firstFrame + roundFrame(fpq * (at - from)), firstFrame, endFrame - 1);
        // Beats of a count-in before 0 have negative numbers, and % keeps the sign: in 4/4, beat
        // -3 becomes 1 and beat -4 becomes 0, the accent.
        const bool accent = ((i % perBar) + perBar) % perBar == 0;
        if (!click_.plan({frame, accent})) return;
    }
}

void DAWRenderState::planClick(double from, double fpq, std::int64_t frames,
                               std::optional<std::int64_t> wrap) {
    if (!(program_->beat() > 0) || !(fpq > 0) || frames <= 0) return;
    if (!wrap) {
        planTicks(from, fpq, 0, frames);
        return;
    }
    if (*wrap > 0) planTicks(from, fpq, 0, *wrap);
    // From the wrap frame on, positions count from the loop's start again.
    planTicks(schedule_->loop()->start.value(), fpq, *wrap, frames);
}

// Answers once the awaited position lies before the planned cycle's end; one already passed counts
// as the cycle's start. The planned cycle is a whole cycle after hostTime, hence frames + f: with
// 512 frames and f = 240 at 48000 that is 752 frames, about 15.7 ms.
void DAWRenderState::answerDownbeat(double from, double fpq, std::int64_t frames,
                                    HostTime hostTime) {
    const double d = downbeat_.load(std::memory_order_relaxed);
    if (std::isnan(d) || !(d < from + static_cast<double>(frames) / fpq - tolerance)) return;
    const std::int64_t f = std::max<std::int64_t>(0, roundFrame(fpq * (d - from)));
    const Seconds later(static_cast<double>(frames + f) / sampleRate_);
    downbeatHost_.store(HostTime(hostTime.value() + toHostTime(later).value()),
                        std::memory_order_relaxed);
    downbeat_.store(std::numeric_limits<double>::quiet_NaN(), std::memory_order_relaxed);
}

// A hit's event number indexes both timeline_ and eventLane_. Its frame counts within the planned
// cycle, so the current cycle's frames are added. Lengths become frames at the present tempo: half
// a quarter at 24000 frames per quarter is 12000.
void DAWRenderState::startNotes(double fpq, std::int64_t frames) {
    for (const auto& hit : program_->hits_) {
        const auto lane = program_->eventLane_[hit.event];
        if (lane == DAWProgram::noLane) continue;
        LaneSampler* s = program_->lanes_[lane].sampler.get();
        if (!s) continue;
        const DAWNoteEvent& e = program_->timeline_[hit.event];
        const auto at = SampleFrames(frames + hit.frame.value());
        if (s->punch && e.intensity) s->punch->noteIntensity(*e.intensity, at);
        s->sampler.noteOn(e.pitch, e.velocity, at,
                          SampleFrames(static_cast<std::int64_t>(fpq * e.length.value())), e.gain,
                          e.dampen.value_or(0), e.pan.value_or(0));
    }
}

// The fade is mixed in last, so that the new sampler's punch doesn't process the replaced
// sampler's sound.
void DAWRenderState::renderSamplers(const UUID& lane, float* left, float* right,
                                    SampleFrames frames) {
    if (!program_) return;
    const auto index = program_->laneIndex(lane);
    if (index == DAWProgram::noLane) return;
    if (LaneSampler* s = program_->lanes_[index].sampler.get()) {
        s->sampler.render(left, right, frames);
        if (s->punch) s->punch->process(left, right, frames);
    }
    renderFade(index, left, right, frames.value());
}

// Adds the replaced sampler with a gain falling in a straight line from 1 to 0: with 720 of 1440
// frames left it is 0.5. The sampler goes through its own punch in the scratch buffers first.
void DAWRenderState::renderFade(std::size_t lane, float* left, float* right, std::int64_t frames) {
    auto& state = program_->laneRender_[lane];
    if (!state.fading) return;
    // A cycle too long for the scratch buffers skips the mixing and ends the fade below.
    if (frames <= scratchFrames) {
        std::fill_n(scratchL_.begin(), frames, 0.0f);
        std::fill_n(scratchR_.begin(), frames, 0.0f);
        state.fading->sampler.render(scratchL_.data(), scratchR_.data(), SampleFrames(frames));
        if (state.fading->punch)
            state.fading->punch->process(scratchL_.data(), scratchR_.data(), SampleFrames(frames));
        const auto whole = static_cast<float>(fadeFrames_);
        for (std::int64_t i = 0; i < frames; ++i) {
            const float gain =
                static_cast<float>(std::max<std::int64_t>(0, state.fadeLeft - i)) / whole;
            left[i] += scratchL_[static_cast<std::size_t>(i)] * gain;
            right[i] += scratchR_[static_cast<std::size_t>(i)] * gain;
        }
        if (state.fadeLeft > frames) {
            state.fadeLeft -= frames;
            return;
        }
    }
    state.fading = nullptr;
    // When the count reaches 0, retireHeld may pass the old program on.
    if (fadesRunning_ > 0) --fadesRunning_;
}

// Adds the lane's take audio frame by frame, one event at a time: where events overlap, the one
// found last plays on until it ends, and a search takes the first in list order.
void DAWRenderState::renderAudio(const UUID& lane, float* left, float* right, SampleFrames frames) {
    if (!now_ || !program_ || !schedule_) return;
    const auto index = program_->laneIndex(lane);
    if (index == DAWProgram::noLane) return;
    const auto& events = program_->lanes_[index].audio;
    if (events.empty()) return;
    auto& state = program_->laneRender_[index];
    std::size_t m = state.lastAudio < events.size() ? state.lastAudio : 0;
    // No event covers a position from the last failed search up to this one, which spares a search
    // for each frame of a gap.
    double noneBefore = -std::numeric_limits<double>::infinity();
    const double secondsPerQuarter = 60.0 / std::max(program_->bpm().value(), 1.0);
    bool wasB = false;
    for (std::int64_t i = 0; i < frames.value(); ++i) {
        const bool inB = now_->inB(i);
        // The wrap jumps back to the loop's start, where the gap's limit no longer holds.
        if (inB != wasB) noneBefore = -std::numeric_limits<double>::infinity();
        wasB = inB;
        const double q = now_->position(i);
        const auto covers = [&](std::size_t k) {
            const auto& e = program_->audio_[events[k]];
            return e.at.value() <= q && q < e.at.value() + e.length.value();
        };
        if (!covers(m)) {
            if (q < noneBefore) continue;
            bool found = false;
            double nextAt = std::numeric_limits<double>::infinity();
            for (std::size_t k = 0; k < events.size(); ++k) {
                if (covers(k)) {
                    m = k;
                    found = true;
                    break;
                }
                const double at = program_->audio_[events[k]].at.value();
                if (at > q) nextAt = std::min(nextAt, at);
            }
            if (!found) {
                noneBefore = nextAt;
                continue;
            }
        }
        const auto& e = program_->audio_[events[m]];
        const TakeAudio* take = program_->audioTake_[events[m]];
        if (!take || take->channels().empty()) continue;
        // For an event at 8 with from 2 and fileStart 0.1, position 9 at 120 reads 0.1 + 0.5 x 3 =
        // 1.6 s, which is sample 76800 at a rate of 48000.
        const double s = take->rate() * (e.fileStart.value() +
                                         secondsPerQuarter * (q + e.from.value() - e.at.value()));
        // Leaves out positions before the file's first sample, and NaN, before the cast to an
        // unsigned index.
        if (!(s >= 0)) continue;
        const auto k = static_cast<std::size_t>(s);
        const auto& l = take->channels()[0];
        // Blending needs the following sample too, so reading stops before the last one.
        if (k + 1 >= l.size()) continue;
        const auto t = static_cast<float>(s - static_cast<double>(k));
        const float lv = l[k] + (l[k + 1] - l[k]) * t;
        // A mono take, or a right channel that ends early, puts the left value on both sides.
        float rv = lv;
        if (take->channels().size() > 1) {
            const auto& r = take->channels()[1];
            if (k + 1 < r.size()) rv = r[k] + (r[k + 1] - r[k]) * t;
        }
        left[i] += lv;
        right[i] += rv;
    }
    // An event that runs on into the next cycle is then found without a search.
    state.lastAudio = m;
}

void DAWRenderState::renderClick(float* left, float* right, SampleFrames frames) {
    click_.render(left, right, frames);
}

}  // namespace cadrillo
