/*
 * Builds the toolbar's entries from the page's present state and hands corkboard commands on to
 * the library's corkboard model under the song's id. It keeps no mode of its own: the page is
 * asked at each call, so the entries follow whatever record the page holds.
 */
#include "app/song/SongPageTools.h"

#include "app/library/LibraryModels.h"
#include "app/song/SongPageModel.h"

namespace cadrillo {

const std::array<SongPageTools::SortChoice, 3> SongPageTools::sortChoices{
    {{"Name", CorkboardLayout::SortOrder::name},
     {"Size", CorkboardLayout::SortOrder::size},
     {"Last Edited", CorkboardLayout::SortOrder::lastEdited}}};

// The last entry is the same tool in both modes and only its title changes, naming the view a
// click leads to.
std::vector<SongPageTools::ToolItem> SongPageTools::toolbar() const {
    if (!page_.corkboardOn())
        return {{Tool::toggleCorkboard, QStringLiteral("Corkboard"),
                 QStringLiteral("Show this song as a corkboard of cards you can move and resize")}};
    return {{Tool::addSection, QStringLiteral("Add Section"),
             QStringLiteral("Add a section as a new card")},
            {Tool::arrange, QStringLiteral("Arrange"),
             QStringLiteral("Clean Up lines the cards up on the grid; Sort By orders them (zoom "
                            "with View \u25B8 Zoom In / Zoom Out)")},
            {Tool::toggleCorkboard, QStringLiteral("Column"),
             QStringLiteral("Show this song as one column")}};
}

void SongPageTools::toggleCorkboard() {
    // The new state is the opposite of what the page reports at this moment.
    page_.models().corkboard.setCorkboardOn(!page_.corkboardOn(), page_.song().meta.id);
}

void SongPageTools::tidyCorkboard() {
    page_.models().corkboard.tidyCorkboard(page_.song().meta.id);
}

void SongPageTools::arrangeCorkboard(CorkboardLayout::SortOrder order) {
    page_.models().corkboard.arrangeCorkboard(page_.song().meta.id, order);
}

}  // namespace cadrillo
