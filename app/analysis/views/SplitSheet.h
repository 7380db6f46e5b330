#pragma once

// The sheet in which the user chooses the stems a take is split into, starts the split,
// and follows or stops it. It keeps only view state; the split itself is the split
// model's, and the sheet closes itself when the split it started ends.

#include <QDialog>
#include <QString>

#include <map>
#include <set>

#include "app/kit/ViewEnvironment.h"
#include "core/library/SongNode.h"
#include "core/model/StemPart.h"
#include "core/model/Take.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace cadrillo {

class SplitSheet : public QDialog {
    Q_OBJECT

  public:
    static constexpr int sheetWidth = 400;

    SplitSheet(const ViewEnvironment& environment, Take take, SongNode song,
               QWidget* parent = nullptr);

    // Opens the sheet over the window for the take of the song; it goes when closed.
    static SplitSheet* present(const ViewEnvironment& environment, const Take& take,
                               const SongNode& song, QWidget* parent);

    // "Splitting… 42%": the progress cut to a whole percentage.
    static QString progressText(double progress);
    // The note on the stems a split replaces; empty when there are none.
    static QString replacesText(int existingStems);

    bool isSplittingThisTake() const;
    // The song's takes split from this take.
    int existingStemCount() const;
    const std::set<StemPart>& ticked() const { return ticked_; }
    bool startedHere() const { return startedHere_; }
    // Starts the split of the ticked stems.
    void split();

    QStackedWidget* body() const { return body_; }
    QCheckBox* toggle(StemPart part) const { return toggles_.at(part); }
    QLabel* titleLabel() const { return title_; }
    QLabel* untickedNote() const { return untickedNote_; }
    QLabel* notSeparatedNote() const { return notSeparatedNote_; }
    QLabel* replacesNote() const { return replacesNote_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* splitButton() const { return split_; }
    QLabel* progressLabel() const { return progressLabel_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QLabel* keepsGoingNote() const { return keepsGoing_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* closeButton() const { return close_; }

  private:
    void refresh();
    void jobChanged();

    ViewEnvironment environment_;
    Take take_;
    SongNode song_;
    std::set<StemPart> ticked_;
    bool startedHere_ = false;
    bool idle_ = true;

    QLabel* title_;
    QStackedWidget* body_;
    std::map<StemPart, QCheckBox*> toggles_;
    QLabel* notSeparatedNote_;
    QLabel* untickedNote_;
    QLabel* replacesNote_;
    QPushButton* cancel_;
    QPushButton* split_;
    QLabel* progressLabel_;
    QProgressBar* progressBar_;
    QLabel* keepsGoing_;
    QPushButton* stop_;
    QPushButton* close_;
};

}  // namespace cadrillo
