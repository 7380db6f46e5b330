/*
 * Holds two stacked pages, the question whether to bring songs in and the progress of the copying,
 * and switches between them by the values it is given. The view decides nothing itself: button
 * presses go to the callbacks from the constructor, and setValues redraws everything from one set
 * of values. Whether progress is present picks the page; whether finishedSkipped is present tells
 * a finished run from a running one.
 */
#include "app/account/views/MoveInView.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>

#include "app/account/views/CloudButton.h"
#include "app/account/views/CloudHeading.h"
#include "app/account/views/CloudNotice.h"
#include "app/account/views/CloudScreenFrame.h"
#include "app/account/views/CloudText.h"
#include "app/account/views/ProgressBarStyle.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo {

namespace {

// The place of the Mac in the texts: this computer.
const QString here = QStringLiteral("this computer");

}  // namespace

QString MoveInView::lead(int songCount) {
    return QStringLiteral("%1 %2 on %3 will move into your account. They'll stay here too.")
        .arg(songCount)
        .arg(songCount == 1 ? QStringLiteral("song") : QStringLiteral("songs"), here);
}

QString MoveInView::progressLine(const Values& values) {
    // Being set is what counts here, so a finished run with zero skipped files also takes this
    // branch. With a songCount of 12 it reads "All 12 songs are in your account."
    if (values.finishedSkipped) {
        const bool one = values.songCount == 1;
        return QStringLiteral("All %1 %2 %3 in your account.")
            .arg(values.songCount)
            .arg(one ? QStringLiteral("song") : QStringLiteral("songs"),
                 one ? QStringLiteral("is") : QStringLiteral("are"));
    }
    // Missing progress falls back to a default value, so the line can be built in any state.
    const MoveInProgress progress = values.progress.value_or(MoveInProgress{});
    return QStringLiteral("%1%2 of %3")
        .arg(progress.recordings ? QStringLiteral("Bringing in your recordings… ")
                                 : QStringLiteral("Bringing in your songs… "))
        .arg(progress.done)
        .arg(progress.total);
}

QString MoveInView::skippedLine(int skipped) {
    return QStringLiteral("%1 %2 couldn't be brought in yet; try again from Settings.")
        .arg(skipped)
        .arg(skipped == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

MoveInView::MoveInView(std::function<void()> onBringIn, std::function<void()> onSkip,
                       std::function<void()> onContinue, QWidget* parent)
    : QWidget(parent) {
    // The question.
    auto* ask = new QWidget;
    auto* askLayout = new QVBoxLayout(ask);
    askLayout->setContentsMargins(0, 0, 0, 0);
    askLayout->setSpacing(0);
    auto* heading =
        new CloudHeading(QStringLiteral("Bring your songs into your account?"), lead(0), 30);
    // The heading's own lead label is kept, because setValues replaces the text made here for zero
    // songs with the real count.
    lead_ = heading->lead();
    askLayout->addWidget(heading);
    askLayout->addSpacing(28);
    // The notice sits in a wrapper that carries the 14 points below it. Hiding the wrapper removes
    // the gap as well, which hiding the notice alone would not.
    errorSpace_ = new QWidget;
    auto* errorLayout = new QVBoxLayout(errorSpace_);
    errorLayout->setContentsMargins(0, 0, 0, 14);
    error_ = new CloudNotice(QString(), true);
    errorLayout->addWidget(error_);
    askLayout->addWidget(errorSpace_);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(12);
    // The callbacks are moved into the buttons; the view keeps no copy and cannot call them later.
    bringIn_ = new CloudButton(QStringLiteral("Bring them in"), true, std::move(onBringIn));
    skip_ = new CloudButton(QStringLiteral("Not now"), false, std::move(onSkip));
    buttons->addWidget(bringIn_);
    buttons->addWidget(skip_);
    askLayout->addLayout(buttons);
    question_ = new CloudScreenFrame(false, ask);

    // The copying.
    auto* follow = new QWidget;
    auto* followLayout = new QVBoxLayout(follow);
    followLayout->setContentsMargins(0, 12, 0, 0);
    followLayout->setSpacing(18);
    followLayout->addWidget(
        toneLabel(QStringLiteral("Cadrillo"), Font::title(40), &Color::ink, Qt::AlignHCenter));
    bar_ = new QProgressBar;
    bar_->setTextVisible(false);
    bar_->setFixedWidth(280);
    bar_->setFixedHeight(6);
    ProgressBarStyle::apply(bar_);
    followLayout->addWidget(bar_, 0, Qt::AlignHCenter);
    line_ = toneLabel(QString(), systemFont(14), &Color::mutedInk, Qt::AlignHCenter);
    line_->setAccessibleDescription(QStringLiteral("updates frequently"));
    followLayout->addWidget(line_);
    skipped_ = new CloudNotice(QString(), true);
    followLayout->addWidget(skipped_);
    continue_ = new CloudButton(QStringLiteral("Continue"), true, std::move(onContinue));
    followLayout->addWidget(continue_);
    progress_ = new CloudScreenFrame(true, follow);

    layouts_ = new QStackedLayout(this);
    layouts_->addWidget(question_);
    layouts_->addWidget(progress_);
    // Must stay last: setValues touches widgets of both pages and the stacked layout. Empty values
    // leave the question showing, without an error.
    setValues({});
}

bool MoveInView::showsQuestion() const {
    return layouts_->currentWidget() == question_;
}

void MoveInView::setValues(Values values) {
    values_ = std::move(values);
    lead_->setText(lead(values_.songCount));
    error_->setText(values_.error.value_or(QString()));
    errorSpace_->setVisible(values_.error.has_value());
    // Progress alone decides the page. Without it the method ends here, so finishedSkipped has no
    // effect and the progress page keeps its old contents while hidden.
    if (!values_.progress) {
        layouts_->setCurrentWidget(question_);
        return;
    }
    layouts_->setCurrentWidget(progress_);
    if (values_.finishedSkipped) {
        // A finished run shows a full bar, 1 of 1, whatever the last counts were.
        bar_->setRange(0, 1);
        bar_->setValue(1);
    } else {
        // A QProgressBar with the range 0 to 0 shows a busy animation, so a total of 0 becomes a
        // maximum of 1 and the bar stays empty instead. The range is set before the value because
        // the bar ignores a value outside its current range.
        bar_->setRange(0, std::max(1, values_.progress->total));
        // For the same reason the value is capped: done 13 of total 12 is shown as 12, a full bar.
        bar_->setValue(std::min(values_.progress->done, std::max(1, values_.progress->total)));
    }
    line_->setText(progressLine(values_));
    // Notice and Continue button appear together, and only when at least one file was skipped. A
    // run still going and a run that finished with 0 skipped both count as 0 here, so neither
    // offers the button. The dereference on the next line relies on this test.
    const bool skipped = values_.finishedSkipped.value_or(0) >= 1;
    skipped_->setText(skipped ? skippedLine(*values_.finishedSkipped) : QString());
    skipped_->setVisible(skipped);
    continue_->setVisible(skipped);
}

}  // namespace cadrillo
