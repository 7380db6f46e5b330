#pragma once

// The export state a score view keeps: the document waiting for the file exporter, the
// last part of its suggested name, and whether the full score is shown.

#include <QString>

#include <optional>

#include "app/score/views/ScoreExportDocument.h"

namespace cadrillo {

struct ScoreExports {
    std::optional<ScoreExportDocument> document;
    QString fileName;  // a part's title, or "Parts"
    bool showingFullScore = false;
};

}  // namespace cadrillo
