/*
 * Brings a MIDI file into a song in two steps with a possible question between them. importMIDI
 * reads and checks the file, writes a copy into a fresh folder and compares the tempo and meter
 * with the song's. If they agree, finishMIDIImport runs at once; otherwise a question is set and
 * answerMIDIImport finishes the import later. One question can be open at a time, and files that
 * arrive meanwhile wait in the queue until an answer drains it.
 */
#include "app/parts/PartMIDIImport.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "app/library/AppModel.h"
#include "app/library/SongRecords.h"
#include "app/parts/PartsModel.h"
#include "core/drums/DrumParts.h"
#include "core/library/CoordinatedFile.h"
#include "core/library/PrivateFolder.h"
#include "core/library/SongNode.h"
#include "core/library/WorkFolder.h"
#include "core/model/MIDIImport.h"
#include "core/model/SongMeta.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// The copy of an imported file lies in a folder of its own, named so.
constexpr std::string_view importPrefix = WorkFolder::midiImportPrefix;

QString quoted(const std::string& name) {
    return QStringLiteral("\u201C") + QString::fromStdString(name) + QStringLiteral("\u201D");
}

QString meterText(const TimeSignature& meter) {
    return QStringLiteral("%1/%2").arg(meter.beats).arg(meter.unit);
}

std::vector<ImportedPart> importedParts(const MIDIFile& file, const SongMeta& song,
                                        const std::vector<std::string>& titles) {
    return MIDIImport::parts(file, song.timeSignature.beats, song.timeSignature.unit, titles);
}

}  // namespace

PartMIDIImport::PartMIDIImport(PartsModel& parts) : parts_(parts) {}

void PartMIDIImport::setMidiImportQuestion(std::optional<MIDIImportQuestion> question) {
    // An equal question is no change, so no signal goes out.
    if (question == midiImportQuestion_) return;
    midiImportQuestion_ = std::move(question);
    emit midiImportQuestionChanged();
}

MeterBPM PartMIDIImport::offeredTempo(const MIDIFile& file, const SongMeta& song) {
    // The file counts quarter notes, the song beats of the meter it has once the file's
    // meter (when it has one) is taken.
    const TimeSignature meter = file.timeSignature.value_or(song.timeSignature);
    // A file without a tempo counts as 0 here and ends at the lower bound, which is why the
    // callers in this file test quarterBPM first. Rounding comes before the clamp: 119.6 in 4/4
    // becomes 120, if the range allows it.
    const double beats = inMeterUnits(file.quarterBPM.value_or(QuarterTempo(0)), meter).value();
    return MeterBPM(static_cast<std::int64_t>(
        std::clamp(std::round(beats), static_cast<double>(SongMeta::bpmRange.lowerBound),
                   static_cast<double>(SongMeta::bpmRange.upperBound))));
}

void PartMIDIImport::importMIDI(const fs::path& url, UUID songID) {
    // Held while it is read: a load of the library meanwhile replaces the shown one.
    const std::shared_ptr<const SongNode> song = parts_.model().heldSong(songID);
    if (!song) return;
    // The file is queued unread. It is opened when its turn comes, so a file that can't be read is
    // reported then.
    if (midiImportQuestion_) {
        midiImportQueue_.emplace_back(url, songID);
        return;
    }
    const std::string name = url.filename().string();
    std::string bytes;
    MIDIFile file;
    try {
        bytes = CoordinatedFile::read(url);
        file = MIDIFile::parse(std::string_view(bytes));
    } catch (const std::exception&) {
        parts_.setErrorMessage(quoted(name) +
                               QStringLiteral(" isn't a MIDI file that can be read."));
        return;
    }
    // This result serves as a test for notes alone, so no titles are passed; the parts to keep are
    // made in finishMIDIImport.
    if (importedParts(file, song->meta, {}).empty()) {
        parts_.setErrorMessage(quoted(name) + QStringLiteral(" has no notes to import."));
        return;
    }
    fs::path copy;
    fs::path folder;
    try {
        // The copy is the user's alone while the question about its tempo waits.
        PrivateFolder::ensure(parts_.workFolder);
        folder = PrivateFolder::makeFresh(parts_.workFolder, importPrefix);
        copy = folder / name;
        PrivateFolder::writeFile(bytes, copy);
    } catch (const std::exception& error) {
        std::error_code ignored;
        // The path is still empty when the failure came before the folder was made, and then there
        // is nothing to remove.
        if (!folder.empty()) fs::remove_all(folder, ignored);
        parts_.setErrorMessage(quoted(name) + QStringLiteral(" couldn't be imported: ") +
                               QString::fromStdString(error.what()));
        return;
    }

    const SongMeta& meta = song->meta;
    const std::optional<MeterBPM> tempo =
        file.quarterBPM ? std::optional(offeredTempo(file, meta)) : std::nullopt;
    // A song without a set tempo differs from any tempo the file has, so the question is asked. A
    // file without a tempo never differs.
    const bool tempoDiffers = tempo && meta.bpm != tempo;
    const bool meterDiffers =
        file.timeSignature && (file.timeSignature->beats != meta.timeSignature.beats ||
                               file.timeSignature->unit != meta.timeSignature.unit);
    if (!tempoDiffers && !meterDiffers) {
        // With nothing to change, the song's record is left as it is and the parts are made
        // straight away.
        finishMIDIImport(copy, file, meta.id, false);
        return;
    }
    QStringList offer;
    if (tempoDiffers) offer << QStringLiteral("%1 BPM").arg(tempo->value());
    if (meterDiffers) offer << meterText(*file.timeSignature);
    MIDIImportQuestion question;
    question.url = copy;
    question.songID = meta.id;
    question.title = QStringLiteral("Use ") + offer.join(QStringLiteral(" and ")) +
                     QStringLiteral(" from ") + quoted(name) + QStringLiteral("?");
    question.message = QStringLiteral("The song is at ") +
                       (meta.bpm ? QStringLiteral("%1 BPM").arg(meta.bpm->value())
                                 : QStringLiteral("no set tempo")) +
                       QStringLiteral(" in ") + meterText(meta.timeSignature) + QStringLiteral(".");
    if (file.changesTempo)
        question.message +=
            QStringLiteral(" The file's tempo changes later on; its first tempo is offered.");
    // Moved last, as the texts above still read the file's tempo and meter.
    question.file = std::move(file);
    setMidiImportQuestion(std::move(question));
}

void PartMIDIImport::finishMIDIImport(const fs::path& url, const MIDIFile& file, UUID songID,
                                      bool useFileTempo) {
    // offeredTempo picks the file's meter by itself, so setting the tempo before the meter gives
    // the same number. Applying this twice gives the same result too, which lets it run on the
    // stored record and again on the copy below.
    const auto useTempo = [&](SongMeta& meta) {
        if (file.quarterBPM) meta.bpm = offeredTempo(file, meta);
        if (file.timeSignature) meta.timeSignature = *file.timeSignature;
    };
    if (useFileTempo) parts_.songRecords().changeSong(songID, useTempo);
    if (const std::shared_ptr<const SongNode> song = parts_.model().heldSong(songID)) {
        std::vector<std::string> titles;
        // The titles already in the song go to the naming of the new parts.
        for (const InstrumentPart& part : song->parts())
            titles.push_back(part.title);
        // The record as just written: the library is read again in the background.
        SongMeta meta = song->meta;
        // The held song may still have the old tempo and meter, so the change is repeated on this
        // copy. The parts are then made in the meter that was just stored.
        if (useFileTempo) useTempo(meta);
        const auto parts = importedParts(file, meta, titles);
        const fs::path folder = song->url;
        const bool showsParts =
            std::ranges::find(song->meta.sectionOrder, "parts") != song->meta.sectionOrder.end();
        if (!showsParts)
            parts_.songRecords().changeSong(songID,
                                            [](SongMeta& meta) { meta.addSection("parts"); });
        if (parts_.model().library()) {
            int made = 0;
            try {
                // If the import throws, made stays 0: the error is reported, the library is still
                // read again, and no partsMade goes out.
                Library library = *parts_.model().library();
                made = static_cast<int>(DrumParts(library).importMIDI(parts, url, folder).size());
            } catch (const std::exception& error) {
                parts_.model().reportError(error);
            }
            // The reload may end after the parts model has gone, hence the guarded pointer. The
            // signal waits for the reload so that the new parts can be in the library when
            // listeners look for them.
            parts_.model().reloadThen([parts = QPointer<PartsModel>(&parts_), songID, made] {
                if (parts && made > 0) emit parts->partsMade(songID, made);
            });
        }
    }
    // Runs even when the song has gone, so that its copy doesn't stay behind.
    removeImportFolder(url.parent_path());
}

void PartMIDIImport::removeImportFolder(const fs::path& folder) const {
    // The file's folder comes with the question: only a copy's own folder goes.
    const std::string name = folder.filename().string();
    if (!name.starts_with(importPrefix) ||
        !UUID::parse(std::string_view(name).substr(importPrefix.size())))
        return;
    std::error_code error;
    // Compares the folders themselves, not how their paths are spelled. If either check fails with
    // an error, nothing is removed.
    if (!fs::equivalent(folder.parent_path(), parts_.workFolder, error) || error) return;
    // A link with a fitting name is left alone; the folder has to be a real one.
    if (fs::is_symlink(folder, error) || error) return;
    fs::remove_all(folder, error);
}

void PartMIDIImport::answerMIDIImport(const MIDIImportQuestion& question, bool useFileTempo) {
    // The question may be this model's own: keep it while it goes down.
    const MIDIImportQuestion answered = question;
    // Must be down before the loop below, because importMIDI puts a file back in the queue while a
    // question is open.
    setMidiImportQuestion(std::nullopt);
    finishMIDIImport(answered.url, answered.file, answered.songID, useFileTempo);
    // Stops as soon as a file raises a question of its own. With A, B and C waiting, where A
    // agrees with its song and B doesn't, A is imported, B asks, and C stays queued until B is
    // answered.
    while (!midiImportQuestion_ && !midiImportQueue_.empty()) {
        // A copy of the entry, since pop_front destroys the one in the queue.
        const auto [url, songID] = midiImportQueue_.front();
        midiImportQueue_.pop_front();
        importMIDI(url, songID);
    }
}

}  // namespace cadrillo
