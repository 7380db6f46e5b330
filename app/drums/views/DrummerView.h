#pragma once

// The Drummer editor of one Drummer pattern of a song's drum part: the tab picker, the
// selected tab (DrummerTabs, which the multitrack region editor embeds with its own host),
// "Edit as Steps", and the beat the Drummer generates with a playhead. It keeps no copy of
// the settings: the page hands it the machine at every change.

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/drums/DrummerHost.h"
#include "app/drums/views/DrummerManualTab.h"
#include "app/kit/ViewEnvironment.h"
#include "core/drums/DrumMachine.h"
#include "core/drums/DrummerHit.h"
#include "core/library/SongNode.h"
#include "core/model/InstrumentPart.h"

class QLabel;
class QPushButton;
class QTimer;

namespace cadrillo {

class DrummerDetailsTab;
class DrummerHitsView;
class DrummerMainTab;

// The body of the selected tab for any host. It draws no tab bar: its owner places the
// picker and tells it the tab.
class DrummerTabs : public QWidget {
    Q_OBJECT

  public:
    enum class Tab { main, details, manual };
    static QString title(Tab tab);
    static std::optional<Tab> tabNamed(const QString& text);

    explicit DrummerTabs(QWidget* parent = nullptr);

    void show(std::shared_ptr<DrummerHost> host, const DrummerSettings& settings,
              std::int64_t regionCount);
    Tab tab() const { return tab_; }
    // A tab shown anew starts its view state over.
    void setTab(Tab tab);

    DrummerMainTab* mainTab() const;
    DrummerDetailsTab* detailsTab() const;
    DrummerManualTab* manualTab() const;
    const DrummerManualTab::ViewState& manualState() const { return manual_; }

  signals:
    // Another tab is shown (also when the main tab's Manual button asks for it).
    void tabChanged(Tab tab);

  private:
    void rebuild();

    std::shared_ptr<DrummerHost> host_;
    std::optional<DrummerSettings> settings_;
    std::int64_t regionCount_ = 1;
    Tab tab_ = Tab::main;
    DrummerManualTab::ViewState manual_;
    QWidget* body_ = nullptr;
};

// Three segments titled "Main", "Details", "Manual" bound to a DrummerTabs.
class DrummerTabPicker : public QWidget {
    Q_OBJECT

  public:
    explicit DrummerTabPicker(DrummerTabs* tabs, QWidget* parent = nullptr);
    const std::vector<QPushButton*>& segments() const { return segments_; }

  private:
    void showChecked(DrummerTabs::Tab tab);

    DrummerTabs* tabs_;
    std::vector<QPushButton*> segments_;
};

class DrummerView : public QWidget {
    Q_OBJECT

  public:
    using Tab = DrummerTabs::Tab;
    static constexpr int playingRedrawMilliseconds = 1000 / 30;

    DrummerView(const ViewEnvironment& environment, QWidget* parent = nullptr);

    // The part's machine as the page now has it and the pattern it edits.
    void show(const SongNode& song, const InstrumentPart& part, const DrumMachine& machine,
              const std::string& pattern);

    // Where the edited pattern is at a play position, in quarters from its start.
    static std::optional<double> playhead(const DrumMachine& machine, const std::string& pattern,
                                          TimeSignature meter, std::optional<double> position);

    bool empty() const { return !settings_.has_value(); }
    DrummerTabPicker* picker() const { return picker_; }
    DrummerTabs* tabs() const { return tabs_; }
    QPushButton* editAsStepsButton() const { return editAsSteps_; }
    DrummerHitsView* hitsView() const { return hits_; }
    QTimer* redrawTimer() const { return ticker_; }
    // How often the beat was generated; a tick never generates it.
    int hitsBuilt() const { return hitsBuilt_; }
    void tick();

  private:
    ViewEnvironment environment_;
    SongNode song_;
    InstrumentPart part_;
    DrumMachine machine_;
    std::string pattern_;
    std::optional<DrummerSettings> settings_;
    struct BeatInputs {
        DrummerSettings settings;
        std::int64_t bars;
        TimeSignature meter;
        DrummerContext context;
        friend bool operator==(const BeatInputs&, const BeatInputs&) = default;
    };
    std::optional<BeatInputs> beat_;
    struct TabsInputs {
        SongNode song;
        InstrumentPart part;
        std::string pattern;
        DrummerSettings settings;
        std::int64_t regionCount;
        friend bool operator==(const TabsInputs&, const TabsInputs&) = default;
    };
    std::optional<TabsInputs> tabsInputs_;
    std::vector<DrummerHit> beatHits_;
    int hitsBuilt_ = 0;
    QWidget* content_ = nullptr;
    DrummerTabPicker* picker_ = nullptr;
    DrummerTabs* tabs_ = nullptr;
    QPushButton* editAsSteps_ = nullptr;
    QLabel* beatCaption_ = nullptr;
    QWidget* beatSlot_ = nullptr;
    DrummerHitsView* hits_ = nullptr;
    QTimer* ticker_ = nullptr;
};

}  // namespace cadrillo
