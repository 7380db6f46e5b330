#pragma once

// The song page's toolbar and its corkboard: the tools offered in the column and on the
// corkboard, switching between them, and tidying and sorting the cards. Owned by the page
// it acts for.

#include <QString>

#include <array>
#include <vector>

#include "core/model/CorkboardLayout.h"

namespace cadrillo {

class SongPageModel;

class SongPageTools {
  public:
    enum class Tool { addSection, arrange, toggleCorkboard };
    struct ToolItem {
        Tool tool;
        QString title;
        QString help;
    };
    struct SortChoice {
        const char* title;
        CorkboardLayout::SortOrder order;
    };
    static const std::array<SortChoice, 3> sortChoices;

    explicit SongPageTools(SongPageModel& page) : page_(page) {}

    std::vector<ToolItem> toolbar() const;
    void toggleCorkboard();
    void tidyCorkboard();
    void arrangeCorkboard(CorkboardLayout::SortOrder order);

  private:
    SongPageModel& page_;
};

}  // namespace cadrillo
