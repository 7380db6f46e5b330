/*
 * Reads a take's audio in a single pass and derives its waveform and, on request, a tempo
 * estimate. Each block of samples goes to the waveform builder and, when tempo is wanted, also to
 * the onset envelope and the chroma builder; the tempo steps run once reading is over. The JSON
 * methods carry the result to and from storage.
 */
#include "core/analysis/TakeAnalysis.h"

#include <cmath>

#include "core/analysis/ChromaBuilder.h"
#include "core/analysis/MonoReading.h"
#include "core/analysis/OnsetEnvelope.h"
#include "core/analysis/TempoDetector.h"
#include "core/analysis/TempoLevel.h"
#include "core/analysis/WaveformBuilder.h"
#include "core/model/RecordCoding.h"

namespace cadrillo {

TakeAnalysis TakeAnalysis::analyze(const std::filesystem::path& file, bool tempoWanted,
                                   const AudioFileOpener& opener) {
    MonoReading reading(file, opener);
    const double rate = reading.sampleRate();
    WaveformBuilder builder(reading.length());
    std::optional<OnsetEnvelope> envelope;
    std::optional<ChromaBuilder> chroma;
    // The bands the beat search measures the level's accents in, from the same spectra.
    std::size_t low = 0, lowMid = 0;
    // The bands are added before reading starts, because the samples pass by just once.
    if (tempoWanted) {
        envelope.emplace(rate);
        low = envelope->addBand(150.0);
        lowMid = envelope->addBand(2000.0);
        chroma.emplace(rate);
    }
    reading.read([&](std::span<const float> samples) {
        builder.add(samples);
        if (envelope) envelope->feed(samples);
        if (chroma) chroma->feed(samples);
    });

    TakeAnalysis out;
    out.waveform = builder.waveform(rate);
    if (envelope) {
        const auto onsets = envelope->envelope();
        const double fps = envelope->framesPerSecond();
        out.tempo = TempoDetector::estimate(onsets, fps);
        // An estimate without a bpm is still kept, so "asked for but not found" differs from "not
        // asked for", where tempo is empty. Levels are measured relative to the bpm and need one.
        // chroma is set whenever envelope is, so it needs no check of its own.
        if (out.tempo->bpm) {
            const auto lowOnsets = envelope->envelope(low);
            const auto lowMidOnsets = envelope->envelope(lowMid);
            out.tempo->levels =
                TempoLevel::measure(onsets, fps, out.tempo->bpm->value(), chroma->frames(),
                                    chroma->framesPerSecond(), {lowOnsets, lowMidOnsets, onsets});
        }
    }
    return out;
}

TakeAnalysis TakeAnalysis::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    TakeAnalysis a;
    // The version is read as it stands, not compared; TakeAnalysisCache::load turns away entries
    // of another version.
    a.formatVersion = r.require<std::int64_t>("formatVersion");
    a.waveform = r.require<Waveform>("waveform");
    a.tempo = r.requireIfPresent<TempoEstimate>("tempo");
    return a;
}

JSONValue TakeAnalysis::toJSON() const {
    RecordWriter w;
    w.set("formatVersion", formatVersion);
    w.set("waveform", waveform);
    w.set("tempo", tempo);
    return std::move(w).finish();
}

}  // namespace cadrillo
