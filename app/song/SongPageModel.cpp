/*
 * Works out a song page from the song's record, the page's width and a few fixed section ids:
 * which sections go to the rail or the main column, what card each gets and what its menu offers.
 * Actions come in through perform(), moveSection() and addSection() and end in changeRecord(),
 * except that deleting a section first raises a question in the prompts. The page's copy of the
 * song is not edited in place; setSong() replaces it and songChanged() tells the widgets to read
 * everything again.
 */
#include "app/song/SongPageModel.h"

#include <algorithm>

#include "app/library/LibraryModels.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/takes/TakesModel.h"
#include "core/model/BuiltInSection.h"
#include "core/model/LibraryLayout.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::ranges::find(ids, id) != ids.end();
}

bool isCustom(const SongMeta& song, const std::string& sectionID) {
    return std::ranges::any_of(song.customSections,
                               [&](const CustomSection& s) { return s.id == sectionID; });
}

// The one place that says which sections may leave the main column; railSections() asks it, and
// mainSections() follows from that.
bool belongsOnRail(const std::string& sectionID) {
    return sectionID == "checklist" || sectionID == "chordShapes";
}

}  // namespace

SongPageModel::SongPageModel(LibraryModels& models, const SongNode& song, TakesModel* takes,
                             PartsModel* parts, QObject* parent)
    : QObject(parent),
      models_(models),
      model_(models.model),
      takes_(takes),
      parts_(parts),
      song_(song) {
    // A Play, or a Record with a beat as its click, finds the song's sounds in.
    if (parts_) parts_->player().prefetch(song_);
}

void SongPageModel::setSong(const SongNode& song) {
    // The new song is in place before the signal goes out, so listeners that ask the page for its
    // sections get the new ones.
    song_ = song;
    if (parts_) parts_->player().prefetch(song_);
    emit songChanged();
}

bool SongPageModel::corkboardOn() const {
    return song_.meta.corkboard && song_.meta.corkboard->on;
}

std::optional<fs::path> SongPageModel::artURL() const {
    // Read from the library's current snapshot, not from the page's copy of the song.
    return model_.snapshot().artURLForSong(song_.meta.id);
}

// ---- The record ----

void SongPageModel::changeRecord(const std::function<void(SongMeta&)>& change) {
    // Goes by id and leaves song_ untouched, so code that runs after this must not count on song_
    // showing the change unless setSong() has been called. Callers here capture by reference, so
    // the change must have run by the time this returns.
    models_.records.changeSong(song_.meta.id, change);
}

// ---- Sections ----

std::vector<std::string> SongPageModel::railSections() const {
    std::vector<std::string> rail;
    // Below the wide limit the rail stays empty and mainSections() then holds the whole order.
    // With chords, checklist, takes at a width of 1150 the rail has the checklist and the column
    // has chords and takes; at 1149 the column has all three.
    if (isWide(width_))
        for (const std::string& id : song_.meta.sectionOrder)
            if (belongsOnRail(id)) rail.push_back(id);
    return rail;
}

std::vector<std::string> SongPageModel::mainSections() const {
    const auto rail = railSections();
    std::vector<std::string> main;
    // Whatever the rail does not take stays here, so no section of the order is lost or shown
    // twice between the two.
    for (const std::string& id : song_.meta.sectionOrder)
        if (!contains(rail, id)) main.push_back(id);
    return main;
}

std::string SongPageModel::arrangement() const {
    const SongMeta& meta = song_.meta;
    // A text to compare with an earlier one, of the form "wide|id:title:file|hidden:id:title".
    // Titles and files are part of it, so a renamed section or one with a new file also counts as
    // a change; a section without a file ends in a bare colon.
    std::string arrangement = isWide(width_) ? "wide" : "narrow";
    for (const std::string& id : meta.sectionOrder)
        arrangement +=
            "|" + id + ":" + meta.sectionTitle(id) + ":" + meta.sectionFileName(id).value_or("");
    for (const std::string& id : meta.hiddenSections())
        arrangement += "|hidden:" + id + ":" + meta.sectionTitle(id);
    return arrangement;
}

bool SongPageModel::keepsCard(const std::string& sectionID,
                              const std::optional<std::string>& file) const {
    // Without a file to compare, being in the order is enough.
    if (!contains(song_.meta.sectionOrder, sectionID)) return false;
    // A custom section whose file changed gets a card for its new file.
    return !file || song_.meta.sectionFileName(sectionID) == file;
}

SongPageModel::Card SongPageModel::card(const std::string& sectionID) const {
    const SongMeta& meta = song_.meta;
    const QString title = QString::fromStdString(meta.sectionTitle(sectionID));
    // The ids with cards of their own are checked before the file lookup below, so that the
    // checklist and chord shapes, which also edit files, do not become text cards. The checklist's
    // title is fixed here, whatever the record says.
    if (sectionID == "checklist")
        return {CardKind::checklist, QStringLiteral("Checklist"),
                std::string(*builtInFileName(BuiltInSection::checklist)), false};
    if (sectionID == "takes") return {CardKind::takes, title, {}, false};
    if (sectionID == "parts") return {CardKind::parts, title, {}, false};
    if (sectionID == "tabs") return {CardKind::tabs, title, {}, false};
    if (sectionID == "chordShapes")
        return {CardKind::chordShapes, title, std::string(LibraryLayout::chordShapesFileName),
                false};
    // Any other section with a file is a text card, and only "chords" among them has its key
    // analyzed. An id without a file ends as a card of kind none.
    if (const auto file = meta.sectionFileName(sectionID))
        return {CardKind::text, title, *file, sectionID == "chords"};
    return {};
}

bool SongPageModel::cardScrollsItself(const SongMeta& song, const std::string& sectionID) {
    // These are the ids card() handles before it comes to text cards. A section that gets its own
    // kind of card there has to be added here too, or it would count as scrolling itself as soon
    // as it has a file.
    static const std::vector<std::string> scrolled{"checklist", "takes", "parts", "tabs",
                                                   "chordShapes"};
    return !contains(scrolled, sectionID) && song.sectionFileName(sectionID).has_value();
}

QString SongPageModel::collapseKey(const std::string& sectionID, bool onCorkboard) const {
    // The corkboard's key holds the song's id, so folding there is kept for each song. The
    // column's key does not, so a section folded on one song is folded on all.
    return QString::fromStdString(onCorkboard ? "board." + song_.meta.id.text() + "." + sectionID
                                              : "song." + sectionID);
}

std::vector<SongPageModel::MenuItem> SongPageModel::sectionMenu(
    const std::string& sectionID) const {
    std::vector<MenuItem> items;
    // Cards on a corkboard are placed by hand, not in an order.
    if (!corkboardOn()) {
        items.push_back({QStringLiteral("Move Up"), SectionAction::moveUp});
        items.push_back({QStringLiteral("Move Down"), SectionAction::moveDown});
        // An item without title and action is the divider between moving and hiding.
        items.push_back({});
    }
    items.push_back({QStringLiteral("Hide Section"), SectionAction::hide});
    if (isCustom(song_.meta, sectionID))
        items.push_back({QStringLiteral("Delete Section\u2026"), SectionAction::remove});
    return items;
}

void SongPageModel::perform(SectionAction action, const std::string& sectionID) {
    // There is no default case, so a compiler that warns about unhandled enum values points here
    // when an action is added.
    switch (action) {
        case SectionAction::moveUp:
            moveSection(sectionID, -1);
            return;
        case SectionAction::moveDown:
            moveSection(sectionID, 1);
            return;
        case SectionAction::hide:
            changeRecord([&](SongMeta& meta) { meta.removeSection(sectionID); });
            return;
        case SectionAction::remove:
            // Only notes which section the question is about; the record is not changed here.
            prompts_.setDeletingSection(sectionID);
            return;
    }
}

void SongPageModel::moveSection(const std::string& sectionID, int offset) {
    changeRecord([&](SongMeta& meta) { meta.moveSection(sectionID, offset); });
}

std::vector<SongPageModel::Choice> SongPageModel::hiddenSections() const {
    std::vector<Choice> choices;
    for (const std::string& id : song_.meta.hiddenSections())
        choices.push_back({id, QString::fromStdString(song_.meta.sectionTitle(id))});
    return choices;
}

void SongPageModel::addSection(const std::string& sectionID) {
    changeRecord([&](SongMeta& meta) { meta.addSection(sectionID); });
}

}  // namespace cadrillo
