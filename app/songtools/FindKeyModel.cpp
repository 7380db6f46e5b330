/*
 * Guesses a song's key and carries the answer through to its use. A click saves pending edits,
 * waits briefly and stores the outcome, whose presence keeps the popover open. From there the key
 * goes to the owner's callback, directly or after a question about replacing another key. Every
 * way of closing clears the outcome and the question together and emits changed(), on which views
 * rely to read the state again.
 */
#include "app/songtools/FindKeyModel.h"

#include "app/library/AppModel.h"
#include "app/library/LibraryTexts.h"
#include "core/model/LibraryLayout.h"
#include "core/theory/ChordShapesDocument.h"

namespace cadrillo {

FindKeyModel::FindKeyModel(AppModel& model, LibraryTexts& texts, SongNode song,
                           std::function<void(const QString&)> onUse, QObject* parent)
    : QObject(parent),
      model_(model),
      texts_(texts),
      song_(std::move(song)),
      onUse_(std::move(onUse)) {}

void FindKeyModel::find() {
    // What was just typed into the chords card is read too.
    texts_.flushPendingSaves();
    // Each click reads on its own; none cancels another.
    model_.clock()->singleShot(readDelay, this, [this] {
        // A later read simply replaces the outcome of an earlier one.
        result_ = readOutcome();
        emit changed();
    });
}

// Tells two cases apart: a text that can't be read ends as unreadable, while one that reads fine
// but gives no key ends as noChords.
FindKeyModel::Outcome FindKeyModel::readOutcome() const {
    using Kind = Outcome::Kind;
    const PackageRef ref = PackageRef::song(song_.meta.id);
    const auto chords = texts_.readText(LibraryLayout::chordsFileName, ref);
    if (!chords) return {Kind::unreadable, std::nullopt};
    const ChordSheet sheet(*chords);
    // As soon as the chords text holds one chord, it alone decides. The shapes are not consulted,
    // even when the analysis of the text comes to nothing.
    if (!sheet.chords.empty()) {
        auto analysis = KeyFinder::analyze(sheet);
        return analysis ? Outcome{Kind::found, std::move(analysis)} : Outcome{Kind::noChords, {}};
    }
    const auto shapes = texts_.readText(LibraryLayout::chordShapesFileName, ref);
    if (!shapes) return {Kind::unreadable, std::nullopt};
    std::vector<std::string> names;
    for (const auto& entry : ChordShapesDocument::parse(*shapes).entries())
        names.push_back(entry.name);
    auto analysis = KeyFinder::analyzeTexts(*chords, names);
    return analysis ? Outcome{Kind::found, std::move(analysis)} : Outcome{Kind::noChords, {}};
}

// The unreadable and noChords outcomes carry no analysis, so this and the other texts drawn from
// it are empty for them.
QString FindKeyModel::keyName() const {
    if (!result_ || !result_->analysis) return {};
    return QString::fromStdString(result_->analysis->key.name());
}

QString FindKeyModel::runnerUpText() const {
    if (!result_ || !result_->analysis) return {};
    return QStringLiteral("Could also be ") +
           QString::fromStdString(result_->analysis->runnerUp.name());
}

QString FindKeyModel::confidenceText() const {
    if (!result_ || !result_->analysis) return {};
    switch (result_->analysis->confidence) {
        case KeyAnalysis::Confidence::clear:
            return QStringLiteral("Clear");
        case KeyAnalysis::Confidence::likely:
            return QStringLiteral("Likely");
        case KeyAnalysis::Confidence::unsure:
            return QStringLiteral("Unsure: it's a close call");
    }
    return {};
}

QString FindKeyModel::changesText() const {
    if (!result_ || !result_->analysis || result_->analysis->spans.empty()) return {};
    return QStringLiteral("Changes key: ") +
           QString::fromStdString(result_->analysis->changesText());
}

QString FindKeyModel::useTitle() const {
    return QStringLiteral("Use ") + keyName();
}

bool FindKeyModel::useEnabled() const {
    // An unset key is unequal to every name, so a song without a key can take the guess; a song
    // already in the guessed key can't.
    return song_.meta.key != keyName().toStdString();
}

QString FindKeyModel::replaceQuestion() const {
    return QStringLiteral("Replace the key ") +
           QString::fromStdString(song_.meta.key.value_or(std::string())) +
           QStringLiteral(" with ") + keyName() + QStringLiteral("?");
}

// With the song in "G" and a guess of "D" this only raises the question, and replace() does the
// rest. An unset or empty key, or one that is already "D", goes straight to the callback.
void FindKeyModel::use() {
    if (!result_ || !result_->analysis) return;
    const QString name = keyName();
    const auto& current = song_.meta.key;
    if (current && !current->empty() && *current != name.toStdString()) {
        confirmingReplace_ = true;
        emit changed();
        return;
    }
    // Closed first: storing the key reloads the page, which may make this model anew.
    const auto onUse = onUse_;
    close();
    if (onUse) onUse(name);
}

// The outcome stays, so the popover returns to the found key and does not close.
void FindKeyModel::cancelReplace() {
    confirmingReplace_ = false;
    emit changed();
}

void FindKeyModel::replace() {
    if (!result_ || !result_->analysis) return;
    // The name and the callback are copied before close(), because keyName() reads the outcome
    // that close() clears.
    const QString name = keyName();
    const auto onUse = onUse_;
    close();
    if (onUse) onUse(name);
}

void FindKeyModel::dismiss() {
    // If closing leads the popover to report its going away, that second call finds nothing open
    // and emits nothing.
    if (!result_ && !confirmingReplace_) return;
    close();
}

void FindKeyModel::close() {
    result_.reset();
    confirmingReplace_ = false;
    emit changed();
}

}  // namespace cadrillo
