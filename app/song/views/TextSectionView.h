#pragma once

// The card of one plain-text file of a song (lyrics, chords, notes, a custom section):
// loads the file when it comes on screen, and writes what the user types 0.6 s after the
// last change, at once when the library controller flushes, and when the card goes away.
// Every write goes through the library's guarded text save, so a version changed
// meanwhile elsewhere lands in the file's history instead of being lost. What was typed
// stays the card's to undo once the focus has gone elsewhere (the sidebar, the menu bar).

#include <QFont>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "app/kit/PageHistory.h"
#include "app/library/PackageRef.h"
#include "core/model/SectionLoad.h"

class QVBoxLayout;

namespace cadrillo {

class AppModel;
struct LibraryModels;
class SectionHeader;
class GrowingTextEditor;
class ChordSheetMarkupView;
class HistoryButton;
class KeyStrip;
class PendingSave;
class SectionLoadNotice;

class TextSectionView : public QWidget, public PageHistory {
    Q_OBJECT

  public:
    static constexpr std::string_view lyricsUseSystemFontKey = "lyricsUseSystemFont";
    static constexpr double minEditorHeight = 120;

    // `accessory` (the section menu) goes at the trailing end of the header.
    TextSectionView(LibraryModels& models, PackageRef owner, std::string file, const QString& title,
                    bool analyzesKey, QWidget* accessory, QWidget* parent = nullptr);
    ~TextSectionView() override;

    // The lyrics in the system font at 15 points while the setting asks for it, else
    // every text in Courier Prime at 16 points.
    static QFont editorFont(std::string_view file, bool lyricsUseSystemFont);

    const std::string& file() const { return file_; }
    const SectionLoad& loadState() const { return loadState_; }
    const std::string& savedText() const { return savedText_; }
    GrowingTextEditor* editor() const { return editor_; }
    SectionHeader* header() const { return header_; }
    HistoryButton* historyButton() const { return history_; }
    // The chords card's key strip and, while its markers are on, the marked sheet shown
    // in place of the editor; none on other cards.
    KeyStrip* keyStrip() const { return strip_; }
    ChordSheetMarkupView* markupView() const { return markup_; }
    bool showsMarkers() const;
    SectionLoadNotice* notice() const { return notice_; }
    // On a corkboard card the editor fills the card.
    void setFillsCard(bool fills);

    // Flushes, then reads the file again.
    void reload();
    // Reads the file on the pool; the card shows what it read once the read comes back.
    void load();
    // A read asked for has not come back yet.
    bool isReading() const { return shownRead_ != askedRead_; }

    // The editor's own steps, named "Typing", for the window's Edit menu; none while the
    // marked sheet stands in the editor's place or the file isn't loaded.
    std::optional<std::string> undoName() const override;
    std::optional<std::string> redoName() const override;
    void undo() override;
    void redo() override;
    // The line the text cursor is on after the step.
    std::optional<QRect> changedArea() const override;

  signals:
    // A read came back and the card shows it.
    void fileRead();

  private:
    void adopt(SectionLoad load, bool editedMeanwhile);
    void textChanged(const QString& text);
    bool save(PackageRef owner, const std::string& file);
    void showLoadState();
    void showTextArea();
    bool offersTyping() const;

    LibraryModels& models_;

    AppModel& model_;
    PackageRef owner_;
    std::string file_;
    bool analyzesKey_;
    SectionHeader* header_;
    HistoryButton* history_ = nullptr;
    KeyStrip* strip_ = nullptr;
    // The marked sheet, or the scroll area that holds it on a corkboard card.
    QWidget* markupArea_ = nullptr;
    ChordSheetMarkupView* markup_ = nullptr;
    QVBoxLayout* body_;
    SectionLoadNotice* notice_ = nullptr;
    GrowingTextEditor* editor_;
    // Until the first read is in, the card takes no edits, as for a file on its way.
    SectionLoad loadState_ = SectionLoad::arriving();
    // Reads asked for and the last one shown: only the newest read is shown.
    std::uint64_t askedRead_ = 0;
    std::uint64_t shownRead_ = 0;
    // Grows with each edit that asks for a save.
    std::uint64_t edits_ = 0;
    std::string savedText_;
    // Last: it flushes on destruction, while the card is still whole.
    std::unique_ptr<PendingSave> saves_;
};

}  // namespace cadrillo
