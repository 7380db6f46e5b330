/*
 * Creates, reads, writes, renames and deletes a song's tabs, keeping two places in step: the tab
 * file and its record in the song's metadata. The methods reach an existing file through fileURL,
 * which turns a record's stored name into a path or refuses it. Text passes through TabFile in
 * both directions, and readTab checks it before it is parsed. Each change touches the file first
 * and the metadata last, so a failure on the file throws before the record changes.
 */
#include "core/tabs/TabParts.h"

#include <algorithm>
#include <system_error>

#include "core/library/LibraryDocument.h"
#include "core/library/LibraryError.h"
#include "core/library/RecentlyDeleted.h"
#include "core/model/BuiltInSection.h"
#include "core/model/FileNaming.h"
#include "core/model/SongMeta.h"
#include "core/tabs/TabFile.h"
#include "core/text/NumberedTitle.h"
#include "core/text/UTF8.h"
#include "core/theory/ChordShapesDocument.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// Lowest string first, as openNote expects: string 4 sounds 28 and string 1 sounds 43.
const Tuning bassTuning{{28, 33, 38, 43}};

fs::path tabsFolder(const fs::path& songFolder) {
    return LibraryLayout::tabsFolder(songFolder);
}

// The song's chord shapes, or the template's when they cannot be read; never throws.
ChordShapesDocument chordShapes(const Library& library, const fs::path& songFolder) {
    // Both a failed read and a failed parse end in the template, as does text that is not UTF-8,
    // so a damaged chord file can't stop a tab from being created.
    try {
        const std::string bytes =
            library.readData(songFolder / *builtInFileName(BuiltInSection::chordShapes));
        if (text::isValidUTF8(bytes)) return ChordShapesDocument::parse(bytes);
    } catch (...) {
        // A missing or unreadable file gives the standard tuning.
    }
    return ChordShapesDocument::templateDocument();
}

}  // namespace

// The views borrow from the tabs, which outlive the call. With "Guitar 1" and "Guitar 3" listed,
// the base "Guitar" gives "Guitar 4": gaps are not filled.
std::string nextTabTitle(const std::vector<TabPartRef>& tabs, std::string_view base) {
    std::vector<std::string_view> titles;
    titles.reserve(tabs.size());
    for (const auto& t : tabs)
        titles.emplace_back(t.title);
    return text::nextNumberedTitle(titles, base);
}

std::optional<fs::path> TabParts::fileURL(const TabPartRef& tab, const fs::path& songFolder) {
    const fs::path folder = tabsFolder(songFolder);
    if (auto found = FileNaming::resolveStoredName(folder, tab.file)) return found;
    // Reached when the stored name resolves to nothing; the joined path may then name a file that
    // does not exist, so callers must not take a path as proof of one.
    return FileNaming::joinStoredName(folder, tab.file);
}

TabPartRef TabParts::createTabPart(bool bass, const fs::path& songFolder) {
    const SongMeta song = library_.readMeta<SongMeta>(songFolder).meta;
    const std::string title = nextTabTitle(song.tabs, bass ? "Bass" : "Guitar");

    TabPart part;
    part.title = title;
    if (bass) {
        part.setTuning(bassTuning);
        part.setCapo(0);
        part.setSound(InstrumentPreset::bass);
    } else {
        const ChordShapesDocument shapes = chordShapes(library_, songFolder);
        part.setTuning(shapes.tuning);
        part.setCapo(shapes.capo);
        part.setSound(InstrumentPreset::cleanGuitar);
    }
    part.measures = {TabMeasure::rests(tabMeter(song.timeSignature))};

    const fs::path folder = tabsFolder(songFolder);
    // The folder must exist before the file is written; a folder already there is no error.
    fs::create_directories(folder);
    const fs::path file = FileNaming::uniqueFileURL(folder, FileNaming::safeName(title), extension);
    TabPartRef ref;
    ref.id = UUID::random();
    ref.title = title;
    // Only the name is stored, not the path, because fileURL joins it to the song's tabs folder
    // again.
    ref.file = file.filename().string();
    // Written before the record is added: if this throws, the song lists no tab without a file.
    library_.writeData(TabFile::write(part), file);

    library_.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) { meta.tabs.push_back(ref); });
    return ref;
}

std::string TabParts::readTab(const TabPartRef& tab, const fs::path& songFolder) const {
    const auto file = fileURL(tab, songFolder);
    if (!file)
        throw fs::filesystem_error("cannot read", tabsFolder(songFolder),
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    auto bytes = LibraryDocument::read(library_, *file);
    // An empty result and invalid UTF-8 end in the same error, so the parser sees only valid text.
    if (!bytes || !text::isValidUTF8(*bytes)) throw LibraryError::unreadableText(tab.file);
    return std::move(*bytes);
}

TabPart TabParts::readTabPart(const TabPartRef& tab, const fs::path& songFolder) const {
    return TabFile::read(readTab(tab, songFolder));
}

void TabParts::writeTab(const TabPart& part, const TabPartRef& tab, const fs::path& songFolder) {
    const auto file = fileURL(tab, songFolder);
    if (!file) throw LibraryError::unsafeFileName(tab.file);
    const std::string text = TabFile::write(part);
    // Checked before anything on disk is touched, so a refused tab leaves the stored file as it
    // was.
    if (!LibraryDocument::fitsRecord(text)) throw LibraryError::tooLargeToSave(tab.file);
    // A file cut at a line break still reads, as less than it held: what Cadrillo would not
    // write as it stands is kept whole before it is written over.
    LibraryDocument::keepDamagedText(library_, *file, [](std::string_view stored) {
        // Compares the bytes after a round trip, so even a difference that parses to the same part
        // counts as damaged.
        return TabFile::write(TabFile::read(stored)) == stored;
    });
    library_.writeData(text, *file);
}

void TabParts::saveTab(const TabPartRef& tab, const std::string& title,
                       const fs::path& songFolder) {
    // Reads the stored part afresh, so only the title changes; an unreadable file throws here,
    // before the file or the record is altered.
    TabPart part = readTabPart(tab, songFolder);
    part.title = title;
    writeTab(part, tab, songFolder);
    library_.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) {
        const auto it = std::find_if(meta.tabs.begin(), meta.tabs.end(),
                                     [&](const TabPartRef& t) { return t.id == tab.id; });
        // The record is matched by id, since titles can repeat; if it is gone from the metadata,
        // nothing is added.
        if (it != meta.tabs.end()) it->title = title;
    });
}

void TabParts::deleteTab(const TabPartRef& tab, const fs::path& songFolder, Date deletedAt) {
    // An unsafe name has no file to move: only the record goes.
    if (const auto file = fileURL(tab, songFolder)) {
        std::error_code ec;
        // Looks at the entry itself without following a link, so a link whose target is missing
        // still counts as present and is moved.
        if (fs::exists(fs::symlink_status(*file, ec))) {
            const fs::path moved = RecentlyDeleted(library_).moveToRecentlyDeleted(
                *file, tab.title, deletedAt, std::nullopt, tab);
            // The bytes kept as ".damaged" go with the tab, to come back with it.
            RecentlyDeleted::moveBeside({*file, moved}, LibraryDocument::damagedCopies(*file));
        }
    }
    // Comes after the move: if moving throws, the tab stays listed.
    library_.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) {
        std::erase_if(meta.tabs, [&](const TabPartRef& t) { return t.id == tab.id; });
    });
}

}  // namespace cadrillo
