#include "app/songtools/KeyStripModel.h"

namespace cadrillo {

KeyStripModel::KeyStripModel(std::shared_ptr<AppClock> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {}

void KeyStripModel::setText(const std::string& text) {
    if (text == text_ && (timer_ || !running_)) return;
    text_ = text;
    if (running_) start();
}

void KeyStripModel::start() {
    running_ = true;
    if (timer_) timer_->cancel();
    timer_ = clock_->singleShot(pause, this, [this] {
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
