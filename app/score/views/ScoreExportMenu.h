#pragma once

// The score view's "Export" menu: the part, or every part of the song, as a PDF to print,
// the part as MusicXML, and the way to the full score. The documents are made in memory
// at once and handed to the view's file exporter through its export state.

#include <QByteArray>
#include <QToolButton>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/ViewEnvironment.h"
#include "app/score/views/ScoreExportDocument.h"
#include "core/model/InstrumentPart.h"

namespace cadrillo {

class PartsModel;
class ScoreView;
struct SongNode;

class ScoreExportMenu : public QToolButton {
    Q_OBJECT

  public:
    explicit ScoreExportMenu(ScoreView& view);

    // One PDF with the pages of each part in order, each part starting on a new page;
    // none for no parts, or when no PDF can be made.
    static std::optional<QByteArray> partsPDF(const std::vector<InstrumentPart>& parts,
                                              const SongNode& song, PartsModel& partsModel,
                                              const std::optional<std::string>& region);
    // The song's full score; none for a song without parts.
    static std::optional<QByteArray> fullScorePDF(const SongNode& song, PartsModel& partsModel,
                                                  const std::optional<std::string>& region);
    // Points per staff space of the song's full score: 1.75 mm below 4 staves in all,
    // 1.5 mm below 7, else 1.25 mm.
    static double fullScoreSpace(const SongNode& song, PartsModel& partsModel);
    // The part's MusicXML document.
    static ScoreExportDocument musicXML(const InstrumentPart& part, const SongNode& song,
                                        PartsModel& partsModel);
    // The region of the user's locale ("US"); none when it has none.
    static std::optional<std::string> region();

    // The full-score sheet of a song, which the part editor's views register.
    using FullScoreFactory = std::function<QWidget*(const ViewEnvironment& environment,
                                                    const SongNode& song, QWidget* parent)>;
    static void setFullScoreFactory(FullScoreFactory factory);
    // Opens the sheet over the view; none while no sheet is registered.
    static QWidget* openFullScore(ScoreView& view);

    void exportPDF();
    void exportMusicXML();
    void exportAllParts();
    void showFullScore();

  private:
    ScoreView& view_;
};

}  // namespace cadrillo
