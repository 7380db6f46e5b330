#include "core/library/LibraryLoad.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

#include "core/library/CoordinatedFile.h"
#include "core/library/FileDescriptor.h"
#include "core/library/FileFacts.h"
#include "core/library/Inbox.h"
#include "core/library/Library.h"
#include "core/library/LocalFiles.h"
#include "core/library/OrderedNode.h"
#include "core/library/PackageKind.h"
#include "core/library/Parallel.h"
#include "core/library/SetLists.h"
#include "core/library/SongParts.h"
#include "core/library/SongTakes.h"
#include "core/model/AlbumMeta.h"
#include "core/model/BuiltInSection.h"
#include "core/model/FileNaming.h"
#include "core/model/FinderOrder.h"
#include "core/model/LibraryLayout.h"
#include "core/model/ProjectMeta.h"
#include "core/model/SongMeta.h"

namespace fs = std::filesystem;

namespace cadrillo {

namespace {

std::string quoted(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

bool isHiddenName(const std::string& name) {
    return !name.empty() && name.front() == '.';
}

// Shorter names first, so an original folder is read before its numbered copies
// ("Song" before "Song 2" and "Song copy") and keeps its id.
void sortInListingOrder(std::vector<fs::path>& entries) {
    std::vector<std::pair<std::size_t, fs::path>> keyed;
    keyed.reserve(entries.size());
    for (fs::path& entry : entries)
        keyed.emplace_back(FinderOrder::characterCount(entry.filename().string()),
                           std::move(entry));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return FinderOrder::plainLess(a.second.filename().native(), b.second.filename().native());
    });
    entries.clear();
    for (auto& [length, entry] : keyed)
        entries.push_back(std::move(entry));
}

// The entries of a folder that are folders themselves, told by the listing's own type
// where the file system gives one, so most need no look of their own. Throws the
// listing's error.
struct FolderEntry {
    fs::path path;
    bool isFolder = false;
};

std::vector<FolderEntry> listedEntries(const fs::path& folder) {
    std::vector<FolderEntry> entries;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        throw fs::filesystem_error("cannot list folder", folder,
                                   std::error_code(errno, std::system_category()));
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || isHiddenName(std::string(name))) continue;
        FolderEntry listed{(folder / std::string(name)).lexically_normal(), false};
        if (entry->d_type == DT_DIR)
            listed.isFolder = true;
        else if (entry->d_type == DT_UNKNOWN)
            listed.isFolder = isDirectory(listed.path);
        entries.push_back(std::move(listed));
        errno = 0;
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0)
        throw fs::filesystem_error("cannot list folder", folder,
                                   std::error_code(error, std::system_category()));
    return entries;
}

// A plain existence check: a cloud placeholder of the record does not count. Something
// there that cannot be examined counts as present, so its read reports the trouble.
bool recordPresent(const fs::path& file) {
    std::error_code ec;
    const bool exists = fs::exists(file, ec);
    return exists || ec;
}

}  // namespace

void LibraryLoad::report(const std::string& item, std::string_view file) {
    if (!progress_) return;
    ++reportCount_;
    progress_(LoadProgress{item, std::string(file), reportCount_});
}

namespace {

// One folder's packages of a kind as read from disk, before what they mean for the load
// (warnings, ids, progress) is settled: the folders in listing order, whether each holds
// the record, and the record as read (none when the read failed).
template <PackageMeta T>
struct Gathered {
    bool unlisted = false;
    std::vector<fs::path> entries;
    std::vector<char> present;
    std::vector<std::optional<LoadedMeta<T>>> loaded;
    // The folder as opened for the reads, for reads beneath it that follow; none when
    // every read goes through the library.
    FileDescriptor opened;
};

// A song folder's files besides its record.
struct SongFiles {
    ChecklistProgress checklist;
    std::vector<std::string> takeFiles;
    std::vector<std::string> partFiles;
    std::vector<std::string> unreadableTexts;
};

struct GatheredSongs {
    Gathered<SongMeta> packages;
    std::vector<SongFiles> files;  // by entry, for songs whose record was read
};

struct GatheredAlbum {
    GatheredSongs songs;
    ChecklistProgress checklist;
    std::vector<std::string> unreadableTexts;
};

struct GatheredProject {
    Gathered<AlbumMeta> albums;
    std::vector<GatheredAlbum> albumContents;  // by album entry, for albums read
    GatheredSongs unsorted;
};

ChecklistProgress checklistOf(const Library& library, const fs::path& folder) {
    try {
        const std::optional<std::string> text =
            library.readText(LibraryLayout::checklistFileName, folder);
        if (!text) return {};
        return ChecklistDocument::parse(*text).progress();
    } catch (const std::exception&) {
        return {};
    }
}

// The texts of a package folder that are there but are no regular file (a pipe, a socket,
// a device): they can never be read, and the load says so as it does of a record.
std::vector<std::string> unreadableTexts(const fs::path& folder,
                                         const std::vector<std::string_view>& names) {
    std::vector<std::string> found;
    for (std::string_view name : names) {
        if (!FileNaming::isPlainComponent(name)) continue;
        std::error_code ec;
        const fs::file_status status = fs::status(folder / fs::path(std::string(name)), ec);
        if (!ec && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status))
            found.emplace_back(name);
    }
    return found;
}

std::vector<std::string> unreadableSongTexts(const fs::path& folder, const SongMeta& song) {
    std::vector<std::string_view> names;
    for (const auto& [section, label] : EnumNames<BuiltInSection>::cases)
        if (const auto name = builtInFileName(section)) names.push_back(*name);
    for (const CustomSection& custom : song.customSections)
        names.push_back(custom.file);
    return unreadableTexts(folder, names);
}

// Lists the folder and reads the records side by side; for an outline, only the fields
// it shows of a song record. Throws only when the root cannot be listed.
template <PackageMeta T>
Gathered<T> gather(const Library& library, const fs::path& folder, bool outline = false) {
    Gathered<T> g;
    std::vector<FolderEntry> listed;
    try {
        listed = listedEntries(folder);
    } catch (const fs::filesystem_error&) {
        if (folder.lexically_normal() == library.root().lexically_normal()) throw;
        g.unlisted = true;
        return g;
    }
    for (FolderEntry& entry : listed)
        if (entry.isFolder) g.entries.push_back(std::move(entry.path));
    sortInListingOrder(g.entries);
    g.present.assign(g.entries.size(), 0);
    g.loaded.resize(g.entries.size());
    // Each record is opened from the folder opened once, so a record costs an open beneath
    // it rather than a look and an open along the whole path. Offline copies stand in for
    // records slow to read, so with them every read goes through the library; a record
    // that is locked, a link, too large or not a plain file is read the usual way too.
    g.opened = FileDescriptor(library.offline() ? -1 : LocalFiles::openFolder(folder));
    const FileDescriptor& opened = g.opened;
    Parallel::forEachIndex(g.entries.size(), [&](std::size_t i) {
        const fs::path record = g.entries[i] / std::string(T::fileName);
        if (opened) {
            try {
                using Outcome = CoordinatedFile::FolderRead::Outcome;
                CoordinatedFile::FolderRead read = CoordinatedFile::readInFolder(
                    opened.get(), g.entries[i].filename().string() + "/" + std::string(T::fileName),
                    record, Library::maxRecordSize);
                if (read.outcome == Outcome::missing) return;
                if (read.outcome == Outcome::read) {
                    g.present[i] = 1;
                    if constexpr (std::is_same_v<T, SongMeta>)
                        if (outline) {
                            g.loaded[i] = library.decodeSongOutline(read.bytes, g.entries[i]);
                            return;
                        }
                    g.loaded[i] = library.decodeMeta<T>(read.bytes, g.entries[i]);
                    return;
                }
            } catch (const std::exception&) {
            }
        }
        g.present[i] = recordPresent(record);
        if (!g.present[i]) return;
        try {
            g.loaded[i] = library.readMeta<T>(g.entries[i]);
        } catch (const std::exception&) {
        }
    });
    return g;
}

// With `outline`, only the records and the part files, which tell the parts shown.
GatheredSongs gatherSongs(const Library& library, const fs::path& folder, bool outline) {
    GatheredSongs songs;
    songs.packages = gather<SongMeta>(library, folder, outline);
    const std::vector<fs::path>& entries = songs.packages.entries;
    const FileDescriptor& opened = songs.packages.opened;
    songs.files.resize(entries.size());
    Parallel::forEachIndex(entries.size(), [&](std::size_t i) {
        if (!songs.packages.loaded[i]) return;
        if (outline) {
            if (songs.packages.loaded[i]->meta.parts.empty()) return;
            // Beneath the folder opened for the records, as they were read.
            songs.files[i].partFiles =
                opened
                    ? visibleNamesIn(opened.get(), entries[i].filename().string() + "/" +
                                                       std::string(LibraryLayout::partsFolderName))
                    : SongParts::partFileNames(entries[i]);
            return;
        }
        songs.files[i] =
            SongFiles{checklistOf(library, entries[i]), SongTakes::takeFileNames(entries[i]),
                      SongParts::partFileNames(entries[i]),
                      unreadableSongTexts(entries[i], songs.packages.loaded[i]->meta)};
    });
    songs.packages.opened.reset();
    return songs;
}

GatheredProject gatherProject(const Library& library, const fs::path& folder) {
    GatheredProject project;
    project.albums = gather<AlbumMeta>(library, folder);
    const std::size_t albums = project.albums.entries.size();
    project.albumContents.resize(albums);
    // The albums' songs and the unsorted songs, side by side.
    Parallel::forEachIndex(albums + 1, [&](std::size_t i) {
        if (i == albums) {
            project.unsorted = gatherSongs(library, folder, false);
        } else if (project.albums.loaded[i]) {
            const fs::path& url = project.albums.entries[i];
            project.albumContents[i] =
                GatheredAlbum{gatherSongs(library, url, false), checklistOf(library, url),
                              unreadableTexts(url, {LibraryLayout::checklistFileName})};
        }
    });
    return project;
}

// Every project's albums first, then every folder of songs (each album's, each project's
// unsorted) side by side, several per core: how the songs are spread over projects and
// albums does not limit how many are read at once, and on a cold disk many reads wait
// together while others are decoded.
std::vector<GatheredProject> gatherOutline(const Library& library,
                                           const std::vector<fs::path>& projects) {
    std::vector<GatheredProject> gathered(projects.size());
    Parallel::forEachReading(projects.size(), [&](std::size_t i) {
        gathered[i].albums = gather<AlbumMeta>(library, projects[i]);
        // Held until every project is settled: no folder stays open that long.
        gathered[i].albums.opened.reset();
        gathered[i].albumContents.resize(gathered[i].albums.entries.size());
    });
    // Each folder of songs as its project and its album's entry; none for the unsorted.
    std::vector<std::pair<std::size_t, std::optional<std::size_t>>> folders;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        folders.emplace_back(i, std::nullopt);
        for (std::size_t a = 0; a < gathered[i].albums.entries.size(); ++a)
            if (gathered[i].albums.loaded[a]) folders.emplace_back(i, a);
    }
    Parallel::forEachReading(folders.size(), [&](std::size_t k) {
        const auto& [i, album] = folders[k];
        GatheredProject& project = gathered[i];
        if (album)
            project.albumContents[*album] = {
                gatherSongs(library, project.albums.entries[*album], true), {}, {}};
        else
            project.unsorted = gatherSongs(library, projects[i], true);
    });
    return gathered;
}

}  // namespace

// The steps that settle what was gathered, in the order a load made one read after
// another would meet it.
struct LoadSteps {
    // The packages kept, with the index of each one's entry.
    template <PackageMeta T>
    static std::vector<std::pair<fs::path, LoadedMeta<T>>> settle(
        LibraryLoad& load, const fs::path& folder, Gathered<T>&& g,
        std::vector<std::size_t>* kept = nullptr) {
        const std::string recordFile(T::fileName);
        if (g.unlisted) {
            load.warnings_.push_back(quoted(folder.filename().string()) +
                                     " couldn't be read; its contents are hidden for now.");
            return {};
        }
        std::vector<std::pair<fs::path, LoadedMeta<T>>> packages;
        for (std::size_t i = 0; i < g.entries.size(); ++i) {
            fs::path& entry = g.entries[i];
            const std::string name = entry.filename().string();
            if (!g.present[i]) {
                if (packageKindOfFolder(entry) == packageKind(T::folderExtension)) {
                    load.warnings_.push_back(quoted(name) + " is missing " + recordFile +
                                             ". It may still be syncing.");
                    load.stillSyncing_ = true;
                }
                continue;
            }
            std::optional<LoadedMeta<T>>& loaded = g.loaded[i];
            if (!loaded) {
                load.warnings_.push_back(quoted(name) +
                                         " couldn't be read (it may still be downloading).");
                load.stillSyncing_ = true;
                continue;
            }
            if (loaded->isDamaged) {
                load.warnings_.push_back(quoted(name) + ": " + recordFile +
                                         " couldn't be read, so defaults are shown. It's backed "
                                         "up on the next edit.");
            } else if (load.seenIDs_.contains(loaded->meta.id)) {
                // A copy of a package met earlier. The load never writes, so the copy is
                // shown with an id of its own derived from its path (the same on every load,
                // so orders that name it hold), and its record is left as it is.
                loaded->meta.id = stableUUID(entry.string());
                load.warnings_.push_back(quoted(name) +
                                         " is a copy of another item but couldn't be given its "
                                         "own identity on disk.");
            }
            load.seenIDs_.insert(loaded->meta.id);
            load.report(loaded->meta.title, recordFile);
            packages.emplace_back(std::move(entry), std::move(*loaded));
            if (kept) kept->push_back(i);
        }
        return packages;
    }

    static void warnUnreadableTexts(LibraryLoad& load, const fs::path& folder,
                                    const std::vector<std::string>& names) {
        for (const std::string& name : names)
            load.warnings_.push_back(quoted(folder.filename().string()) + ": " + name +
                                     " isn't a regular file, so it can't be read.");
    }

    static std::vector<SongNode> songNodes(LibraryLoad& load, const fs::path& folder,
                                           GatheredSongs&& g) {
        std::vector<std::size_t> kept;
        auto pairs = settle(load, folder, std::move(g.packages), &kept);
        std::vector<SongNode> songs;
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            auto& [url, loaded] = pairs[k];
            load.report(loaded.meta.title, LibraryLayout::checklistFileName);
            SongFiles& files = g.files[kept[k]];
            warnUnreadableTexts(load, url, files.unreadableTexts);
            SongNode node;
            node.checklist = files.checklist;
            node.takeFiles = std::move(files.takeFiles);
            node.partFiles = std::move(files.partFiles);
            node.url = std::move(url);
            node.meta = std::move(loaded.meta);
            node.isDamaged = loaded.isDamaged;
            songs.push_back(std::move(node));
        }
        return songs;
    }

    static ProjectNode projectNode(LibraryLoad& load, fs::path url, LoadedMeta<ProjectMeta> loaded,
                                   GatheredProject&& g) {
        std::vector<std::size_t> kept;
        std::vector<AlbumNode> albums;
        for (auto& [albumURL, album] : settle(load, url, std::move(g.albums), &kept)) {
            GatheredAlbum& contents = g.albumContents[kept[albums.size()]];
            warnUnreadableTexts(load, albumURL, contents.unreadableTexts);
            std::vector<SongNode> songs = songNodes(load, albumURL, std::move(contents.songs));
            AlbumNode node;
            node.songs = OrderedNode::ordered(std::move(songs), album.meta.trackOrder);
            node.checklist = contents.checklist;
            node.url = std::move(albumURL);
            node.meta = std::move(album.meta);
            node.isDamaged = album.isDamaged;
            albums.push_back(std::move(node));
        }
        ProjectNode project;
        project.unsorted = OrderedNode::ordered(songNodes(load, url, std::move(g.unsorted)), {});
        project.albums = OrderedNode::ordered(std::move(albums), loaded.meta.albumOrder);
        project.url = std::move(url);
        project.meta = std::move(loaded.meta);
        project.isDamaged = loaded.isDamaged;
        return project;
    }
};

template <PackageMeta T>
std::vector<std::pair<fs::path, LoadedMeta<T>>> LibraryLoad::readPackages(const fs::path& folder) {
    return LoadSteps::settle(*this, folder, gather<T>(library_, folder));
}

template std::vector<std::pair<fs::path, LoadedMeta<ProjectMeta>>> LibraryLoad::readPackages(
    const fs::path&);
template std::vector<std::pair<fs::path, LoadedMeta<AlbumMeta>>> LibraryLoad::readPackages(
    const fs::path&);
template std::vector<std::pair<fs::path, LoadedMeta<SongMeta>>> LibraryLoad::readPackages(
    const fs::path&);

ChecklistProgress LibraryLoad::checklistProgress(const fs::path& folder) const {
    return checklistOf(library_, folder);
}

std::optional<fs::path> LibraryLoad::songFolder(const UUID& id, const fs::path& expected) {
    try {
        if (library_.readSongMeta(expected).meta.id == id) return expected;
    } catch (const std::exception&) {
        // No longer there: looked for in the whole library.
    }
    const LibrarySnapshot snapshot = load();
    if (const SongNode* song = snapshot.song(id)) return song->url;
    return std::nullopt;
}

LibrarySnapshot LibraryLoad::load(const LoadProgressCallback& progress) {
    return read(progress, false);
}

LibrarySnapshot LibraryLoad::outline() {
    return read({}, true);
}

LibrarySnapshot LibraryLoad::read(const LoadProgressCallback& progress, bool outline) {
    warnings_.clear();
    seenIDs_.clear();
    stillSyncing_ = false;
    progress_ = progress;
    reportCount_ = 0;

    // Every project record is read before any album or song record. Each project's
    // folders are read side by side, then settled before the next project is read, so
    // progress goes on project by project.
    auto projectPairs = readPackages<ProjectMeta>(library_.root());
    LibrarySnapshot snapshot;
    // An outline reports no progress, so it reads every project's folders side by side
    // before settling any: no project waits for the one before it to be settled.
    std::vector<GatheredProject> gathered;
    if (outline) {
        std::vector<fs::path> projects;
        for (const auto& [url, loaded] : projectPairs)
            projects.push_back(url);
        gathered = gatherOutline(library_, projects);
    }
    for (std::size_t i = 0; i < projectPairs.size(); ++i) {
        auto& [url, loaded] = projectPairs[i];
        snapshot.projects.push_back(LoadSteps::projectNode(
            *this, url, std::move(loaded),
            outline ? std::move(gathered[i]) : gatherProject(library_, url)));
    }
    std::stable_sort(snapshot.projects.begin(), snapshot.projects.end(),
                     [](const ProjectNode& a, const ProjectNode& b) {
                         return OrderedNode::titleThenPathLess(a, b);
                     });

    try {
        snapshot.inbox = Inbox::inbox(library_);
    } catch (const std::exception&) {
        snapshot.inbox.clear();
    }
    try {
        for (auto& [url, list] : SetLists::setLists(library_))
            snapshot.setLists.push_back(SetListNode{url.filename().string(), std::move(list)});
    } catch (const std::exception&) {
        snapshot.setLists.clear();
    }

    snapshot.warnings = warnings_;
    snapshot.stillSyncing = stillSyncing_;
    return snapshot;
}

}  // namespace cadrillo
