/*
 * Turns an instrument part into an audio take of its song. The notes and controller events are
 * gathered and turned into MIDI first, a pool task renders them to a temporary M4A, and the
 * completion handler files that M4A through SongTakes. bouncing_ names the part for the interface
 * and also locks out a second bounce, while running_ holds the stop source shared with the render.
 * Both are set before the pool task starts and cleared in the completion handler, however the
 * render ended.
 */
#include "app/parts/PartBounce.h"

#include <QString>

#include <algorithm>

#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "app/parts/PartRender.h"
#include "app/parts/PartScores.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "core/library/PrivateFolder.h"
#include "core/library/SongNode.h"
#include "core/library/SongTakes.h"
#include "core/library/WorkFolder.h"
#include "core/model/UserError.h"
#include "core/render/Bounce.h"
#include "core/render/ChordStaging.h"

namespace cadrillo {

namespace {

QString inQuotes(const std::string& title) {
    return QStringLiteral("\u201C") + QString::fromStdString(title) + QStringLiteral("\u201D");
}

// Looks for a message whose first byte is exactly 0x90, a note-on for the first MIDI channel.
// Controller messages alone don't count, so a voice full of them is still silent here.
bool soundsANote(const std::vector<PartRender::Voice>& voices) {
    return std::any_of(voices.begin(), voices.end(), [](const PartRender::Voice& voice) {
        return std::any_of(voice.midi.begin(), voice.midi.end(), [](const TimedMIDI& m) {
            return !m.bytes.empty() && m.bytes.front() == 0x90;
        });
    });
}

}  // namespace

PartBounce::~PartBounce() {
    if (running_) running_->request_stop();
}

const std::optional<UUID>& PartBounce::bouncing() const {
    return bouncing_;
}

// Requests the stop and leaves running_ and bouncing_ set. The completion handler clears them, so
// a new bounce is refused until the stopped render has ended and its file is removed.
void PartBounce::cancel() {
    if (running_) running_->request_stop();
}

void PartBounce::bounce(const InstrumentPart& part, const SongNode& song) {
    const auto notes = parts_.notes(part, song);
    // No readable notes, an empty list and a list of muted notes end here alike, since all_of is
    // true for an empty range.
    if (!notes || std::all_of(notes->begin(), notes->end(),
                              [](const PartNote& note) { return note.muted; })) {
        parts_.setErrorMessage(inQuotes(part.title) + QStringLiteral(" has no notes to bounce."));
        return;
    }
    const std::string title = "Bounce of " + part.title;
    // A second request is dropped without a message while one bounce is under way.
    if (bouncing_) return;
    const MeterBPM tempo = song.meta.bpm.value_or(MeterBPM(120));
    const QuarterTempo quarters = PartsPlayer::quarterTempo(song);
    const QuarterNotes length = PartsPlayer::partLength(part, song);

    std::vector<PartNote> sounding = parts_.scores().playbackNotes(part, song, notes);
    // Drum kits skip the staging and keep the notes as playbackNotes returned them.
    if (!isDrumKit(part.preset())) sounding = ChordStaging::stage(std::move(sounding), quarters);
    PartRender::Voice voice;
    voice.preset = part.preset();
    voice.midi = Bounce::render(
        PartLoop(std::move(sounding), length, parts_.controllers(part, song)), length, quarters);
    const std::vector<PartRender::Voice> voices = {std::move(voice)};
    // The first check looked at the stored notes; this one looks at the rendered MIDI, which can
    // lack a note-on even when the part has unmuted notes.
    if (!soundsANote(voices)) {
        parts_.setErrorMessage(QStringLiteral(
            "Nothing would sound in the bounce: the notes are past the end of their part."));
        return;
    }
    const std::filesystem::path file = parts_.workFolder / (std::string(WorkFolder::bouncePrefix) +
                                                            UUID::random().text() + ".m4a");
    bouncing_ = part.id;
    emit parts_.playingChanged();
    auto stop = std::make_shared<std::stop_source>();
    running_ = stop;
    const Seconds seconds = toSeconds(length, quarters);
    // The work captures copies and touches no member, so the part, the song and the parts model
    // may change while it renders.
    runInBackground(
        parts_.model().pool(), &parts_, TaskPriority::userInitiated,
        [voices, file, seconds, sounds = parts_.sounds(), token = stop->get_token()] {
            // The user's mix is theirs alone until it is filed in their library.
            PrivateFolder::ensure(file.parent_path());
            PrivateFolder::createFile(file);
            PartRender::render(voices, file, seconds, sounds, token);
            return true;
        },
        [this, stop, file, title, tempo, song](Outcome<bool> made) {
            std::error_code ignored;
            const auto finish = [&] {
                if (running_ == stop) running_.reset();
                bouncing_.reset();
                emit parts_.playingChanged();
            };
            if (made.failed() || stop->stop_requested()) {
                // The error_code overload keeps a file that was never created from throwing here.
                std::filesystem::remove(file, ignored);
                // Without a stop request this branch is reached only by a failure, so made.error
                // is there to rethrow. After a cancel, even a render that completed is discarded
                // silently.
                if (!stop->stop_requested()) {
                    try {
                        std::rethrow_exception(made.error);
                    } catch (const Cancelled&) {
                    } catch (const std::exception& error) {
                        parts_.setErrorMessage(QStringLiteral("The bounce couldn't be made: ") +
                                               QString::fromStdString(error.what()));
                    }
                }
                return finish();
            }
            Take take(UUID::random(), file.filename().string(), title,
                      std::chrono::system_clock::now());
            take.imported = true;
            take.bpm = tempo;
            take.timeSignature = song.meta.timeSignature;
            bool filed = false;
            AppModel& model = parts_.model();
            if (model.library()) {
                try {
                    Library library = *model.library();
                    const Take stored = SongTakes(library).addTake(take, file, song.url);
                    // Set before the file mode is changed: if that step throws, the error is
                    // reported but the take counts as filed, and the removal below is skipped.
                    filed = true;
                    PrivateFolder::giveUsualModeWhereFiled(song.takesFolder(), stored.file);
                } catch (const std::exception& error) {
                    model.reportError(error);
                }
            }
            // The take's record was written under the song's lock; the library is read
            // again in the background.
            model.reloadThen({});
            if (!filed) std::filesystem::remove(file, ignored);
            finish();
        });
}

}  // namespace cadrillo
