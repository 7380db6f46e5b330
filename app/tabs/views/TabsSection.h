#pragma once

// The tabs card of a song page: the song's tab parts, a new one made, the shown one's
// summary and staff, playing and practising it, its menus, and the alerts those start.

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/PageHistory.h"
#include "core/library/SongNode.h"
#include "core/model/InstrumentPreset.h"
#include "core/model/TabPartRef.h"
#include "core/model/UUID.h"
#include "core/tabs/TabLoop.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace cadrillo {

class TabsModel;
class TabStaffView;

class TabsSection : public QWidget, public PageHistory {
    Q_OBJECT

  public:
    static constexpr std::string_view sectionID = "tabs";

    // The song page's section header and body and its flowing row; plain widgets when
    // not given.
    struct Frame {
        std::function<QWidget*(const QString& title, QWidget* trailing)> header;
        std::function<QWidget*(QWidget* content)> body;
        std::function<QLayout*()> flow;
    };

    TabsSection(TabsModel& tabs, UUID songID, QWidget* sectionMenu, Frame frame = {},
                QWidget* parent = nullptr);
    ~TabsSection() override;

    std::optional<TabPartRef> shownPart() const { return shown_; }

    QToolButton* playButton() const { return play_; }
    QToolButton* practiceButton() const { return practice_; }
    QToolButton* newButton() const { return new_; }
    QToolButton* techniquesButton() const { return techniques_; }
    QToolButton* settingsButton() const { return settings_; }
    std::vector<QPushButton*> pickerButtons() const;
    QLabel* messageLabel() const { return message_; }
    QLabel* summaryLabel() const { return summary_; }
    TabStaffView* staff() const { return staff_; }
    // The open alerts; none while closed.
    QDialog* renameDialog() const { return renameDialog_; }
    QDialog* promptDialog() const { return promptDialog_; }
    QMessageBox* deleteDialog() const { return deleteDialog_; }
    QFileDialog* exporter() const { return exporter_; }

    // The Practice menu's label: "Practice", or the speed as a percentage.
    QString practiceLabel() const;
    bool practiceActive() const;

    void startRename();
    void startDelete();
    void startExport();

    // The shown tab's history, for the window's Edit menu.
    std::optional<std::string> undoName() const override;
    std::optional<std::string> redoName() const override;
    void undo() override;
    void redo() override;

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    void refresh();
    void refreshPicker();
    void showPrompt();
    void restartIfPlaying();
    QDialog* textDialog(const QString& title, const QString& placeholder, const QString& text,
                        const QString& message, const QString& okTitle);
    // The song as the library holds it now, kept while it is used; an empty one when gone.
    std::shared_ptr<const SongNode> song() const;

    TabsModel& tabs_;
    UUID songID_;
    Frame frame_;
    std::optional<TabPartRef> shown_;
    std::optional<InstrumentPreset> prefetched_;
    std::optional<TabPartRef> renaming_;
    std::optional<TabPartRef> deleting_;
    bool prompting_ = false;
    bool refreshing_ = false;
    int speed_ = 100;
    TabLoop loop_;
    bool countIn_ = false;
    std::vector<UUID> pickerIDs_;
    std::optional<UUID> pickerShown_;

    QToolButton* play_;
    QToolButton* practice_;
    QToolButton* new_;
    QToolButton* techniques_;
    QToolButton* settings_;
    QMenu* practiceMenu_;
    QMenu* techniquesMenu_;
    QMenu* settingsMenu_;
    QWidget* picker_;
    QLayout* pickerLayout_;
    QLabel* message_;
    QLabel* summary_;
    TabStaffView* staff_ = nullptr;
    QVBoxLayout* content_;
    QPointer<QDialog> renameDialog_;
    QPointer<QDialog> promptDialog_;
    QPointer<QMessageBox> deleteDialog_;
    QPointer<QFileDialog> exporter_;
};

}  // namespace cadrillo
