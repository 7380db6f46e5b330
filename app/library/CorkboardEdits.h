#pragma once

// The corkboard of a song: turning it on, placing a card, tidying and arranging the
// cards. Each change goes to the song's stored record.

#include <string_view>

#include "core/model/CorkboardLayout.h"
#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;
class SongRecords;

class CorkboardEdits {
  public:
    CorkboardEdits(AppModel& model, SongRecords& records);

    void setCorkboardOn(bool on, UUID songID);
    void setCardFrame(std::string_view key, UUID songID, double x, double y, double width,
                      double height);
    void tidyCorkboard(UUID songID);
    void arrangeCorkboard(UUID songID, CorkboardLayout::SortOrder order);

  private:
    AppModel& model_;
    SongRecords& records_;
};

}  // namespace cadrillo
