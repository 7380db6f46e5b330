/*
 * Keeps the sync's notes and base copies in one folder under the library root. The agreed state is
 * a full file plus a journal: loading decodes the file and replays the journal's lines on it,
 * saving whole writes the file and drops the journal, and saving changes appends one line. The
 * journal's first line holds the hash of the state file it extends, so a journal is never replayed
 * on another state. The caller carries the journal's description from a load or full save to the
 * later appends. Pending, cloud-only and hash notes are each rewritten whole.
 */
#include "core/sync/SyncFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <initializer_list>
#include <system_error>
#include <utility>
#include <vector>

#include "core/library/CoordinatedFile.h"
#include "core/model/LibraryJSON.h"
#include "core/model/RecordCoding.h"
#include "core/model/UserError.h"
#include "core/sync/BeneathRoot.h"
#include "core/sync/SyncCoding.h"
#include "core/sync/SyncHash.h"
#include "core/sync/SyncPath.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// The journal is split at newlines, so a record must be printed on a single line; pretty text
// would break its reading.
constexpr JSONTextStyle notesStyle{.pretty = false, .escapeSlashes = true};

std::string notesText(const JSONValue& value) {
    return LibraryJSONEncoder(notesStyle).encode(value);
}

// The large notes are printed straight from their records, as the encoder prints their
// JSON values: keys sorted by their bytes.
template <class Print>
std::string printedNotes(const Print& print) {
    // The encoder takes a plain function and an untyped pointer, so the callable's address is
    // passed and cast back. It stays valid because the encoding ends before this call returns.
    return LibraryJSONEncoder(notesStyle)
        .encode(
            [](const void* what, JSONTextWriter& out) { (*static_cast<const Print*>(what))(out); },
            &print);
}

// Members of one object, each after its key; `members` is a list of (key, printer).
void printObject(
    JSONTextWriter& out, std::size_t level,
    std::initializer_list<std::pair<std::string_view, std::function<void()>>> members) {
    // Members are printed in the order given, not sorted here, so callers must list their keys in
    // ascending byte order.
    out.open('{');
    bool first = true;
    for (const auto& [key, print] : members) {
        out.next(first, level);
        first = false;
        out.key(key);
        print();
    }
    out.close('}', first, level);
}

void printNumber(JSONTextWriter& out, std::int64_t n) {
    // A double holds integers exactly up to 2^53, which is 9,007,199,254,740,992.
    out.number(static_cast<double>(n));
}

// `entries` in key order, each a (key, record) pair.
template <class Entries, class PrintRecord>
void printMap(JSONTextWriter& out, std::size_t level, const Entries& entries,
              const PrintRecord& printRecord) {
    // The entries are taken as they come, so they must be sorted already. After the loop the flag
    // is still true only for an empty map, which the closing call is told.
    out.open('{');
    bool first = true;
    for (const auto& entry : entries) {
        const auto& [key, record] = entry;
        out.next(first, level);
        first = false;
        out.key(key);
        printRecord(record, level + 1);
    }
    out.close('}', first, level);
}

std::string stateText(const SyncStoredState& state) {
    return printedNotes([&](JSONTextWriter& out) {
        const auto files = [&] {
            printMap(out, 1, state.files, [&](const SyncedFile& file, std::size_t level) {
                printObject(out, level,
                            {{"hash", [&] { out.string(file.hash); }},
                             {"version", [&] { printNumber(out, file.version); }}});
            });
        };
        const auto lastSeq = [&] { printNumber(out, state.lastSeq); };
        // Without an account the key is left out instead of written as null. Both branches keep
        // the byte order of the keys: account, files, lastSeq.
        if (state.account)
            printObject(out, 0,
                        {{"account", [&] { out.string(*state.account); }},
                         {"files", files},
                         {"lastSeq", lastSeq}});
        else
            printObject(out, 0, {{"files", files}, {"lastSeq", lastSeq}});
    });
}

std::string hashesText(const SyncHashes& hashes) {
    // Sorting views and pointers gives the key order printMap needs without copying paths or
    // stamps. They point into the hashes, which must stay unchanged until the text is printed.
    std::vector<std::pair<std::string_view, const SyncHashStamp*>> sorted;
    sorted.reserve(hashes.size());
    for (const auto& [path, stamp] : hashes)
        sorted.emplace_back(path, &stamp);
    std::sort(sorted.begin(), sorted.end());
    return printedNotes([&](JSONTextWriter& out) {
        printMap(out, 0, sorted, [&](const SyncHashStamp* stamp, std::size_t level) {
            printObject(out, level,
                        {{"hash", [&] { out.string(stamp->hash); }},
                         {"modifiedMs", [&] { printNumber(out, stamp->modifiedMs); }},
                         {"size", [&] { printNumber(out, stamp->size); }}});
        });
    });
}

JSONValue decode(const std::string& bytes) {
    return makeLibraryJSONDecoder().decode(bytes);
}

std::string notePath(std::string_view name) {
    return std::string(SyncPath::notesFolderName) + "/" + std::string(name);
}

// Adds the bytes at the end of the file, made anew when `fresh`; with `waitForDisk` waits
// until the file is on the disk.
void appendFile(const fs::path& file, std::string_view bytes, bool fresh, bool waitForDisk) {
    // A fresh file is truncated, which drops lines belonging to an older state; otherwise writes
    // go to the end. O_NOFOLLOW makes the open fail if the file itself is a symbolic link.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (fresh ? O_TRUNC : O_APPEND);
    const int fd = ::open(file.c_str(), flags, 0666);
    if (fd < 0)
        throw fs::filesystem_error("cannot write file", file,
                                   std::error_code(errno, std::system_category()));
    int error = 0;
    // A write may take only part of the bytes: of 100, a first call taking 60 leaves 40 to be
    // written from offset 60. An interrupted call is retried at the same offset, and any other
    // error ends the loop.
    for (std::size_t at = 0; at < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) at += static_cast<std::size_t>(n);
    }
    if (error == 0 && waitForDisk && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    // Thrown only after the descriptor is closed, so a failed write does not leak it.
    if (error != 0)
        throw fs::filesystem_error("cannot write file", file,
                                   std::error_code(error, std::system_category()));
}

}  // namespace

SyncFolder::SyncFolder(fs::path libraryRoot) : root_(std::move(libraryRoot)) {}

fs::path SyncFolder::folder() const {
    return root_ / std::string(SyncPath::notesFolderName);
}

std::optional<std::string> SyncFolder::readAt(
    const std::string& relative, std::optional<std::chrono::nanoseconds> timeout) const {
    const auto place = BeneathRoot::locate(root_, relative, false);
    // Nothing at the path is an ordinary answer, not an error: the loaders turn it into no state
    // or an empty map.
    if (!place.exists()) return std::nullopt;
    BeneathRoot::requireFileOrNothing(place);
    return CoordinatedFile::read(place.path(), timeout);
}

void SyncFolder::writeAt(const std::string& relative, std::string_view bytes) const {
    const auto place = BeneathRoot::locate(root_, relative, true);
    BeneathRoot::requireFileOrNothing(place);
    CoordinatedFile::write(bytes, place.path());
}

std::optional<std::string> SyncFolder::readNote(std::string_view name) const {
    return readAt(notePath(name));
}

bool SyncFolder::hasNote(std::string_view name) const {
    return BeneathRoot::locate(root_, notePath(name), false).exists();
}

void SyncFolder::writeNote(std::string_view name, std::string_view bytes) const {
    writeAt(notePath(name), bytes);
}

namespace {

constexpr std::string_view journalBase = "base";

// Makes one line of the journal on top of the state.
void applyChange(const JSONValue& line, SyncStoredState& state) {
    const RecordReader reader(line);
    // Each line carries the account and lastSeq in full, so a line without an account clears the
    // one before it. Only the files are given as differences.
    state.account = SyncCoding::optionalField<std::string>(reader, "account");
    state.lastSeq = reader.require<std::int64_t>("lastSeq");
    const auto* files = reader.value("files");
    if (!files || !files->asObject()) throw DecodingError("a state change without files");
    for (const auto& [path, file] : *files->asObject()) {
        // Null marks a path that has left the state: {"files":{"a.txt":null},"lastSeq":7} erases
        // a.txt and sets lastSeq to 7. Later lines win over earlier ones because they are applied
        // in file order.
        if (file.isNull())
            state.files.erase(path);
        else
            state.files.insert_or_assign(path, SyncedFile::fromJSON(file));
    }
}

void applyJournal(std::string_view text, SyncStoredState& state,
                  SyncFolder::StateJournal& journal) {
    const std::size_t headerEnd = text.find('\n');
    // With no complete first line it is unknown which state the journal extends, so nothing is
    // applied and the journal stays not appendable.
    if (headerEnd == std::string_view::npos) return;
    try {
        const JSONValue header = decode(std::string(text.substr(0, headerEnd)));
        const JSONValue* base = header.find(journalBase);
        // A journal that names another state file is ignored whole. That happens when a full save
        // wrote the new state but the old journal was still there.
        if (!base || !base->asString() || *base->asString() != journal.base) return;
    } catch (const DecodingError&) {
        return;
    }
    std::size_t at = headerEnd + 1;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // A line without its end was cut short while written, and one holding NUL bytes is
        // where a power cut left the file longer than what had reached the disk: neither
        // counted, nor anything after them.
        if (end == std::string_view::npos) return;
        const std::string_view line = text.substr(at, end - at);
        if (line.find('\0') != std::string_view::npos) return;
        // This is outside the try above: a complete line that cannot be decoded makes the whole
        // load throw, whereas a bad first line only discards the journal.
        applyChange(decode(std::string(line)), state);
        at = end + 1;
    }
    // Reached only when every line was complete and applied. After an early return the lines
    // already applied stay in the state, but the journal is not marked appendable, since new lines
    // would land behind the damaged part.
    journal.bytes = text.size();
    journal.appendable = true;
}

}  // namespace

std::optional<SyncStoredState> SyncFolder::loadState(StateJournal* journal) const {
    // Cleared first and filled only at the end, so a load that finds nothing or throws leaves no
    // description of an earlier journal.
    if (journal) *journal = {};
    const auto bytes = readNote(stateFileName);
    if (!bytes) return std::nullopt;
    SyncStoredState state = SyncStoredState::fromJSON(decode(*bytes));
    // The hash is of the bytes as read, not of the state encoded again, because the journal's
    // first line must match the file itself. With no journal file this already describes an empty
    // one that can be started.
    StateJournal found{syncHash(*bytes), bytes->size(), 0, true};
    if (const auto changes = readNote(stateChangesFileName)) {
        found.appendable = false;
        applyJournal(*changes, state, found);
    }
    // Checked after the replay, so it also catches a negative value that came from the journal.
    if (state.lastSeq < 0) throw DecodingError("state.json holds a negative lastSeq");
    if (journal) *journal = std::move(found);
    return state;
}

SyncFolder::StateJournal SyncFolder::saveState(const SyncStoredState& state) const {
    const std::string text = stateText(state);
    // The state goes first: if the order were turned round, a failure in between would lose the
    // journal's changes while the old state file remained.
    writeNote(stateFileName, text);
    // A journal left behind names the state before, so it is passed over if this fails.
    const auto place = BeneathRoot::locate(root_, notePath(stateChangesFileName), false);
    if (place.isRegularFile()) CoordinatedFile::remove(place.path());
    // Zero journal bytes make the next append start the file anew with a first line naming this
    // text's hash.
    return {syncHash(text), text.size(), 0, true};
}

void SyncFolder::saveStateChanges(StateJournal& journal, SyncStoredState& saved,
                                  const SyncStoredState& state) const {
    // Finds the differences by walking both path-ordered maps side by side. With a, b, d saved and
    // a, c, d now, b is dropped and c is new, while a and d are compared by record. Paths turn up
    // in ascending order, so inserting at the end of the set is cheap.
    std::set<std::string> changed;
    auto was = saved.files.begin();
    // One comparison of the paths for each note: this walks the whole state.
    for (const auto& [path, file] : state.files) {
        int order = -1;
        // Saved paths below the current one have no counterpart in the new state, so they are
        // noted as dropped.
        for (; was != saved.files.end() && (order = was->first.compare(path)) < 0; ++was)
            changed.insert(changed.end(), was->first);
        if (was != saved.files.end() && order == 0) {
            if (!(was->second == file)) changed.insert(changed.end(), path);
            ++was;
        } else {
            changed.insert(changed.end(), path);
        }
    }
    // What remains lies beyond the last path of the new state and is dropped too.
    for (; was != saved.files.end(); ++was)
        changed.insert(changed.end(), was->first);
    if (changed.empty() && saved.account == state.account && saved.lastSeq == state.lastSeq) return;
    // The saved copy is brought up to date only after the append succeeded. If it throws, the copy
    // still shows the old state, and the next call finds the same differences again.
    saveStateChanges(journal, state, changed);
    for (const auto& path : changed) {
        if (const auto file = state.files.find(path); file != state.files.end())
            saved.files.insert_or_assign(path, file->second);
        else
            saved.files.erase(path);
    }
    saved.account = state.account;
    saved.lastSeq = state.lastSeq;
}

void SyncFolder::saveStateChanges(StateJournal& journal, const SyncStoredState& state,
                                  const std::set<std::string>& changed, bool waitForDisk) const {
    // The caller must name every path that differs, since nothing is compared here. A named path
    // absent from the state is written as null, the mark for erasing it.
    JSONObject files;
    for (const auto& path : changed) {
        const auto file = state.files.find(path);
        files.emplace_hint(files.end(), path,
                           file == state.files.end() ? JSONValue() : file->second.toJSON());
    }
    JSONObject change{{"files", JSONValue(std::move(files))},
                      {"lastSeq", JSONValue(state.lastSeq)}};
    if (state.account) change.emplace("account", JSONValue(*state.account));
    std::string text;
    // An empty journal gets its header and first change in one text, written to a truncated file;
    // later calls append just their change line.
    if (journal.bytes == 0) {
        JSONObject header{{std::string(journalBase), JSONValue(journal.base)}};
        text = notesText(JSONValue(std::move(header))) + "\n";
    }
    text += notesText(JSONValue(std::move(change))) + "\n";

    // Cleared before the file is touched and set again only after a full append. A throw in
    // between may leave a cut line at the end, and the flag then stays false.
    journal.appendable = false;
    const auto place = BeneathRoot::locate(root_, notePath(stateChangesFileName), true);
    BeneathRoot::requireFileOrNothing(place);
    appendFile(place.path(), text, journal.bytes == 0, waitForDisk);
    journal.bytes += text.size();
    journal.appendable = true;
}

std::map<std::string, SyncPending> SyncFolder::loadPending() const {
    const auto bytes = readNote(pendingFileName);
    // A missing note means nothing is pending, but one that cannot be decoded throws, so broken
    // content is not mistaken for an empty list.
    if (!bytes) return {};
    return SyncCoding::readMap<SyncPending>(decode(*bytes));
}

void SyncFolder::savePending(const std::map<std::string, SyncPending>& pending) const {
    writeNote(pendingFileName, notesText(SyncCoding::writeMap(pending)));
}

std::map<std::string, SyncCloudOnly> SyncFolder::loadCloudOnly() const {
    const auto bytes = readNote(cloudOnlyFileName);
    if (!bytes) return {};
    return SyncCoding::readMap<SyncCloudOnly>(decode(*bytes));
}

void SyncFolder::saveCloudOnly(const std::map<std::string, SyncCloudOnly>& cloudOnly) const {
    writeNote(cloudOnlyFileName, notesText(SyncCoding::writeMap(cloudOnly)));
}

SyncHashes SyncFolder::loadHashes() const {
    // Unlike the other notes, a missing, unreadable or malformed hashes note simply gives no
    // hashes, and so does a read that fails on its time limit. One bad stamp discards them all.
    try {
        const auto bytes = readAt(notePath(hashesFileName), hashesReadTimeout);
        if (!bytes) return {};
        const auto map = SyncCoding::readMap<SyncHashStamp>(decode(*bytes));
        return SyncHashes(map.begin(), map.end());
    } catch (const std::exception&) {
        return {};
    }
}

void SyncFolder::saveHashes(const SyncHashes& hashes) const {
    writeNote(hashesFileName, hashesText(hashes));
}

std::string SyncFolder::basePath(std::string_view path) const {
    // Every base method gets its location here, so an unusable path throws before the disk is
    // touched.
    if (!SyncPath::isSafe(path))
        throw fs::filesystem_error("not a usable sync path", root_ / std::string(path),
                                   std::make_error_code(std::errc::invalid_argument));
    return notePath(baseFolderName) + "/" + std::string(path);
}

std::optional<std::string> SyncFolder::readBase(std::string_view path) const {
    return readAt(basePath(path));
}

void SyncFolder::writeBase(std::string_view path, std::string_view bytes) const {
    // A walk for this one call; a caller writing many copies passes its own to the overload below,
    // as SyncBaseWriter does.
    BeneathRoot::Walk walk(root_);
    writeBase(path, bytes, walk);
}

void SyncFolder::writeBase(std::string_view path, std::string_view bytes,
                           BeneathRoot::Walk& walk) const {
    // A base is used only while its hash is the one the state holds for the file, so
    // one that a crash left behind, emptied or cut short is no harm, and the many written
    // in a first sync need not each wait for the disk, nor go through a temporary file
    // when there is none to replace.
    const std::string relative = basePath(path);
    // If the file was not created this way, the coordinated write below takes over and replaces
    // what is there.
    if (walk.createFile(relative, bytes)) return;
    const auto place = walk.locate(relative, true);
    BeneathRoot::requireFileOrNothing(place);
    CoordinatedFile::write(bytes, place.path(), CoordinatedFile::lockWaitLimit, false);
}

void SyncFolder::removeBase(std::string_view path) const {
    const auto place = BeneathRoot::locate(root_, basePath(path), false);
    if (!place.exists()) return;
    // Base copies mirror the library's folders, so a copy of "a/b" makes "a" a folder. Removing
    // "a" then throws instead of taking the copies inside with it.
    if (place.isDirectory())
        throw fs::filesystem_error("a folder is in the way", place.path(),
                                   std::make_error_code(std::errc::is_a_directory));
    CoordinatedFile::remove(place.path());
}

void SyncFolder::moveBase(std::string_view from, std::string_view to) const {
    const std::string source = basePath(from);
    const std::string destination = basePath(to);
    const auto sourcePlace = BeneathRoot::locate(root_, source, false);
    // With no source there is nothing to move, and a copy already at the destination is kept; in
    // that case the source stays where it is too.
    if (!sourcePlace.exists() || BeneathRoot::locate(root_, destination, false).exists()) return;
    const auto destinationPlace = BeneathRoot::locate(root_, destination, true);
    CoordinatedFile::move(sourcePlace.path(), destinationPlace.path());
}

}  // namespace cadrillo
