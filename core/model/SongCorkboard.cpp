/*
 * Works out which cards a song's corkboard shows and where. Each change is made on a copy of the
 * stored board, or on a new one, and assigned to the song as the last step; the sections are only
 * read. Frames are first completed against the section order and then, except when switching the
 * board or placing a single card, cut down to the shown sections.
 */
#include "core/model/SongCorkboard.h"

#include <algorithm>

namespace cadrillo::SongCorkboard {

namespace {

CardFrames onlyShown(const SongMeta& song, CardFrames frames) {
    std::erase_if(frames, [&](const auto& entry) {
        return std::find(song.sectionOrder.begin(), song.sectionOrder.end(), entry.first) ==
               song.sectionOrder.end();
    });
    return frames;
}

// The cards to start from for tidying and arranging: the board's, or the default layout
// of a song that has none (which turns it on).
Corkboard startingBoard(const SongMeta& song) {
    if (song.corkboard) return *song.corkboard;
    Corkboard board;
    board.on = true;
    board.cards = CorkboardLayout::defaultFrames(song.sectionOrder);
    return board;
}

}  // namespace

CardFrames corkboardFrames(const SongMeta& song) {
    CardFrames cards = song.corkboard ? song.corkboard->cards : CardFrames{};
    // Completing comes before filtering: the frames of hidden sections must still be there when
    // missing cards are placed, or a new card could land on their room.
    return onlyShown(song, CorkboardLayout::completed(song.sectionOrder, std::move(cards)));
}

void setCorkboardOn(SongMeta& song, bool on) {
    Corkboard board;
    if (song.corkboard)
        board = *song.corkboard;
    else
        board.cards = CorkboardLayout::defaultFrames(song.sectionOrder);
    // A stored board may lack sections shown since it was saved, so it is completed too. Switching
    // off takes the same path and keeps the cards for the next time.
    board.cards = CorkboardLayout::completed(song.sectionOrder, std::move(board.cards));
    board.on = on;
    song.corkboard = std::move(board);
}

void setCardFrame(SongMeta& song, std::string_view sectionID, const CardFrame& frame) {
    Corkboard board;
    if (song.corkboard)
        board = *song.corkboard;
    else
        board.on = true;
    // A board made here starts without cards, so this places one for each shown section before the
    // given frame replaces that section's own.
    board.cards = CorkboardLayout::completed(song.sectionOrder, std::move(board.cards));
    board.cards.insert_or_assign(std::string(sectionID), frame.sanitized());
    song.corkboard = std::move(board);
}

void tidyCorkboard(SongMeta& song) {
    Corkboard board = startingBoard(song);
    board.cards = CorkboardLayout::tidied(
        onlyShown(song, CorkboardLayout::completed(song.sectionOrder, std::move(board.cards))));
    song.corkboard = std::move(board);
}

void arrangeCorkboard(SongMeta& song, CorkboardLayout::SortOrder order,
                      const LastEditedDates& dates) {
    Corkboard board = startingBoard(song);
    std::map<std::string, std::string, std::less<>> titles;
    // sectionTitle falls back to the id, so each shown section has a title to sort by.
    for (const auto& id : song.sectionOrder)
        titles.emplace(id, song.sectionTitle(id));
    board.cards = CorkboardLayout::arranged(
        onlyShown(song, CorkboardLayout::completed(song.sectionOrder, std::move(board.cards))),
        order, titles, dates);
    song.corkboard = std::move(board);
}

}  // namespace cadrillo::SongCorkboard
