/*
 * Delays key analysis behind a single-shot timer that each change replaces, and remembers which
 * text the result belongs to, so the same text isn't analysed again on a restart.
 */
#include "app/songtools/KeyStripModel.h"

namespace cadrillo {

KeyStripModel::KeyStripModel(std::shared_ptr<AppClock> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {}

void KeyStripModel::setText(const std::string& text) {
    // The same text matters only when the strip runs with no wait pending; start then decides
    // whether it still needs analysing.
    if (text == text_ && (timer_ || !running_)) return;
    text_ = text;
    if (running_) start();
}

void KeyStripModel::setReadText(const std::string& text) {
    // Once the card shows a reading, a text read again (after a save, or changed elsewhere)
    // is a change like any other.
    if (analysedText_) return setText(text);
    text_ = text;
    if (timer_) timer_->cancel();
    timer_.reset();
    analyse();
}

void KeyStripModel::start() {
    running_ = true;
    if (timer_) timer_->cancel();
    timer_.reset();
    // Checked after the old wait is cancelled: a change undone within the pause leaves nothing to
    // analyse.
    if (analysedText_ == text_) return;
    timer_ = clock_->singleShot(pause, this, [this] {
        // Cleared first, so isWaiting is already false for slots reached from the analysis
        // signals.
        timer_.reset();
        analyse();
    });
}

void KeyStripModel::stop() {
    running_ = false;
    if (timer_) timer_->cancel();
    timer_.reset();
}

void KeyStripModel::analyse() {
    analysedText_ = text_;
    analysis_ = KeyFinder::analyze(ChordSheet(text_));
    emit analysisChanged();
    if (!analysis_) emit noChordsFound();
}

QString KeyStripModel::keyLine() const {
    return analysis_ ? QString::fromStdString(analysis_->changesText()) : QString();
}

QString KeyStripModel::caption() const {
    return analysis_ ? caption(*analysis_) : QString();
}

QString KeyStripModel::caption(const KeyAnalysis& analysis) {
    QString text = QStringLiteral("(a guess)");
    const auto outside = analysis.outsideChords.size();
    if (outside >= 1)
        text += QStringLiteral(" \u00B7 ") + QString::number(outside) +
                QStringLiteral(" outside chord") + (outside == 1 ? QString() : QStringLiteral("s"));
    return text;
}

}  // namespace cadrillo
