/*
 * Turns parts into PDF or MusicXML bytes and passes them on through the view's export state. The
 * static functions build documents from parts, a song and the parts model, so they work without a
 * menu. The menu's actions call them with the view's current part and song, then copy the view's
 * ScoreExports, change the copy and set it back. A PDF that can't be made goes to the app model as
 * an error message, and the export state stays as it was.
 */
#include "app/score/views/ScoreExportMenu.h"

#include <QLocale>
#include <QMenu>

#include "app/kit/SymbolIcons.h"
#include "app/library/AppModel.h"
#include "app/parts/PartFullScore.h"
#include "app/parts/PartScores.h"
#include "app/parts/PartsModel.h"
#include "app/score/views/ScorePartLayout.h"
#include "app/score/views/ScorePrintout.h"
#include "app/score/views/ScoreView.h"
#include "core/library/SongNode.h"
#include "core/score/MusicXMLExport.h"

namespace cadrillo {

namespace {

// A static inside the function is set up on the first call, so registering a factory doesn't
// depend on the order in which the globals of different files are initialized.
ScoreExportMenu::FullScoreFactory& fullScoreFactory() {
    static ScoreExportMenu::FullScoreFactory factory;
    return factory;
}

QString qText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

ScorePrint::Paper paperOf(const std::optional<std::string>& region) {
    return ScorePrint::Paper(region ? std::optional<std::string_view>(*region) : std::nullopt);
}

}  // namespace

ScoreExportMenu::ScoreExportMenu(ScoreView& view) : QToolButton(&view), view_(view) {
    setText(QStringLiteral("Export"));
    setAccessibleName(QStringLiteral("Export"));
    setIcon(SymbolIcons::icon("square.and.arrow.up", 16, palette().color(QPalette::ButtonText)));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setPopupMode(QToolButton::InstantPopup);
    // Clicking the button leaves the keyboard focus where it is, such as in the score being
    // edited.
    setFocusPolicy(Qt::NoFocus);
    setToolTip(
        QStringLiteral("Save this part (or every part) as a PDF to print, or as MusicXML "
                       "for MuseScore, Finale, Sibelius, Dorico or Flat; or see the full "
                       "score"));
    auto* menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("PDF\u2026")), &QAction::triggered, this,
            &ScoreExportMenu::exportPDF);
    connect(menu->addAction(QStringLiteral("MusicXML\u2026")), &QAction::triggered, this,
            &ScoreExportMenu::exportMusicXML);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("All Parts as PDF\u2026")), &QAction::triggered, this,
            &ScoreExportMenu::exportAllParts);
    connect(menu->addAction(QStringLiteral("Full Score\u2026")), &QAction::triggered, this,
            &ScoreExportMenu::showFullScore);
    setMenu(menu);
}

std::optional<std::string> ScoreExportMenu::region() {
    const QLocale::Territory territory = QLocale::system().territory();
    if (territory == QLocale::AnyTerritory) return std::nullopt;
    const QString code = QLocale::territoryToCode(territory);
    // An empty code counts as no region, like AnyTerritory, so the result is never an empty
    // string.
    if (code.isEmpty()) return std::nullopt;
    return code.toStdString();
}

std::optional<QByteArray> ScoreExportMenu::partsPDF(const std::vector<InstrumentPart>& parts,
                                                    const SongNode& song, PartsModel& partsModel,
                                                    const std::optional<std::string>& region) {
    if (parts.empty()) return std::nullopt;
    const ScorePrint::Paper paper = paperOf(region);
    // Parts are all drawn at one staff size, whereas the full score picks its size by the number
    // of staves.
    const double sp = ScorePrint::staffSpace;
    std::vector<ScorePrintout::Page> pages;
    for (const InstrumentPart& part : parts) {
        // The editor's selection stays off the paper, as it does on the full score.
        const ScorePartLayout layout{paper.contentWidth(sp), true, false};
        // The layout uses the paper's content width in staff spaces, not the window's, so line
        // breaks can differ from those on screen.
        pages.push_back({ScoreRows(layout.layOut(partsModel, part, song)), sp,
                         qText(song.meta.title) + QStringLiteral(" \u2014 ") + qText(part.title)});
    }
    return ScorePrintout::pdf(pages, paper);
}

std::optional<QByteArray> ScoreExportMenu::fullScorePDF(const SongNode& song,
                                                        PartsModel& partsModel,
                                                        const std::optional<std::string>& region) {
    if (song.parts().empty()) return std::nullopt;
    const ScorePrint::Paper paper = paperOf(region);
    // The size has to be known first: the same sp sets how many staff spaces fit across the paper
    // and is handed on with the page.
    const double sp = fullScoreSpace(song, partsModel);
    return ScorePrintout::pdf(
        {{ScoreRows(PartFullScore(partsModel).fullScore(song, false, paper.contentWidth(sp))), sp,
          qText(song.meta.title) + QStringLiteral(" \u2014 Full Score")}},
        paper);
}

double ScoreExportMenu::fullScoreSpace(const SongNode& song, PartsModel& partsModel) {
    std::int64_t staves = 0;
    PartScores& scores = partsModel.scores();
    // Each clef stands for one staff. A two-clef part with three one-clef parts makes 5 staves,
    // which takes the 1.5 mm size.
    for (const InstrumentPart& part : song.parts())
        staves += static_cast<std::int64_t>(
            staffClefs(scores.scoreClef(scores.scoreSettings(part, song), part, song)).size());
    return ScorePrint::staffSpaceFor(staves);
}

ScoreExportDocument ScoreExportMenu::musicXML(const InstrumentPart& part, const SongNode& song,
                                              PartsModel& partsModel) {
    const std::string text =
        MusicXMLExport::document(partsModel.scores().musicXMLScore(part, song));
    // QByteArray copies the text, which goes away on return.
    return {QByteArray(text.data(), static_cast<qsizetype>(text.size())),
            ScoreExportDocument::musicXML()};
}

void ScoreExportMenu::setFullScoreFactory(FullScoreFactory factory) {
    fullScoreFactory() = std::move(factory);
}

QWidget* ScoreExportMenu::openFullScore(ScoreView& view) {
    // Calling an empty std::function would throw.
    if (!fullScoreFactory()) return nullptr;
    return fullScoreFactory()(view.environment(), view.song(), &view);
}

void ScoreExportMenu::exportPDF() {
    const auto bytes =
        partsPDF({view_.part()}, view_.song(), view_.parts(), ScoreExportMenu::region());
    // Returning before the export state is touched means a failed export puts no new document in
    // front of the file exporter.
    if (!bytes) {
        view_.environment().model->setErrorMessage(QStringLiteral("The PDF couldn't be made."));
        return;
    }
    // Starting from a copy keeps the fields not set here, such as showingFullScore.
    ScoreExports exports = view_.exports();
    exports.fileName = qText(view_.part().title);
    exports.document = ScoreExportDocument{*bytes, ScoreExportDocument::pdf()};
    view_.setExports(std::move(exports));
}

void ScoreExportMenu::exportMusicXML() {
    ScoreExports exports = view_.exports();
    exports.fileName = qText(view_.part().title);
    exports.document = musicXML(view_.part(), view_.song(), view_.parts());
    view_.setExports(std::move(exports));
}

void ScoreExportMenu::exportAllParts() {
    const auto bytes =
        partsPDF(view_.song().parts(), view_.song(), view_.parts(), ScoreExportMenu::region());
    // A song without parts ends up here as well.
    if (!bytes) {
        view_.environment().model->setErrorMessage(QStringLiteral("The PDF couldn't be made."));
        return;
    }
    ScoreExports exports = view_.exports();
    exports.fileName = QStringLiteral("Parts");
    exports.document = ScoreExportDocument{*bytes, ScoreExportDocument::pdf()};
    view_.setExports(std::move(exports));
}

// Only raises the flag in the export state; the sheet itself is made by openFullScore().
void ScoreExportMenu::showFullScore() {
    ScoreExports exports = view_.exports();
    exports.showingFullScore = true;
    view_.setExports(std::move(exports));
}

}  // namespace cadrillo
