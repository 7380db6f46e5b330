#pragma once

// The corkboard of a song page: every shown section as a card on a large board, placed
// and sized by the frames in the song record. A card moves by its grip bar and resizes by
// its side and bottom edges and bottom corners; a finished drag writes its frame once.
// The board is scaled by one zoom shared by every song, changed by pinching,
// Ctrl+wheel and the View menu.

#include <QScrollArea>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/library/SongNode.h"
#include "core/model/CardFrame.h"

namespace cadrillo {

class AppModel;
class CorkboardEdits;
class UserDefaults;

class CorkboardView : public QScrollArea {
    Q_OBJECT

  public:
    static constexpr std::string_view zoomKey = "corkboardZoom";
    static constexpr double smallestZoom = 0.5;
    static constexpr double largestZoom = 1.5;
    static constexpr double gripHeight = 16;
    static constexpr int headerWidthLimit = 1100;

    // Moves the board's zoom by +0.1 or -0.1 within 0.5 to 1.5, to one decimal place;
    // a step of 0 returns it to 1. Every board on screen follows.
    static void stepZoom(UserDefaults& defaults, double step);
    // The stored zoom read as a number; 1 when missing or not a number.
    static double storedZoom(const UserDefaults& defaults);

    using CardMaker = std::function<QWidget*(const std::string& sectionID)>;

    // `header` sits above the board, unscaled; `card` makes a section's card content and
    // `scrollsItself` says whether that content scrolls within the card by itself.
    CorkboardView(AppModel& model, CorkboardEdits& corkboard, const SongNode& song,
                  std::function<bool(const std::string&)> scrollsItself, QWidget* header,
                  CardMaker card, QWidget* parent = nullptr);
    ~CorkboardView() override;

    void setSong(const SongNode& song);
    double zoom() const { return zoom_; }
    // Reads the stored zoom again.
    void followZoom();
    // A pinch's total magnification since it began; `finished` ends it.
    void pinch(double magnification, bool finished);

    QWidget* board() const;
    QWidget* card(const std::string& sectionID) const;
    QWidget* grip(const std::string& sectionID) const;
    QWidget* handle(const std::string& sectionID, CardHandle handle) const;
    // The frame a card shows: its live frame while dragged, else the stored one.
    std::optional<CardFrame> shownFrame(const std::string& sectionID) const;
    bool isLive(const std::string& sectionID) const { return live_ && live_->id == sectionID; }
    // "board.", the song's id, ".", the section id: a card folds apart from the column's.
    QString collapseKey(const std::string& sectionID) const;

    // A drag of a grip or handle, in screen points since it began.
    void dragChanged(const std::string& sectionID, CardHandle handle, QPointF translation);
    void dragEnded(const std::string& sectionID, CardHandle handle, QPointF translation);
    void dragCancelled();

  protected:
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Live {
        std::string id;
        CardFrame start;
        CardFrame frame;
    };
    class Board;
    class Card;
    class DragArea;

    std::optional<CardFrame> storedFrame(const std::string& sectionID) const;
    CardFrame draggedFrame(const std::string& sectionID, CardHandle handle,
                           QPointF translation) const;
    void rebuildCards();
    void placeCards();

    CorkboardEdits& corkboard_;
    AppModel& model_;
    SongNode song_;
    std::function<bool(const std::string&)> scrollsItself_;
    CardMaker makeCard_;
    QWidget* content_;
    QWidget* header_;
    Board* board_;
    std::map<std::string, Card*, std::less<>> cards_;
    double zoom_ = 1;
    std::optional<double> pinchStart_;
    std::optional<Live> live_;
};

}  // namespace cadrillo
