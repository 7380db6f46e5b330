// The library operations of the views: projects, albums and songs, cover art, section
// files and the corkboard, takes and the Inbox. Each runs on the main thread, does its
// file work through the open library and reads the library again afterwards.

#include <chrono>
#include <type_traits>
#include <utility>

#include "app/library/AppModel.h"
#include "core/library/Inbox.h"
#include "core/library/PackageFolders.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SongTakes.h"
#include "core/model/CorkboardFiles.h"
#include "core/model/SongCorkboard.h"
#include "core/text/TextLines.h"
#include "core/text/Unicode.h"
#include "platform/log/SystemLog.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

Date now() {
    return std::chrono::system_clock::now();
}

// Calls `body` with the record type of the package kind.
template <class Body>
void withRecordType(PackageRef::Kind kind, Body&& body) {
    // Passes the type as an empty std::type_identity value, from which a templated lambda deduces
    // T. A song reference, for example, makes rename call renamePackage<SongMeta>. All branches
    // are compiled, so the body must be valid for each of the three record types.
    switch (kind) {
        case PackageRef::Kind::project:
            body(std::type_identity<ProjectMeta>{});
            break;
        case PackageRef::Kind::album:
            body(std::type_identity<AlbumMeta>{});
            break;
        case PackageRef::Kind::song:
            body(std::type_identity<SongMeta>{});
            break;
    }
}

}  // namespace

// For operations that return early on an error. The reload is needed after a failure too, because
// the operation may have changed some files before it threw, and the views should show what is on
// disk.
void AppModel::reportAndReload(const std::exception& error) {
    reportError(error);
    reloadNow();
}

// ---- Projects, albums and songs ----

std::optional<fs::path> AppModel::albumFolderURL(const UUID& albumID) const {
    if (const AlbumNode* album = snapshot_.album(albumID)) return album->url;
    return std::nullopt;
}

// Creating a package yields only its folder, while the selection needs an id, so the folder is
// looked up in the snapshot. Call this after reloadNow; before that the snapshot has no node for
// the new folder. If none matches, the selection stays as it was.
void AppModel::selectCreated(const fs::path& created, PackageRef::Kind kind,
                             const std::optional<UUID>& projectID) {
    std::optional<UUID> found;
    switch (kind) {
        case PackageRef::Kind::project:
            for (const ProjectNode& project : snapshot_.projects)
                if (project.url == created) {
                    found = project.id();
                    break;
                }
            break;
        case PackageRef::Kind::album:
            // Albums are searched only within the given project, so without a projectID no album
            // is found. Projects and songs are looked up across the whole snapshot and ignore it.
            if (const ProjectNode* project = projectID ? snapshot_.project(*projectID) : nullptr)
                for (const AlbumNode& album : project->albums)
                    if (album.url == created) {
                        found = album.id();
                        break;
                    }
            break;
        case PackageRef::Kind::song:
            for (const SongNode* song : snapshot_.allSongs())
                if (song->url == created) {
                    found = song->id();
                    break;
                }
            break;
    }
    if (!found) return;
    setJustCreatedID(*found);
    switch (kind) {
        case PackageRef::Kind::project:
            setSelection(SidebarItem::project(*found));
            break;
        case PackageRef::Kind::album:
            setSelection(SidebarItem::album(*found));
            break;
        case PackageRef::Kind::song:
            setSelection(SidebarItem::song(*found));
            break;
    }
}

void AppModel::newProject() {
    if (!library_) return;
    fs::path created;
    try {
        created = PackageFolders(*library_).createProject(std::string(newProjectTitle));
    } catch (const std::exception& error) {
        // Returning here skips selectCreated, which would otherwise look for an empty path.
        return reportAndReload(error);
    }
    reloadNow();
    selectCreated(created, PackageRef::Kind::project, std::nullopt);
}

void AppModel::newAlbum(UUID projectID) {
    // Points into snapshot_, so its url is used before reloadNow reads the library again; after
    // that only the projectID is passed on.
    const ProjectNode* project = snapshot_.project(projectID);
    if (!project || !library_) return;
    fs::path created;
    try {
        created = PackageFolders(*library_).createAlbum(std::string(newAlbumTitle), project->url);
    } catch (const std::exception& error) {
        return reportAndReload(error);
    }
    reloadNow();
    selectCreated(created, PackageRef::Kind::album, projectID);
}

void AppModel::newSong(UUID projectID, std::optional<UUID> albumID) {
    const ProjectNode* project = snapshot_.project(projectID);
    if (!project) return;
    // An album that left the library meanwhile puts the song among the unsorted ones.
    const std::optional<fs::path> album = albumID ? albumFolderURL(*albumID) : std::nullopt;
    if (!library_) return;
    fs::path created;
    try {
        created =
            PackageFolders(*library_).createSong(std::string(newSongTitle), project->url, album);
    } catch (const std::exception& error) {
        return reportAndReload(error);
    }
    reloadNow();
    // No project is passed because songs are looked up through allSongs, whichever project or
    // album they ended up in.
    selectCreated(created, PackageRef::Kind::song, std::nullopt);
}

// Picks the place of a new song from the selection: a project or its unsorted songs, the selected
// album, or the album and project around a selected song. Set lists, Recently Deleted, the Inbox
// and an empty selection fall back to the first project.
void AppModel::newSongForSelection() {
    using K = SidebarItem::Kind;
    const auto inFirstProject = [this] {
        if (!snapshot_.projects.empty())
            newSong(snapshot_.projects.front().id(), std::nullopt);
        else
            newProject();
    };
    if (!selection_) return inFirstProject();
    // Copied because newSong ends by selecting the song it made, which replaces selection_.
    const SidebarItem selected = *selection_;
    switch (selected.kind()) {
        case K::project:
        case K::unsorted:
            // An unsorted item carries the id of its project, so both kinds can pass their id on
            // as the projectID.
            return newSong(selected.id(), std::nullopt);
        case K::album:
            if (const ProjectNode* project = snapshot_.projectOfAlbum(selected.id()))
                newSong(project->id(), selected.id());
            return;
        case K::song:
        case K::part:
            // A part carries the id of its song, so one lookup serves both kinds. A song that is
            // no longer in the snapshot has no location, and then nothing is created.
            if (const auto location = snapshot_.location(selected.id())) {
                const UUID projectID = location->project->id();
                const std::optional<UUID> albumID =
                    location->album ? std::optional<UUID>(location->album->id()) : std::nullopt;
                newSong(projectID, albumID);
            }
            return;
        case K::setList:
        case K::recentlyDeleted:
        case K::inbox:
            return inFirstProject();
    }
}

void AppModel::rename(PackageRef ref, std::string_view title) {
    const std::string trimmed(text::trimWhite(title));
    // A blank title, such as one of only spaces, keeps the old name and reports nothing.
    if (trimmed.empty()) return;
    const auto folder = url(ref);
    if (!folder || !library_) return;
    try {
        withRecordType(ref.kind, [&]<class T>(std::type_identity<T>) {
            PackageFolders(*library_).renamePackage<T>(*folder, trimmed);
        });
    } catch (const std::exception& error) {
        return reportAndReload(error);
    }
    reloadNow();
}

void AppModel::setArt(PackageRef ref, const fs::path& image) {
    const auto folder = url(ref);
    if (!folder) return;
    // The image was picked outside the library, so access to it is requested before setArt reads
    // it.
    LibraryLocation::startAccessing(image);
    if (!library_) return;
    try {
        withRecordType(ref.kind, [&]<class T>(std::type_identity<T>) {
            PackageFolders(*library_).setArt<T>(image, *folder);
        });
    } catch (const std::exception& error) {
        return reportAndReload(error);
    }
    reloadNow();
}

void AppModel::removeArt(PackageRef ref) {
    const auto folder = url(ref);
    if (!folder || !library_) return;
    try {
        withRecordType(ref.kind, [&]<class T>(std::type_identity<T>) {
            PackageFolders(*library_).removeArt<T>(*folder);
        });
    } catch (const std::exception& error) {
        return reportAndReload(error);
    }
    reloadNow();
}

void AppModel::setTrackOrder(UUID albumID, const std::vector<UUID>& order) {
    // An album that has left the snapshot has no folder, and the new order is then dropped without
    // an error.
    const auto folder = url(PackageRef::album(albumID));
    if (!folder || !library_) return;
    try {
        PackageFolders(*library_).setTrackOrder(*folder, order);
    } catch (const std::exception& error) {
        return reportAndReload(error);
    }
    reloadNow();
}

// Moves the songs one after another, in the order of songIDs. The first failure ends the run:
// songs already moved stay where they are now, the rest are not touched, and the reload shows the
// state in between.
void AppModel::moveSongs(const std::vector<UUID>& songIDs, UUID projectID,
                         std::optional<UUID> albumID, std::optional<std::int64_t> position) {
    const ProjectNode* project = snapshot_.project(projectID);
    if (!project) return;
    const fs::path projectFolder = project->url;
    // An album that is no longer in the snapshot becomes nullopt here, so the songs are moved with
    // a project but no album.
    const std::optional<fs::path> album = albumID ? albumFolderURL(*albumID) : std::nullopt;
    std::vector<fs::path> folders;
    // All folders are resolved before the first move, while the snapshot still matches the disk.
    // Ids without a song are left out and leave no gap in the positions below.
    for (const UUID& id : songIDs)
        if (const SongNode* song = snapshot_.song(id)) folders.push_back(song->url);
    if (!library_) return;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // Each song goes one place after the one before it, which keeps the group together and in
        // order. With position 2 and three folders the targets are 2, 3 and 4. Without a position
        // no song gets a target.
        const std::optional<std::int64_t> target =
            position ? std::optional<std::int64_t>(*position + static_cast<std::int64_t>(i))
                     : std::nullopt;
        try {
            PackageFolders(*library_).moveSong(folders[i], projectFolder, album, target);
        } catch (const std::exception& error) {
            return reportAndReload(error);
        }
    }
    reloadNow();
}

void AppModel::moveToRecentlyDeleted(PackageRef ref) {
    const auto folder = url(ref);
    if (!folder) return;
    // The title is read from the snapshot now and handed over with the folder, because after the
    // reload the node is no longer there to ask.
    std::string title;
    switch (ref.kind) {
        case PackageRef::Kind::project:
            if (const ProjectNode* node = snapshot_.project(ref.id)) title = node->title();
            break;
        case PackageRef::Kind::album:
            if (const AlbumNode* node = snapshot_.album(ref.id)) title = node->title();
            break;
        case PackageRef::Kind::song:
            if (const SongNode* node = snapshot_.song(ref.id)) title = node->title();
            break;
    }
    // Has to be worked out before the reload: whether a selected song or album lies inside the
    // deleted package is looked up in the snapshot, which no longer holds either of them
    // afterwards.
    const bool affected = selectionIsWithin(selection_, ref);
    if (!library_) return;
    try {
        RecentlyDeleted(*library_).moveToRecentlyDeleted(*folder, title, now());
    } catch (const std::exception& error) {
        return reportAndReload(error);
    }
    reloadNow();
    // Reached only if the move succeeded, so a failed deletion leaves the selection alone.
    if (affected) setSelection(std::nullopt);
}

// Tells whether the selection is the package itself or something inside it. A selected song is
// within its project and its album, and a selected album within its project. Set lists, Recently
// Deleted and the Inbox belong to no package and give false.
bool AppModel::selectionIsWithin(const std::optional<SidebarItem>& selection,
                                 const PackageRef& ref) const {
    using K = SidebarItem::Kind;
    if (!selection) return false;
    // A part is treated as its song, whose id it carries, so the checks below need no case of
    // their own for parts.
    const SidebarItem selected =
        selection->kind() == K::part ? SidebarItem::song(selection->id()) : *selection;
    const K kind = selected.kind();
    const UUID& id = selected.id();
    switch (ref.kind) {
        case PackageRef::Kind::project:
            if (kind == K::project) return id == ref.id;
            if (kind == K::song) {
                const auto location = snapshot_.location(id);
                return location && location->project->id() == ref.id;
            }
            // The unsorted item of a project has the project's id and so goes with it.
            if (kind == K::unsorted) return id == ref.id;
            if (kind == K::album) {
                const ProjectNode* project = snapshot_.projectOfAlbum(id);
                return project && project->id() == ref.id;
            }
            return false;
        case PackageRef::Kind::album:
            if (kind == K::album) return id == ref.id;
            if (kind == K::song) {
                const auto location = snapshot_.location(id);
                // Unsorted songs have no album, so the pointer is tested before its id is read.
                return location && location->album && location->album->id() == ref.id;
            }
            return false;
        case PackageRef::Kind::song:
            return kind == K::song && id == ref.id;
    }
    return false;
}

void AppModel::restoreDeleted(DeletedItem item) {
    if (!library_) return;
    try {
        RecentlyDeleted(*library_).restore(item);
    } catch (const std::exception& error) {
        reportError(error);
    }
    // Runs after a failure as well, so the list shows what is really left on disk. The same holds
    // for purging and emptying below.
    reloadNow();
}

std::vector<DeletedItem> AppModel::recentlyDeleted() const {
    if (!library_) return {};
    // This method is const, so the work is done through a copy of the library handle and not
    // through library_ itself.
    Library handle = *library_;
    return RecentlyDeleted(handle).recentlyDeleted();
}

void AppModel::purgeDeleted(const DeletedItem& item) {
    if (!library_) return;
    try {
        RecentlyDeleted(*library_).purgeDeleted(item);
    } catch (const std::exception& error) {
        reportError(error);
    }
    reloadNow();
}

void AppModel::emptyRecentlyDeleted() {
    if (!library_) return;
    try {
        RecentlyDeleted(*library_).emptyRecentlyDeleted();
    } catch (const std::exception& error) {
        reportError(error);
    }
    reloadNow();
}

// Returns the thumbnail of a cover, loading it at most once per key as long as loading succeeds.
// Null means no file, no key, no image service or an unreadable image, so callers must check. The
// pointer is shared with the cache.
std::shared_ptr<const ArtImage> AppModel::artImage(const std::optional<fs::path>& file) {
    if (!file) return nullptr;
    const auto key = artKey(*file);
    if (!key) return nullptr;
    // Checked before the image service, so a cached thumbnail is returned even when there is no
    // service.
    if (auto cached = artImages_.find(*key); cached != artImages_.end()) return cached->second;
    if (!services_.images) return nullptr;
    auto image = services_.images->thumbnail(*file, artThumbnailSide);
    // An unreadable file is tried again next time.
    if (image) artImages_[*key] = image;
    return image;
}

// Gives a color in every case: the accent found in the cover, or the theme accent when there is no
// file, no key, no image or no fitting accent in it.
RGBColor AppModel::accentColor(const std::optional<fs::path>& file) {
    const auto key = file ? artKey(*file) : std::nullopt;
    if (!key) return RGBColor::themeAccent();
    if (auto cached = artAccents_.find(*key); cached != artAccents_.end()) return cached->second;
    RGBColor color = RGBColor::themeAccent();
    // Works on the cached thumbnail, not the full image, so the sidebar and this method share one
    // load.
    if (auto image = artImage(file))
        if (auto accent = accentColorOfImage(*image, RGBColor::themeBackground(), 4.5))
            color = *accent;
    artAccents_[*key] = color;
    return color;
}

// ---- Section files and corkboard ----

SectionLoad AppModel::loadSectionFile(std::string_view fileName, PackageRef ref) {
    // Without a folder the item may just not have been read yet. While the library is still
    // loading the page is told to wait; only after that does a missing item count as gone.
    const auto folder = url(ref);
    if (!library_ || !folder)
        return isStillLoading() ? SectionLoad::arriving()
                                : SectionLoad::failed(std::string(itemGoneMessage));
    // Has to come before the read, so that versions written by other devices are kept first. It
    // swallows its own errors, and the text is read regardless.
    keepCloudConflicts(fileName, ref, *folder);
    // Asked before the read. If it were asked afterwards, a file that arrived in between would
    // turn the failed read into an error instead of a wait.
    const bool arriving = isArriving(fileName, ref);
    std::optional<std::string> text;
    try {
        text = library_->readText(fileName, *folder);
    } catch (const std::exception& error) {
        if (arriving) return SectionLoad::arriving();
        SystemLog::write(SystemLog::Level::error,
                         SystemLog::format("Cadrillo error: %@ (%@)",
                                           {SystemLog::Argument::publicValue(error.what()),
                                            SystemLog::Argument::publicValue(fileName)}));
        return SectionLoad::failed(error.what());
    }
    // A missing file is no error: a section that has not been written yet opens as empty text,
    // unless the file is known to be on its way.
    if (!text) return arriving ? SectionLoad::arriving() : SectionLoad::loaded({});
    return SectionLoad::loaded(std::move(*text));
}

namespace {

// Changes the song's record as read from disk, not the snapshot's copy.
template <class Change>
void changeCorkboard(AppModel& model, std::optional<Library>& library, const UUID& songID,
                     Change change) {
    const auto folder = model.url(PackageRef::song(songID));
    if (!folder || !library) return;
    try {
        // Reads, changes and writes the whole record in one go. If reading or changing throws,
        // nothing is written and the record on disk stays as it was. The snapshot's copy may be
        // older, and writing that back would undo newer changes to other fields.
        SongMeta meta = library->readMeta<SongMeta>(*folder).meta;
        change(meta);
        library->writeMeta(meta, *folder);
    } catch (const std::exception& error) {
        model.reportError(error);
    }
    model.reloadNow();
}

}  // namespace

void AppModel::setCorkboardOn(bool on, UUID songID) {
    changeCorkboard(*this, library_, songID,
                    [on](SongMeta& meta) { SongCorkboard::setCorkboardOn(meta, on); });
}

void AppModel::setCardFrame(std::string_view key, UUID songID, double x, double y, double width,
                            double height) {
    // Capturing by reference, key included, is fine here because changeCorkboard runs the change
    // before it returns.
    changeCorkboard(*this, library_, songID, [&](SongMeta& meta) {
        SongCorkboard::setCardFrame(meta, key, CardFrame{x, y, width, height});
    });
}

void AppModel::tidyCorkboard(UUID songID) {
    changeCorkboard(*this, library_, songID,
                    [](SongMeta& meta) { SongCorkboard::tidyCorkboard(meta); });
}

void AppModel::arrangeCorkboard(UUID songID, CorkboardLayout::SortOrder order) {
    const SongNode* song = snapshot_.song(songID);
    if (!song) return;
    // The dates are collected first, through the snapshot's node, since the reload inside
    // changeCorkboard may replace what song points to. The new order is then applied to the record
    // read from disk.
    const LastEditedDates dates = CorkboardFiles::cardFileInfo(song->url, song->meta);
    changeCorkboard(*this, library_, songID,
                    [&](SongMeta& meta) { SongCorkboard::arrangeCorkboard(meta, order, dates); });
}

// ---- Takes and Inbox ----

void AppModel::updateTake(UUID takeID, UUID songID, const std::function<void(Take&)>& change) {
    // Takes live in the song's folder, so a song that has left the snapshot makes this return
    // without calling the change.
    const auto folder = url(PackageRef::song(songID));
    if (!folder || !library_) return;
    try {
        SongTakes(*library_).updateTake(takeID, *folder, change);
    } catch (const std::exception& error) {
        return reportAndReload(error);
    }
    reloadNow();
}

// Imports file by file and carries on after a failure. The result holds only the takes that were
// made: with three files of which the second fails, it has two takes, and one message is shown.
// Its positions therefore need not match those of files.
std::vector<Take> AppModel::importTakes(const std::vector<fs::path>& files, UUID songID) {
    const auto folder = url(PackageRef::song(songID));
    if (!folder || !library_) return {};
    std::vector<Take> takes;
    std::vector<std::string> failures;
    for (const fs::path& file : files) {
        LibraryLocation::startAccessing(file);
        try {
            takes.push_back(SongTakes(*library_).importAudio(file, *folder, now()));
        } catch (const std::exception& error) {
            failures.emplace_back(error.what());
        }
    }
    reloadNow();
    if (!failures.empty())
        setErrorMessage(QString::fromStdString(TextLines::join(failures, false)));
    return takes;
}

// Unlike importTakes this is a single call for all stems: if it throws, the error is reported and
// the caller gets no takes at all.
std::vector<Take> AppModel::saveStems(Take source, UUID songID,
                                      const std::vector<SongStems::StemFile>& stems) {
    const auto folder = url(PackageRef::song(songID));
    if (!folder || !library_) return {};
    std::vector<Take> takes;
    try {
        takes = SongStems(*library_).saveStems(source, *folder, stems, now());
    } catch (const std::exception& error) {
        reportAndReload(error);
        return {};
    }
    reloadNow();
    return takes;
}

void AppModel::deleteTake(Take take, UUID songID) {
    const auto folder = url(PackageRef::song(songID));
    if (!folder || !library_) return;
    try {
        SongTakes(*library_).deleteTake(take, *folder, now());
    } catch (const std::exception& error) {
        reportError(error);
    }
    reloadNow();
}

void AppModel::fileInboxItem(InboxItem item, UUID songID) {
    // Filing needs a target folder. If the song is gone this returns before the Inbox is touched,
    // and the item stays there.
    const auto folder = url(PackageRef::song(songID));
    if (!folder || !library_) return;
    try {
        Inbox(*library_).fileInboxItem(item, *folder, now());
    } catch (const std::exception& error) {
        reportError(error);
    }
    reloadNow();
}

void AppModel::deleteInboxItem(InboxItem item) {
    if (!library_) return;
    try {
        Inbox(*library_).deleteInboxItem(item, now());
    } catch (const std::exception& error) {
        reportError(error);
    }
    // Also runs when the deletion failed, so the Inbox shown matches the files that remain.
    reloadNow();
}

}  // namespace cadrillo
