/*
 * Turns what is typed or chosen in a song page's header into changes of the song's record, and the
 * record's values into the texts and choices the header shows. Typed text is trimmed and checked
 * first, and an unchanged tempo or key is not written. Most changes go through the page's
 * changeRecord(); the title and the current take go through the library's items and the takes
 * model instead. The object holds nothing but the page, so each call reads the song as the page
 * has it then.
 */
#include "app/song/SongHeaderModel.h"

#include <QLocale>

#include <algorithm>
#include <optional>
#include <utility>

#include "app/library/LibraryModels.h"
#include "app/song/SongPageModel.h"
#include "app/takes/TakesModel.h"
#include "core/library/AlbumNode.h"
#include "core/library/ProjectNode.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

// The tempo field's number: the locale's integer form, or plain digits.
std::optional<std::int64_t> readWholeNumber(const QString& text) {
    // A number too large for 64 bits fails in both readings, so it counts as no number and is not
    // clamped to the highest tempo.
    bool ok = false;
    const qlonglong value = QLocale().toLongLong(text, &ok);
    if (ok) return value;
    const qlonglong plain = QLocale::c().toLongLong(text, &ok);
    if (ok) return plain;
    return std::nullopt;
}

}  // namespace

QString SongHeaderModel::locationText(const LibrarySnapshot& snapshot, const UUID& songID) {
    const auto location = snapshot.location(songID);
    // A song directly in a project has no album and reads as "Unsorted"; a song without a project
    // gives an empty text.
    if (!location || !location->project) return {};
    return QString::fromStdString(location->project->meta.title) + QStringLiteral("  \u203A  ") +
           (location->album ? QString::fromStdString(location->album->meta.title)
                            : QStringLiteral("Unsorted"));
}

std::vector<TimeSignature> SongHeaderModel::timeSignatureChoices(const TimeSignature& current) {
    std::vector<TimeSignature> choices(TimeSignature::common.begin(), TimeSignature::common.end());
    // The song's own signature has to be among the choices, or a menu could not show it as the
    // chosen one.
    if (std::ranges::find(choices, current) == choices.end()) choices.push_back(current);
    return choices;
}

QString SongHeaderModel::statusTitle(SongStatus status) {
    const std::string_view raw = enumName(status);
    QString name = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    // Only the first letter changes, and an empty name has none to change.
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    return name;
}

QString SongHeaderModel::bpmText(const std::optional<MeterBPM>& bpm) {
    return bpm ? QLocale().toString(static_cast<qlonglong>(bpm->value())) : QString();
}

QString SongHeaderModel::commitBPM(const QString& draft) {
    const QString text = draft.trimmed();
    // Stays empty when the field was emptied, which clears the song's tempo.
    std::optional<MeterBPM> bpm;
    if (!text.isEmpty()) {
        const auto typed = readWholeNumber(text);
        // Text that is no number is a slip: the stored tempo stays and shows again.
        if (!typed) return bpmText(page_.song().meta.bpm);
        // Clamped before it is compared, so typing a number beyond the range while the song is
        // already at that limit writes nothing.
        bpm = MeterBPM(SongMeta::bpmRange.clamped(*typed));
    }
    if (bpm != page_.song().meta.bpm) page_.changeRecord([&](SongMeta& meta) { meta.bpm = bpm; });
    // Built from the value just committed, so a clamped number shows at once as what was stored,
    // not as what was typed.
    return bpmText(bpm);
}

void SongHeaderModel::commitKey(const QString& draft) {
    const std::string key(text::trimSpaces(draft.toStdString()));
    // An emptied field removes the key instead of storing an empty one, and writes nothing when
    // there was no key.
    if (key.empty()) {
        if (page_.song().meta.key) page_.changeRecord([](SongMeta& meta) { meta.key.reset(); });
        return;
    }
    if (page_.song().meta.key != key) page_.changeRecord([&](SongMeta& meta) { meta.key = key; });
}

void SongHeaderModel::useFoundKey(const QString& name) {
    // The name is copied into the change, which therefore does not depend on `name` staying alive.
    page_.changeRecord([key = name.toStdString()](SongMeta& meta) { meta.key = key; });
}

void SongHeaderModel::setStatus(SongStatus status) {
    page_.changeRecord([&](SongMeta& meta) { meta.status = status; });
}

void SongHeaderModel::setTimeSignature(const TimeSignature& meter) {
    page_.changeRecord([&](SongMeta& meta) { meta.timeSignature = meter; });
}

void SongHeaderModel::rename(const QString& title) {
    // The title goes through the library's renaming of items, not through changeRecord().
    page_.models().items.rename(PackageRef::song(page_.song().meta.id), title.toStdString());
}

QString SongHeaderModel::takeLabel(const Take& take) {
    return (take.starred ? QStringLiteral("\u2605 ") : QString()) +
           QString::fromStdString(take.title);
}

void SongHeaderModel::chooseCurrentTake(const std::optional<UUID>& takeID) {
    if (!page_.takes()) return;
    // An id that no take of the song has leaves this empty, so it has the same effect as choosing
    // no take.
    std::optional<Take> chosen;
    if (takeID)
        for (const Take& take : page_.song().takes())
            if (take.id == *takeID) {
                chosen = take;
                break;
            }
    page_.takes()->makeCurrent(std::move(chosen), page_.song().id());
}

}  // namespace cadrillo
