#pragma once

// Engraved pages printed into one PDF in memory: each page of the paper holds one sheet
// of a page's rows, at a printed staff space, inside a 40-point margin; pages after the
// first of a page are headed with its title and page number. Qt writes the file at 72
// dots an inch, so one unit is one point.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include "app/score/views/ScoreRows.h"
#include "core/score/ScorePrint.h"

namespace cadrillo {

struct ScorePrintout {
    struct Page {
        ScoreRows rows;
        double sp = ScorePrint::staffSpace;  // points per staff space
        QString header;                      // "Song — Lead"
    };

    // None when no PDF can be made.
    static std::optional<QByteArray> pdf(const std::vector<Page>& pages,
                                         const ScorePrint::Paper& paper);
};

}  // namespace cadrillo
