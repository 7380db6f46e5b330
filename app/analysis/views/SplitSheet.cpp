/*
 * Lets the user pick stems, hands the choice to StemSplitModel and shows how the split goes. The
 * stack holds a choosing page and a running page, and refresh() picks between them by asking the
 * model whether its job is for this take. It runs again on a ticked box, a changed job, a new
 * library snapshot and a change of tone. News of the job passes through jobChanged() first,
 * because the end of a split begun here closes the sheet instead of redrawing it.
 */
#include "app/analysis/views/SplitSheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/analysis/StemSplitModel.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/SheetFrame.h"
#include "app/library/AppModel.h"
#include "core/library/LibrarySnapshot.h"

namespace cadrillo {

namespace {

QLabel* note(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(systemFont(11));
    label->setWordWrap(true);
    return label;
}

bool separable(StemPart part) {
    return std::ranges::find(StemSplitModel::separableParts, part) !=
           StemSplitModel::separableParts.end();
}

}  // namespace

SplitSheet::SplitSheet(const ViewEnvironment& environment, Take take, SongNode song,
                       QWidget* parent)
    : QDialog(parent), environment_(environment), take_(std::move(take)), song_(std::move(song)) {
    setModal(true);
    setAutoFillBackground(true);
    setFixedWidth(sheetWidth);
    SheetFrame::attach(*this);
    // Parts that cannot be separated are dropped here, so a disabled box starts unticked. This
    // must come before the boxes are built, as they read ticked_.
    for (StemPart part : stemPartsSeparatedByDefault)
        if (separable(part)) ticked_.insert(part);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    title_ = new QLabel(QString::fromUtf8("Split “") + QString::fromStdString(take_.title) +
                            QString::fromUtf8("” into Parts"),
                        this);
    title_->setFont(systemFont(20, QFont::Bold));
    title_->setWordWrap(true);
    column->addWidget(title_);

    body_ = new QStackedWidget(this);
    column->addWidget(body_);

    // Choosing.
    auto* choosing = new QWidget(body_);
    auto* choosingColumn = new QVBoxLayout(choosing);
    choosingColumn->setContentsMargins(0, 0, 0, 0);
    choosingColumn->setSpacing(16);
    auto* toggles = new QVBoxLayout;
    toggles->setSpacing(8);
    for (StemPart part : stemPartDisplayOrder) {
        auto* box =
            new QCheckBox(QString::fromUtf8(displayName(part).data(),
                                            static_cast<qsizetype>(displayName(part).size())),
                          choosing);
        // Set before the signal is connected: a toggle at this point would call refresh(), which
        // uses notes and buttons that do not exist yet.
        box->setChecked(ticked_.contains(part));
        box->setEnabled(separable(part));
        connect(box, &QCheckBox::toggled, this, [this, part](bool on) {
            if (on)
                ticked_.insert(part);
            else
                ticked_.erase(part);
            refresh();
        });
        toggles->addWidget(box);
        toggles_[part] = box;
    }
    choosingColumn->addLayout(toggles);
    notSeparatedNote_ = note(choosing);
    notSeparatedNote_->setText(
        QStringLiteral("Vocals, Guitar and Piano can't be split out yet; they stay in Other."));
    choosingColumn->addWidget(notSeparatedNote_);
    untickedNote_ = note(choosing);
    choosingColumn->addWidget(untickedNote_);
    replacesNote_ = note(choosing);
    choosingColumn->addWidget(replacesNote_);
    auto* choosingRow = new QHBoxLayout;
    choosingRow->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), choosing);
    // Qt makes a dialog's push buttons auto-default; with that off, Cancel does not take over
    // Enter when it has the focus.
    cancel_->setAutoDefault(false);
    choosingRow->addWidget(cancel_);
    split_ = new QPushButton(QStringLiteral("Split"), choosing);
    choosingRow->addWidget(split_);
    choosingColumn->addLayout(choosingRow);
    // This is page 0 and the running page, added later, is page 1; refresh() relies on that order.
    body_->addWidget(choosing);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(split_, &QPushButton::clicked, this, &SplitSheet::split);

    // Running.
    auto* running = new QWidget(body_);
    auto* runningColumn = new QVBoxLayout(running);
    runningColumn->setContentsMargins(0, 0, 0, 0);
    runningColumn->setSpacing(16);
    progressLabel_ = new QLabel(running);
    runningColumn->addWidget(progressLabel_);
    progressBar_ = new QProgressBar(running);
    // Thousandths, so the bar moves in finer steps than the whole percentages of the label.
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    runningColumn->addWidget(progressBar_);
    keepsGoing_ = note(running);
    keepsGoing_->setText(
        QStringLiteral("You can close this; it keeps going. The parts appear under the take "
                       "when they're done."));
    runningColumn->addWidget(keepsGoing_);
    auto* runningRow = new QHBoxLayout;
    runningRow->addStretch(1);
    stop_ = new QPushButton(QStringLiteral("Stop Splitting"), running);
    stop_->setAutoDefault(false);
    runningRow->addWidget(stop_);
    close_ = new QPushButton(QStringLiteral("Close"), running);
    runningRow->addWidget(close_);
    runningColumn->addLayout(runningRow);
    runningColumn->addStretch(1);
    body_->addWidget(running);
    connect(stop_, &QPushButton::clicked, this, [this] {
        // This only asks for a stop; the page changes when the model reports the change of its
        // job.
        if (auto task = environment_.stems->task()) task->request_stop();
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    // Read before connecting, so that a split already under way counts as running and its end is
    // seen as a change.
    idle_ = !environment_.stems->job();
    connect(environment_.stems, &StemSplitModel::jobChanged, this, &SplitSheet::jobChanged);
    connect(environment_.model, &AppModel::snapshotChanged, this, &SplitSheet::refresh);
    // Stands last because the callback touches widgets of both pages, which must exist by its
    // first call.
    Color::followTone(this, [this] {
        QPalette p = palette();
        p.setColor(QPalette::Window, Color::ground());
        setPalette(p);
        Color::setTextColor(title_, Color::ink());
        Color::setTextColor(progressLabel_, Color::ink());
        for (QLabel* muted : {notSeparatedNote_, untickedNote_, replacesNote_, keepsGoing_})
            Color::setTextColor(muted, Color::mutedInk());
        for (auto [part, box] : toggles_)
            Color::setTextColor(box, box->isEnabled() ? Color::ink() : Color::mutedInk());
        refresh();
    });
}

SplitSheet* SplitSheet::present(const ViewEnvironment& environment, const Take& take,
                                const SongNode& song, QWidget* parent) {
    // open() returns at once and closing deletes the sheet, so a caller must not use the returned
    // pointer after that.
    auto* sheet = new SplitSheet(environment, take, song, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

QString SplitSheet::progressText(double progress) {
    // Rounding down keeps 100% for a finished split: 0.999 still reads 99%.
    return QString::fromUtf8("Splitting… ") +
           QString::number(static_cast<long long>(std::floor(progress * 100))) + "%";
}

QString SplitSheet::replacesText(int existingStems) {
    if (existingStems < 1) return {};
    if (existingStems == 1)
        return QStringLiteral(
            "This replaces the part already made from this take (it goes to Recently "
            "Deleted).");
    return QStringLiteral("This replaces the ") + QString::number(existingStems) +
           QStringLiteral(" parts already made from this take (they go to Recently Deleted).");
}

bool SplitSheet::isSplittingThisTake() const {
    const auto& job = environment_.stems->job();
    return job && job->takeID == take_.id;
}

int SplitSheet::existingStemCount() const {
    // The snapshot's song has stems added since the sheet opened; the song passed in serves when
    // the snapshot no longer has it.
    const SongNode* live = environment_.model->snapshot().song(song_.id());
    const auto takes = (live ? *live : song_).takes();
    return static_cast<int>(
        std::ranges::count_if(takes, [this](const Take& t) { return t.stemOf == take_.id; }));
}

void SplitSheet::split() {
    // split() is public, so the button's state, set in refresh(), also guards direct calls with
    // nothing ticked or a busy model.
    if (!split_->isEnabled()) return;
    const SongNode* live = environment_.model->snapshot().song(song_.id());
    environment_.stems->start(take_, live ? *live : song_, ticked_);
    // Asked of the model, not assumed: if no job for this take came of the start, the flag stays
    // false and the end of some other split does not close the sheet.
    startedHere_ = isSplittingThisTake();
    refresh();
}

void SplitSheet::jobChanged() {
    const bool idle = !environment_.stems->job();
    // Only the step from running to idle counts as an end; a change reported while a job still
    // exists just refreshes.
    const bool ended = idle && !idle_;
    idle_ = idle;
    if (ended && startedHere_) {
        close();
        return;
    }
    refresh();
}

void SplitSheet::refresh() {
    const bool running = isSplittingThisTake();
    body_->setCurrentIndex(running ? 1 : 0);
    if (running) {
        const double progress = environment_.stems->job()->progress;
        progressLabel_->setText(progressText(progress));
        // The bar rounds where the label cuts: 0.9996 fills it to 1000 while the label says 99%.
        // The clamp keeps values outside 0 to 1 within the bar's range.
        progressBar_->setValue(
            static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * 1000)));
        // Exactly one of the two is the default, so Enter acts on the page in view.
        close_->setDefault(true);
        split_->setDefault(false);
    } else {
        untickedNote_->setText(
            ticked_.contains(StemPart::other)
                ? QStringLiteral("Parts you leave unticked go into Other, so nothing goes missing.")
                : QStringLiteral("Parts you leave unticked are left out."));
        const QString replaces = replacesText(existingStemCount());
        replacesNote_->setText(replaces);
        replacesNote_->setVisible(!replaces.isEmpty());
        // A split of another take leaves this sheet on the choosing page, and isBusy() keeps Split
        // off while the model is busy.
        split_->setEnabled(!ticked_.empty() && !environment_.stems->isBusy());
        split_->setDefault(true);
        close_->setDefault(false);
    }
    // Notes appear, vanish and wrap differently, so the height is fitted again; the width is
    // fixed.
    adjustSize();
}

}  // namespace cadrillo
