/*
 * Works out what a pattern's kick should play from the bass of a take and stores it in the
 * pattern's Drummer settings. followBass makes its checks at once, then asks for the take's beats,
 * then hears the Bass stem in the model's background pool; storeFollow turns the peaks into the
 * setting with one DrumsModel change. A part's id stays in listening_ from the last check until
 * the result or a failure takes it out, which turns away a second follow of that part meanwhile.
 * Ids rather than references to the part and song cross the waits.
 */
#include <QFuture>

#include <memory>

#include "app/base/BackgroundTask.h"
#include "app/drums/DrumBassFollow.h"
#include "app/drums/DrumsModel.h"
#include "app/library/AppModel.h"
#include "app/parts/PartsModel.h"
#include "app/takes/TakesModel.h"
#include "core/analysis/BeatFinder.h"
#include "core/drums/Drummer.h"
#include "core/library/LibrarySnapshot.h"
#include "core/library/SongNode.h"
#include "core/model/FileNaming.h"
#include "platform/audio/SystemAudioFileOpener.h"

namespace cadrillo {

namespace {

// Two bass notes closer than this are heard as one.
constexpr Seconds peakGap = Seconds(0.07);

QString meterText(TimeSignature meter) {
    return QStringLiteral("%1/%2").arg(meter.beats).arg(meter.unit);
}

// Both tests are needed: the other stems of a take share its stemOf, and other takes can have Bass
// stems of their own.
bool isBassStemOf(const Take& stem, const UUID& takeID) {
    return stem.stemOf == takeID && stem.stemPart == StemPart::bass;
}

}  // namespace

DrumBassFollow::DrumBassFollow(DrumsModel& drums) : drums_(drums) {}

void DrumBassFollow::setFollowMessage(std::optional<QString> message) {
    // An equal message is dropped here, so changed() goes out only when there is something new to
    // show.
    if (message == followMessage_) return;
    followMessage_ = std::move(message);
    emit drums_.changed();
}

void DrumBassFollow::setListening(const UUID& partID, bool listening) {
    // insert tells whether the id was new and erase how many ids went, so a repeated call with the
    // same state announces nothing.
    const bool changes =
        listening ? listening_.insert(partID).second : listening_.erase(partID) > 0;
    if (changes) emit drums_.changed();
}

std::vector<Take> DrumBassFollow::followableTakes(const SongNode& song) {
    const std::vector<Take> takes = song.takes();
    std::vector<Take> out;
    // Each take that is no stem is checked against the whole list, so a stem counts wherever it
    // stands, before or after its take.
    for (const Take& take : takes) {
        if (take.stemOf) continue;
        if (std::any_of(takes.begin(), takes.end(),
                        [&](const Take& stem) { return isBassStemOf(stem, take.id); }))
            out.push_back(take);
    }
    return out;
}

std::vector<OnsetPeak> DrumBassFollow::bassPeaks(const std::filesystem::path& file) {
    try {
        const BeatFinder::Listening heard =
            BeatFinder::listen(file, false, std::nullopt, SystemAudioFileOpener());
        return OnsetPeak::pick(heard.full, heard.fullFPS, peakGap);
    } catch (const std::exception&) {
        // A file that cannot be read gives an empty list instead of an error, so the follow still
        // runs on to storeFollow, which ends the listening.
        return {};
    }
}

void DrumBassFollow::followBass(const InstrumentPart& part, const SongNode& song,
                                const std::string& pattern, const Take& take,
                                std::optional<DrummerFollow::Bars> bars) {
    // Without a takes model there is no source of beats, and the call ends with no message set.
    TakesModel* takes = drums_.parts().takes.data();
    if (!takes) return;
    const auto grid = drums_.machine(part, song);
    if (!grid) return;
    const DrumPattern* followed = grid->machine.pattern(pattern);
    if (!followed || !followed->drummer) return;
    // Copied out because followed points into grid, which is gone by the time the bass has been
    // heard.
    const DrummerStyle style = followed->drummer->style;
    // Tested before the message is cleared, so a call refused here leaves the last message
    // standing.
    if (listening_.contains(part.id)) return;
    setFollowMessage(std::nullopt);

    // Kept in a local because stem is an iterator into it and is read again below for the file
    // name.
    const std::vector<Take> songTakes = song.takes();
    const auto stem = std::find_if(songTakes.begin(), songTakes.end(),
                                   [&](const Take& t) { return isBassStemOf(t, take.id); });
    if (stem == songTakes.end()) {
        setFollowMessage(QStringLiteral("This take has no Bass part. Split it first."));
        return;
    }
    const TimeSignature songMeter = song.meta.timeSignature;
    // A take with no meter of its own counts as being in the song's.
    const TimeSignature takeMeter = take.timeSignature.value_or(songMeter);
    // Bars are matched one to one, which needs equal bar lengths: in a 3/4 take bar 2 starts after
    // 3 beats, in a 4/4 song after 4.
    if (!DrummerFollow::sameMeter(takeMeter.beats, takeMeter.unit, songMeter.beats,
                                  songMeter.unit)) {
        setFollowMessage(QStringLiteral("This take is in %1 but the song is in %2, so its bars "
                                        "don't line up.")
                             .arg(meterText(takeMeter), meterText(songMeter)));
        return;
    }
    // Set only after the last early return. Each way out from here on has to clear it again, or
    // the check above would refuse this part from then on.
    setListening(part.id, true);
    // A stored name that is no plain file name is never read: nothing is heard.
    const std::optional<std::filesystem::path> file =
        FileNaming::joinStoredName(song.takesFolder(), stem->file);
    const UUID partID = part.id;
    const UUID songID = song.id();
    // The continuations get this as their context, so they run on this object's thread, where
    // listening_ and the message may be touched, and not at all once it is destroyed. onFailed
    // also catches what the first continuation throws.
    takes->beats()
        .findBeats(take, song, false, true)
        .then(this,
              [this, file, partID, songID, pattern, take, bars, takeMeter,
               style](std::optional<BeatMap> beats) {
                  if (!beats) {
                      setFollowMessage(QStringLiteral("This take has no steady beat to follow."));
                      setListening(partID, false);
                      return;
                  }
                  // Goes on with no peaks rather than returning, so that storeFollow decides on
                  // the message and ends the listening here too.
                  if (!file) {
                      storeFollow(partID, songID, pattern, take, bars, *beats, takeMeter, style,
                                  {});
                      return;
                  }
                  // The background part is handed nothing but the path; what touches the model
                  // waits for the second function.
                  runInBackground(
                      drums_.model().pool(), this, TaskPriority::userInitiated,
                      [path = *file] { return bassPeaks(path); },
                      [this, partID, songID, pattern, take, bars, beats = *beats, takeMeter,
                       style](Outcome<std::vector<OnsetPeak>> heard) {
                          storeFollow(partID, songID, pattern, take, bars, beats, takeMeter, style,
                                      heard.value.value_or(std::vector<OnsetPeak>{}));
                      });
              })
        .onFailed(this, [this, partID] { setListening(partID, false); });
}

// Finds the song, part and pattern anew, builds the follow from the peaks, and either stores it or
// sets a message. There is no early return, so the listening ends on every normal path.
void DrumBassFollow::storeFollow(const UUID& partID, const UUID& songID, const std::string& pattern,
                                 const Take& take, std::optional<DrummerFollow::Bars> bars,
                                 const BeatMap& beats, TimeSignature meter, DrummerStyle style,
                                 const std::vector<OnsetPeak>& peaks) {
    // Looked up again: the library may have changed while the bass was heard. Held, as the
    // change below puts a fresh snapshot in place of this one.
    const std::shared_ptr<const SongNode> current = drums_.model().heldSong(songID);
    // Stays empty when the song or the part is gone by now; a follow that was found is then
    // dropped.
    std::optional<InstrumentPart> record;
    if (current)
        for (const InstrumentPart& p : current->meta.parts)
            if (p.id == partID) record = p;
    // One bar stands in when the pattern cannot be found any more.
    std::int64_t patternBars = 1;
    if (record)
        if (const auto grid = drums_.machine(*record, *current))
            if (const DrumPattern* found = grid->machine.pattern(pattern))
                patternBars = found->bars;
    const TimeSignature songMeter = current ? current->meta.timeSignature : meter;
    const std::int64_t perBeat = Drummer::grid(style, songMeter.beats, songMeter.unit).perBeat;
    const auto follow =
        DrummerFollow::fromPeaks(peaks, beats, meter.beats, meter.unit, take.id, bars, patternBars,
                                 perBeat, DrummerFollow::accentsOnSnare(style));
    if (!follow) {
        // With bars 5 to 8 the message reads "in bars 5–8 of this take", without bars "in this
        // take".
        const QString where =
            bars ? QStringLiteral("bars %1–%2 of ").arg(bars->first).arg(bars->last) : QString();
        setFollowMessage(QStringLiteral("Couldn't hear the bass in %1this take.").arg(where));
    } else if (record) {
        // If the pattern has lost its Drummer meanwhile, editDrummer leaves it alone, the machine
        // comes out equal and no step is stored.
        drums_.change(*record, *current, "Follow Bass", [&](DrumMachine& drums) {
            DrumsModel::editDrummer(drums.patterns, pattern,
                                    [&](DrummerSettings& settings) { settings.follow = *follow; });
        });
    }
    setListening(partID, false);
}

// Removes the follow from the settings and keeps the rest of the Drummer; like storing one, it can
// be undone.
void DrumBassFollow::stopFollowing(const InstrumentPart& part, const SongNode& song,
                                   const std::string& pattern) {
    drums_.change(part, song, "Stop Following", [&](DrumMachine& drums) {
        DrumsModel::editDrummer(drums.patterns, pattern,
                                [](DrummerSettings& settings) { settings.follow.reset(); });
    });
}

}  // namespace cadrillo
