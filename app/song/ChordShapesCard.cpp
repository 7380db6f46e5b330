/*
 * Keeps one chord shapes file parsed in memory and in step with its stored text. An edit copies
 * the document, changes the copy, puts it in hand with store(), which tells the listeners, and
 * then writes it with save(). Signals from the library's texts and cloud files lead back to
 * load(), which parses the file again only when its text differs from savedText_. The builder
 * request and the tuning popover are states beside the document; what the builder hands back takes
 * the same path as other edits.
 */
#include "app/song/ChordShapesCard.h"

#include "app/library/LibraryModels.h"
#include "core/text/Unicode.h"
#include "core/theory/ChordShape.h"

namespace cadrillo {

ChordShapesCard::ChordShapesCard(LibraryModels& models, PackageRef owner, std::string file,
                                 QObject* parent)
    : QObject(parent), models_(models), owner_(owner), file_(std::move(file)) {
    // Read before the signals are connected, so the first of them has a state to compare with.
    arriving_ = models_.cloudFiles.isArriving(file_, owner_);
    connect(&models_.texts, &LibraryTexts::refreshTokenChanged, this, &ChordShapesCard::load);
    connect(&models_.texts, &LibraryTexts::chordShapesRevisionChanged, this,
            &ChordShapesCard::load);
    // Either signal may come without a change for this file, so the card reloads only when its own
    // file starts or stops arriving.
    const auto arrivingMayHaveChanged = [this] {
        const bool arriving = models_.cloudFiles.isArriving(file_, owner_);
        if (arriving == arriving_) return;
        arriving_ = arriving;
        load();
    };
    connect(&models_.cloudFiles, &LibraryCloudFiles::syncArrivingChanged, this,
            arrivingMayHaveChanged);
    connect(&models_.cloudFiles, &LibraryCloudFiles::recordingsArrivingChanged, this,
            arrivingMayHaveChanged);
    connect(&models_.selection, &LibrarySelection::tuningRequestChanged, this,
            &ChordShapesCard::handleTuningRequest);
    load();
    // The tuning chip may add this card and ask for its popover in one go.
    handleTuningRequest();
}

std::string ChordShapesCard::trimmedName(const std::string& typed) {
    return std::string(text::trimSpaces(typed));
}

// Stored text equal to savedText_ leaves the document alone; text that differs replaces it, along
// with a change that could not be written. While the file is not loaded the document in hand stays
// as it was, and both signals go out in each case.
void ChordShapesCard::load() {
    loadState_ = models_.texts.loadSectionFile(file_, owner_);
    if (loadState_.isLoaded()) {
        const std::string& text = loadState_.text();
        if (savedText_ == text) {
            // The file still holds the text our failed write meant to replace.
            if (writeFailed_) save();
        } else {
            // An empty file shows the template, which is not written back here: savedText_ stays
            // empty too, and the template's text reaches the file with the first edit.
            document_ = text.empty() ? ChordShapesDocument::templateDocument()
                                     : ChordShapesDocument::parse(text);
            savedText_ = text;
            writeFailed_ = false;
        }
    }
    emit loadStateChanged();
    emit documentChanged();
}

void ChordShapesCard::store(ChordShapesDocument document) {
    document_ = std::move(document);
    emit documentChanged();
}

void ChordShapesCard::save() {
    if (!loadState_.isLoaded()) return;
    const std::string text = document_.text();
    if (!models_.texts.saveEditedText(file_, owner_, text, savedText_)) {
        // The base stays the stored text, so a reload that finds it writes this again.
        writeFailed_ = true;
        return;
    }
    writeFailed_ = false;
    // A failed write has returned above, so the search index and the fingerprint are touched only
    // once the text is stored.
    models_.selection.setCachedSearchIndex(nullptr);
    models_.model.rememberFingerprint();
}

void ChordShapesCard::changeTuning(const Tuning& tuning) {
    ChordShapesDocument changed = document_;
    changed.setTuning(tuning);
    store(std::move(changed));
    save();
    // Comes after the save, so that a reload it brings about can read the text just written.
    models_.texts.chordShapesChanged();
}

void ChordShapesCard::changeCapo(int capo) {
    ChordShapesDocument changed = document_;
    changed.setCapo(capo, true);
    store(std::move(changed));
    save();
    models_.texts.chordShapesChanged();
}

bool ChordShapesCard::addTypedChord(const std::string& typed) {
    const std::string name = trimmedName(typed);
    if (!isLoaded() || name.empty()) return false;
    ChordShapesDocument changed = document_;
    // The shape is looked up for this card's tuning and capo, so the same name can get another
    // shape on another card.
    changed.addEntry(name, ChordShapeLibrary::shape(name, document_.tuning, document_.capo));
    store(std::move(changed));
    save();
    return true;
}

void ChordShapesCard::editEntry(const UUID& id) {
    for (const auto& entry : document_.entries()) {
        if (entry.id != id) continue;
        // Each request gets a fresh id, so asking twice for the same entry gives two requests that
        // differ. An id that no entry has opens nothing and sends no signal.
        builderRequest_ = BuilderRequest{UUID::random(), id, entry.name, entry.shape};
        emit builderRequestChanged();
        return;
    }
}

void ChordShapesCard::openBuilderForTypedName(const std::string& typed) {
    // Without an entry id the result is added as a new chord. Unlike addTypedChord, this lets an
    // empty name through to the builder.
    builderRequest_ = BuilderRequest{UUID::random(), std::nullopt, trimmedName(typed), {}};
    emit builderRequestChanged();
}

void ChordShapesCard::dismissBuilder() {
    if (!builderRequest_) return;
    builderRequest_.reset();
    emit builderRequestChanged();
}

bool ChordShapesCard::applyBuilderResult(const BuilderRequest& request, const std::string& name,
                                         const std::optional<ChordShape>& shape) {
    // No shape from the builder keeps the one the request began with, an all-muted shape stores
    // none, and any other shape is stored as it is. The request itself stays open until
    // dismissBuilder().
    std::optional<ChordShape> stored = request.shape;
    if (shape) stored = shape->isAllMuted() ? std::nullopt : shape;
    ChordShapesDocument changed = document_;
    if (request.entryID)
        changed.updateEntry(*request.entryID, name, stored);
    else
        changed.addEntry(name, stored);
    store(std::move(changed));
    save();
    return !request.entryID;
}

int ChordShapesCard::indexOf(const UUID& id) const {
    const auto entries = document_.entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id == id) return static_cast<int>(i);
    return -1;
}

void ChordShapesCard::dropOnCell(const QString& text, const UUID& target) {
    const auto dragged = UUID::parse(text.toStdString());
    // Dropped text that is no id, an entry dropped on itself and an id from elsewhere all leave
    // the order alone, and nothing is written.
    if (!dragged || *dragged == target || indexOf(*dragged) < 0) return;
    ChordShapesDocument changed = document_;
    changed.moveEntry(*dragged, target);
    store(std::move(changed));
    save();
}

void ChordShapesCard::moveLeft(const UUID& id) {
    const int i = indexOf(id);
    // Covers both the first entry, at 0, and an unknown id, at -1.
    if (i <= 0) return;
    ChordShapesDocument changed = document_;
    changed.moveEntry(id, document_.entries()[static_cast<std::size_t>(i - 1)].id);
    store(std::move(changed));
    save();
}

void ChordShapesCard::moveRight(const UUID& id) {
    const auto entries = document_.entries();
    const int i = indexOf(id);
    if (i < 0 || i + 1 >= static_cast<int>(entries.size())) return;
    // moveEntry places an entry before another, so one step right means before the entry two
    // places on. With A B C D, moving B (1) goes before D and gives A C B D; moving C (2) finds no
    // entry at 4, so `before` stays empty and C goes last.
    std::optional<UUID> before;
    if (i + 2 < static_cast<int>(entries.size()))
        before = entries[static_cast<std::size_t>(i + 2)].id;
    ChordShapesDocument changed = document_;
    changed.moveEntry(id, before);
    store(std::move(changed));
    save();
}

void ChordShapesCard::deleteChord(const UUID& id) {
    ChordShapesDocument changed = document_;
    changed.removeEntry(id);
    store(std::move(changed));
    save();
}

void ChordShapesCard::commit(ChordShapesDocument changed) {
    store(std::move(changed));
    save();
}

void ChordShapesCard::setShowingTuning(bool showing) {
    if (showing == showingTuning_) return;
    showingTuning_ = showing;
    emit showingTuningChanged();
}

void ChordShapesCard::handleTuningRequest() {
    const auto& request = models_.selection.tuningRequest();
    if (owner_.kind != PackageRef::Kind::song || request != owner_.id) return;
    // Cleared before the popover shows, so one request is served once. If clearing it calls this
    // method again, the check above ends that call, as no request equals the song's id.
    models_.selection.setTuningRequest(std::nullopt);
    setShowingTuning(true);
}

}  // namespace cadrillo
