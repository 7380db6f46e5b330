#pragma once

// The Drummer editor's manual tab: kick and snare placed by hand on a sixteenth grid one
// bar at a time, with length, paging, copy and paste of a bar, mutes, and seven further
// pieces that a click takes over from the drummer. Everything it changes is the settings'
// manual pattern, through the host as one named step.

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/drums/DrummerHost.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace cadrillo {

class DrummerManualTab : public QWidget {
    Q_OBJECT

  public:
    static constexpr int cellWidth = 28;
    static constexpr int cellHeight = 30;
    static constexpr int cellSpacing = 2;
    static constexpr int beatGap = 3;

    // What the tab remembers while it is shown: the bar asked for and the copied bar.
    struct ViewState {
        std::int64_t page = 0;
        std::optional<std::pair<std::vector<bool>, std::vector<bool>>> copied;
    };
    struct Opacity {
        double fill;
        double border;
        friend bool operator==(const Opacity&, const Opacity&) = default;
    };
    struct Row {
        QString name;
        bool dimmed;
        bool muted;
        QToolButton* mute;
        QLabel* label;
        std::vector<QAbstractButton*> cells;
        QPushButton* drummer;  // the trailing button of a piece placed by hand
    };

    // `redraw` asks the owner to build the tab again after a change of the view state.
    DrummerManualTab(std::shared_ptr<DrummerHost> host, const DrummerSettings& settings,
                     ViewState& state, std::function<void()> redraw, QWidget* parent = nullptr);

    static Opacity cellOpacity(bool on, bool muted, bool dimmed, std::int64_t index,
                               std::int64_t stepsPerBeat);
    static std::int64_t stepsPerBar(TimeSignature meter);
    static std::int64_t stepsPerBeat(TimeSignature meter);

    QPushButton* placeButton() const { return place_; }
    QComboBox* lengthPicker() const { return length_; }
    QToolButton* previousBar() const { return previous_; }
    QToolButton* nextBar() const { return next_; }
    QLabel* pager() const { return pager_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* pasteButton() const { return paste_; }
    QPushButton* usePatternButton() const { return usePattern_; }
    // Kick, Snare, then the seven pieces.
    const std::vector<Row>& rows() const { return rows_; }

  private:
    void buildIntro();
    void buildEditor();
    QHBoxLayout* buildEditorHeader(std::int64_t bars);
    QHBoxLayout* buildPager(std::int64_t bars);
    void addKickAndSnareRows(QWidget* grid);
    void addOtherRows(QWidget* grid, std::int64_t bars);
    void addRow(QWidget* grid, const QString& name, std::vector<bool> steps, bool muted,
                bool dimmed, std::function<void(std::int64_t)> click,
                std::function<void()> toggleMute, std::function<void()> giveBack);
    void edit(const std::string& name, const std::function<void(ManualPattern&)>& change);

    std::shared_ptr<DrummerHost> host_;
    DrummerSettings settings_;
    ViewState& state_;
    std::function<void()> redraw_;
    std::int64_t perBar_ = 16;
    std::int64_t perBeat_ = 4;
    std::int64_t shownBar_ = 0;
    QPushButton* place_ = nullptr;
    QComboBox* length_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QLabel* pager_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* paste_ = nullptr;
    QPushButton* usePattern_ = nullptr;
    std::vector<Row> rows_;
};

}  // namespace cadrillo
