/*
 * Keeps the state of the two questions and carries out their answers: a name becomes a custom
 * section through the page's record change, and a confirmed deletion goes through the library's
 * text model. The setters signal only when the value really changes.
 */
#include "app/song/SongSectionPrompts.h"

#include <utility>

#include "app/library/LibraryModels.h"
#include "app/song/SongPageModel.h"
#include "core/text/Unicode.h"

namespace cadrillo {

SongSectionPrompts::SongSectionPrompts(SongPageModel& page, QObject* parent)
    : QObject(parent), page_(page) {}

void SongSectionPrompts::setAddingCustomSection(bool adding) {
    if (adding == addingCustomSection_) return;
    addingCustomSection_ = adding;
    emit addingCustomSectionChanged();
}

void SongSectionPrompts::submitCustomSection(const QString& name) {
    // A name of spaces and tabs alone trims to nothing and adds no section, while "  Bridge\t" is
    // stored as "Bridge".
    const std::string title(text::trimSpaces(name.toStdString()));
    if (title.empty()) return;
    page_.changeRecord([&](SongMeta& meta) { meta.addCustomSection(title); });
}

void SongSectionPrompts::setDeletingSection(std::optional<std::string> sectionID) {
    if (sectionID == deletingSection_) return;
    deletingSection_ = std::move(sectionID);
    emit deletingSectionChanged();
}

QString SongSectionPrompts::deleteTitle() const {
    const std::string title =
        deletingSection_ ? page_.song().meta.sectionTitle(*deletingSection_) : "";
    return QStringLiteral("Delete \u201C") + QString::fromStdString(title) +
           QStringLiteral("\u201D for good?");
}

void SongSectionPrompts::confirmDeleteSection() {
    if (!deletingSection_) return;
    // Copied first, because the next line empties the optional that holds it.
    const std::string sectionID = *deletingSection_;
    setDeletingSection(std::nullopt);
    // A pending save of the section's text lands before its file goes.
    LibraryModels& models = page_.models();
    models.texts.flushPendingSaves();
    models.texts.removeCustomSection(page_.song().meta.id, sectionID);
}

}  // namespace cadrillo
