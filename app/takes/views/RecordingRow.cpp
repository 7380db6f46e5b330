/*
 * Shows the state of the take being recorded as a dot, a title, a status text and a level meter.
 * It polls instead of listening: a timer started in the constructor keeps calling frame(), which
 * reads the phase and title from the takes model and the length and peak from the recorder's sink.
 * The timer isn't stopped here, so the polling lasts as long as the row does.
 */
#include "app/takes/views/RecordingRow.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/metronome/MetronomeModel.h"
#include "app/takes/TakesModel.h"
#include "app/takes/views/LevelMeter.h"
#include "app/takes/views/TakeTime.h"

namespace cadrillo {

RecordingRow::RecordingRow(TakesModel& takes, QWidget* parent) : QWidget(parent), takes_(takes) {
    setObjectName("recordingRow");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    dot_ = new QWidget;
    dot_->setFixedSize(10, 10);
    dot_->setStyleSheet(
        QString("background: %1; border-radius: 5px;").arg(Color::warning().name()));
    auto* glow = new QGraphicsDropShadowEffect(dot_);
    glow->setColor(Color::warning());
    glow->setBlurRadius(12);
    glow->setOffset(0, 0);
    dot_->setGraphicsEffect(glow);
    row->addWidget(dot_);
    title_ = new QLabel;
    title_->setFont(Font::text(Font::heading, Font::bold));
    Color::setTextColor(title_, Color::ink());
    row->addWidget(title_);
    status_ = new QLabel;
    QFont digits = Font::text(Font::body);
    digits.setStyleHint(QFont::Monospace);
    status_->setFont(digits);
    Color::setTextColor(status_, Color::warning());
    row->addWidget(status_);
    meter_ = new LevelMeter;
    row->addWidget(meter_, 1);
    // The meter stops growing at 220 pixels; this stretch takes up the rest and keeps the parts
    // together at the left.
    row->addStretch(1);

    timer_.setInterval(frameInterval);
    connect(&timer_, &QTimer::timeout, this, &RecordingRow::frame);
    timer_.start();
    // Fills the labels at once, without waiting for the first tick.
    frame();
}

void RecordingRow::frame() {
    ++frames_;
    double elapsed = 0;
    float peak = 0;
    // Without a sink, both values stay 0 and the meter is empty.
    if (const auto& sink = takes_.recorder().sink()) {
        // Length is counted in frames, not by the clock: 72000 frames at 48000 per second are 1.5
        // s.
        elapsed = static_cast<double>(sink->framesRecorded()) / sink->sampleRate();
        peak = sink->exchangeLevel();
    }
    title_->setText(QString::fromStdString(takes_.recording().recordingTitle()));
    // Starts empty, so the idle phase wipes the text of the phase before it.
    QString status;
    switch (takes_.phase()) {
        case TakesModel::Phase::idle:
            break;
        case TakesModel::Phase::countingIn:
            status = takes_.metronome().isPlaying() ? QString::fromUtf8("Starts on beat 1…")
                                                    : QString::fromUtf8("Counting in…");
            break;
        case TakesModel::Phase::recording:
            status = minutesAndSeconds(elapsed);
            break;
        case TakesModel::Phase::saving:
            status = QString::fromUtf8("Saving…");
            break;
    }
    status_->setText(status);
    // Only the glow is switched; the dot stays visible in every phase. The effect must already be
    // set, as the constructor does before its first call.
    dot_->graphicsEffect()->setEnabled(takes_.phase() == TakesModel::Phase::recording);
    meter_->setLevel(peak);
}

void RecordingRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide straddles its path, so half a pixel of inset keeps the whole border
    // inside: at a width of 300 the path runs from 0.5 to 299.5 and the stroke covers 0 to 300.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Color::warning();
    fill.setAlphaF(0.08f);
    QColor stroke = Color::warning();
    stroke.setAlphaF(0.5f);
    painter.setBrush(fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawRoundedRect(box, 8, 8);
}

}  // namespace cadrillo
