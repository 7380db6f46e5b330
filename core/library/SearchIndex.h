#pragma once

// The library's full-text search: every song's title, its instrument parts' titles and
// the whole text of its text files, read once and kept folded (letter case and diacritics
// taken away). A query matches anywhere, inside words too. An index of the folded
// three-byte pieces of every song narrows a query to the songs holding all of its pieces,
// so a search costs what its candidates cost, not what the whole library's text does;
// only those are then searched.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/EnumCoding.h"
#include "core/model/SongMeta.h"
#include "core/model/UUID.h"

namespace cadrillo {

class Library;
struct LibrarySnapshot;

class SearchIndex {
  public:
    // Where a match is; the stored names equal the case names. `part`: the title of one
    // of the song's instrument parts.
    enum class Field { title, lyrics, chords, notes, other, part };

    // One indexed text of a song: its field, the file name inside the song folder and
    // the whole decoded text; for a part's title, the part's id as text and the title.
    struct Text {
        Field field = Field::lyrics;
        std::string file;
        std::string text;

        friend bool operator==(const Text&, const Text&) = default;
    };

    struct Entry {
        UUID songID;
        std::string songTitle;
        // "Project · Album", or "Project · Unsorted" for a song directly in its project.
        std::string context;
        std::vector<Text> texts;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    struct Hit {
        UUID songID;
        std::string songTitle;
        std::string context;
        Field field = Field::title;
        std::string snippet;
        // None for a title hit; the part's id as text for a part hit.
        std::optional<std::string> file;

        // Song id text, "-", the field's name, "-", the file name, the part's id or
        // "title".
        std::string id() const;
        // The part whose title matched; none for every other hit.
        std::optional<UUID> partID() const;

        friend bool operator==(const Hit&, const Hit&) = default;
    };

    // A part of a UTF-8 text as byte offsets, end excluded; both lie on boundaries of
    // user-perceived characters.
    struct TextRange {
        std::size_t begin = 0;
        std::size_t end = 0;

        friend bool operator==(const TextRange&, const TextRange&) = default;
    };

    // Snippets longer than this many user-perceived characters are cut to a window of it.
    static constexpr std::size_t snippetWindow = 80;

    SearchIndex() = default;
    explicit SearchIndex(std::vector<Entry> entries);

    // Every song of the snapshot, per project its unsorted songs and then its albums in
    // album order, with its title, where it sits, the titles of its parts whose files are
    // there, and the texts of "lyrics.md", "chords.md", "notes.md" and its custom
    // sections' files in that order, read on the calling thread. A file that is missing,
    // cannot be read or decoded, or is empty is left out; nothing is reported and nothing
    // fails.
    static SearchIndex build(const Library& library, const LibrarySnapshot& snapshot);

    const std::vector<Entry>& entries() const { return entries_; }

    // Reads one song's texts again and puts them, with its record's title, in place of its
    // entry, which keeps its place, context and parts' titles; for a song whose texts or
    // title changed since the build. False, changing nothing, when the song has no entry.
    bool update(const Library& library, const SongMeta& meta,
                const std::filesystem::path& songFolder);

    // Brings the index to the snapshot song by song, giving what `build` gives: entries of
    // songs gone are removed, songs new or moved are read and put in their place, a song
    // whose title, parts, folder or folder's files changed since it was read is read again,
    // a context that changed is replaced, and the rest is kept unread. When most songs must
    // be read anyway it is built afresh. Returns how many songs were read.
    std::size_t update(const Library& library, const LibrarySnapshot& snapshot);

    // Title hits of all entries first (a song's title, then its parts' titles), then text
    // hits, each in entry order and, within an entry, in text order; at most one hit per
    // title and per text. A query that is blank after trimming gives none.
    std::vector<Hit> search(std::string_view query) const;

    // The hits of `search` from `first` on, at most `count` of them, and how many there
    // are in all: only the hits in the window get their snippets made.
    struct HitWindow {
        std::size_t total = 0;
        std::vector<Hit> hits;
    };
    HitWindow search(std::string_view query, std::size_t first, std::size_t count) const;

    // The text as matching compares it: letter case and diacritics taken away.
    static std::string folded(std::string_view text);

    // The first match of the trimmed query in the text, ignoring letter case and
    // diacritics; none for a blank query or no match.
    static std::optional<TextRange> matchRange(std::string_view query, std::string_view text);

    // The line or lines the match touches, trimmed, cut to a window around the match when
    // longer than the window, with "…" where the window cuts the line.
    static std::string snippet(TextRange match, std::string_view text);

  private:
    // Where an entry was read from: its folder, and the names of the folder's entries,
    // the texts asked for and the sizes and times of those there, hashed.
    struct Source {
        std::filesystem::path folder;
        std::uint64_t stamp = 0;
    };
    static std::uint64_t folderStamp(const SongMeta& meta, const std::filesystem::path& songFolder);

    // The folded title and texts of one entry: title first, then its texts in order.
    using FoldedTexts = std::vector<std::string>;
    static FoldedTexts foldedTexts(const Entry& entry);

    // `prepare(e)`, when given, fills in entry e, its folded texts and its source first,
    // on the thread that then gathers its pieces.
    void indexAll(const std::function<void(std::size_t)>& prepare = {});
    // Puts the song's entry at `e`, in place of what it held.
    void readInto(std::uint32_t e, Entry entry);
    void removeAt(std::uint32_t e);
    // Makes room for an entry at `e`, shifting the later ones.
    void openAt(std::uint32_t e);
    void addPieces(std::uint32_t entry);
    void removePieces(std::uint32_t entry);
    // The entries, in order, whose folded texts hold every piece of the folded query.
    std::vector<std::uint32_t> candidates(std::string_view folded) const;

    std::vector<Entry> entries_;
    std::vector<FoldedTexts> folded_;
    std::vector<Source> sources_;
    // The entries holding a three-byte piece of folded text, ascending.
    std::vector<std::uint32_t>* holdersOf(std::uint32_t piece, bool create);
    const std::vector<std::uint32_t>* holdersOf(std::uint32_t piece) const;
    std::vector<std::vector<std::uint32_t>> holders_;
    // Where each piece's holders are in holders_: a table of slots searched from the
    // piece's hash on, sized to the pieces there are.
    struct PieceSlot {
        std::uint32_t piece = 0;
        // The place in holders_ plus one; 0: an empty slot.
        std::uint32_t holders = 0;
    };
    PieceSlot* emptySlotFor(std::uint32_t piece);
    std::vector<PieceSlot> pieceSlots_;
};

template <>
struct EnumNames<SearchIndex::Field> {
    static constexpr std::array<std::pair<SearchIndex::Field, std::string_view>, 6> cases{{
        {SearchIndex::Field::title, "title"},
        {SearchIndex::Field::lyrics, "lyrics"},
        {SearchIndex::Field::chords, "chords"},
        {SearchIndex::Field::notes, "notes"},
        {SearchIndex::Field::other, "other"},
        {SearchIndex::Field::part, "part"},
    }};
};

}  // namespace cadrillo
