#pragma once

// What the page of one song decides: which section cards it shows, where and in what
// order, and what each change the user makes there does; the header's own decisions are
// its companion's, SongHeaderModel. The page's widgets draw what this says and hand every
// action to it. It keeps the song as the library last loaded it and the page's own few
// states; a change of the record is made on the record as stored, through the library,
// and the page then redraws from the reloaded snapshot.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/song/SongPageTools.h"
#include "app/song/SongSectionPrompts.h"
#include "core/library/SongNode.h"
#include "core/model/CorkboardLayout.h"
#include "core/model/SongMeta.h"
#include "core/theory/RGBColor.h"

namespace cadrillo {

class AppModel;
struct LibraryModels;
class PartsModel;
class TakesModel;

class SongPageModel : public QObject {
    Q_OBJECT

  public:
    static constexpr double wideFrom = 1150;

    // What the card of a section id is.
    enum class CardKind { none, checklist, takes, parts, tabs, chordShapes, text };
    struct Card {
        CardKind kind = CardKind::none;
        QString title;
        // The file a checklist, chord shapes or text card edits.
        std::string file;
        bool analyzesKey = false;
    };
    // An item of a card's section menu; one without an action is a divider.
    enum class SectionAction { moveUp, moveDown, hide, remove };
    struct MenuItem {
        QString title;
        std::optional<SectionAction> action;
    };
    struct Choice {
        std::string id;
        QString title;
    };
    // The takes and parts models take the page's drops and its current take; without
    // them those do nothing.
    SongPageModel(LibraryModels& models, const SongNode& song, TakesModel* takes, PartsModel* parts,
                  QObject* parent = nullptr);

    AppModel& appModel() const { return model_; }
    LibraryModels& models() const { return models_; }
    // None where the page was made without one.
    TakesModel* takes() const { return takes_; }
    PartsModel* parts() const { return parts_; }
    const SongNode& song() const { return song_; }
    // The song as the library loaded it last.
    void setSong(const SongNode& song);
    // Every change of the song's record, the header's and the prompts' too: made on the
    // record as stored, then the library is read again; a failure is reported and the
    // library read all the same. Nothing happens when the song or the library is gone.
    void changeRecord(const std::function<void(SongMeta&)>& change);
    bool corkboardOn() const;
    std::optional<std::filesystem::path> artURL() const;

    // ---- Sections ----

    static bool isWide(double width) { return width >= wideFrom; }
    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }
    // Wide: the checklist and chord shapes, in the page's order; else none.
    std::vector<std::string> railSections() const;
    std::vector<std::string> mainSections() const;
    // The column's widest extent.
    int columnLimit() const { return isWide(width_) ? 1500 : 860; }
    // What the column shows: while it stays the same, so can the column's widgets.
    std::string arrangement() const;
    // Whether a card made for the section, editing that file, still shows it.
    bool keepsCard(const std::string& sectionID, const std::optional<std::string>& file) const;
    Card card(const std::string& sectionID) const;
    // The text cards scroll within a corkboard card by themselves.
    static bool cardScrollsItself(const SongMeta& song, const std::string& sectionID);
    // Where a card keeps whether it is folded: the column and the corkboard apart.
    QString collapseKey(const std::string& sectionID, bool onCorkboard) const;

    std::vector<MenuItem> sectionMenu(const std::string& sectionID) const;
    void perform(SectionAction action, const std::string& sectionID);
    void moveSection(const std::string& sectionID, int offset);
    // The sections that are not on the page, in the order they are offered.
    std::vector<Choice> hiddenSections() const;
    void addSection(const std::string& sectionID);

    // The questions of adding a custom section and deleting one.
    SongSectionPrompts& prompts() { return prompts_; }
    // The toolbar and the corkboard's arranging.
    SongPageTools& tools() { return tools_; }

  signals:
    void songChanged();

  private:
    LibraryModels& models_;
    AppModel& model_;
    TakesModel* takes_;
    PartsModel* parts_;
    SongNode song_;
    double width_ = 0;
    SongSectionPrompts prompts_{*this};
    SongPageTools tools_{*this};
};

}  // namespace cadrillo
