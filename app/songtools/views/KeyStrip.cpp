/*
 * Shows what a model finds in the text it is given, either a hint or a key line with a caption and
 * a toggle, and fits these to the width. Text goes into model_, whose analysisChanged signal leads
 * to showAnalysis; that fills the labels and calls arrange, which places them on one row or two.
 * The toggle and the model's noChordsFound signal both end in setShowsMarkers, which keeps button,
 * flag and signal in step. The model is started when the strip is shown and stopped when it is
 * hidden.
 */
#include "app/songtools/views/KeyStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"

namespace cadrillo {

namespace {

constexpr int spacing = 8;
constexpr int minimumGap = 8;

// The fixed size holds the symbol's place before it has a pixmap and gives wideWidth a steady 14
// for it.
QLabel* symbolLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(14, 14);
    return label;
}

}  // namespace

KeyStrip::KeyStrip(std::shared_ptr<AppClock> clock, QWidget* parent)
    : QWidget(parent),
      model_(std::move(clock)),
      hintRow_(new QWidget(this)),
      hintSymbol_(symbolLabel(hintRow_)),
      hint_(new QLabel(QString::fromUtf8(KeyStripModel::hint), hintRow_)),
      keyRow_(new QWidget(this)),
      keySymbol_(symbolLabel(keyRow_)),
      keyLine_(new QLabel(keyRow_)),
      caption_(new QLabel(this)),
      toggle_(new QPushButton(this)),
      rows_(new QVBoxLayout(this)),
      first_(new QHBoxLayout),
      second_(new QHBoxLayout) {
    auto* hintLayout = new QHBoxLayout(hintRow_);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    hintLayout->setSpacing(spacing);
    hintLayout->addWidget(hintSymbol_);
    hint_->setFont(Font::text(Font::label));
    hint_->setWordWrap(true);
    hintLayout->addWidget(hint_, 1);

    auto* keyLayout = new QHBoxLayout(keyRow_);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    keyLayout->setSpacing(spacing);
    keyLayout->addWidget(keySymbol_, 0, Qt::AlignTop);
    keyLine_->setFont(Font::text(Font::body));
    keyLayout->addWidget(keyLine_, 1);
    caption_->setFont(Font::text(Font::caption));
    toggle_->setCheckable(true);
    toggle_->setToolTip(QString::fromUtf8(KeyStripModel::toggleHelp));
    QFont small = toggle_->font();
    small.setPointSizeF(11);
    toggle_->setFont(small);
    toggle_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    toggle_->setText(QString::fromUtf8(KeyStripModel::showLabel));

    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(6);
    rows_->addWidget(hintRow_);
    rows_->addLayout(first_);
    rows_->addLayout(second_);
    for (QHBoxLayout* row : {first_, second_}) {
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(spacing);
    }

    // The pixmap has its colour drawn in, so it is made again here along with the text colours;
    // one pixmap serves both rows.
    Color::followTone(this, [this] {
        const QPixmap key =
            SymbolIcons::symbol("key", 14, PageAccent::of(this), devicePixelRatioF());
        hintSymbol_->setPixmap(key);
        keySymbol_->setPixmap(key);
        Color::setTextColor(hint_, Color::mutedInk());
        Color::setTextColor(keyLine_, Color::ink());
        Color::setTextColor(caption_, Color::mutedInk());
    });
    connect(toggle_, &QPushButton::toggled, this, &KeyStrip::setShowsMarkers);
    connect(&model_, &KeyStripModel::analysisChanged, this, &KeyStrip::showAnalysis);
    connect(&model_, &KeyStripModel::noChordsFound, this, [this] { setShowsMarkers(false); });
    // Sets the first visibility and places the widgets before any signal has come from the model.
    showAnalysis();
}

// Only feeds the model; the labels change when analysisChanged comes back.
void KeyStrip::setText(const QString& text) {
    model_.setText(text.toStdString());
}

void KeyStrip::setReadText(const QString& text) {
    model_.setReadText(text.toStdString());
}

// Reached by a click, by a direct call and by the model. When the button differs, setChecked sends
// toggled and re-enters here; that inner call stores the flag and emits, and the outer one then
// finds the flag equal and returns, so one change gives one signal.
void KeyStrip::setShowsMarkers(bool on) {
    if (toggle_->isChecked() != on) toggle_->setChecked(on);
    toggle_->setText(QString::fromUtf8(on ? KeyStripModel::hideLabel : KeyStripModel::showLabel));
    if (on == showsMarkers_) return;
    showsMarkers_ = on;
    // The two button labels may differ in width, which counts in wideWidth, so the fit is checked
    // again.
    arrange();
    emit showsMarkersChanged(on);
}

void KeyStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as minimising and restoring the window;
    // they neither start nor stop the model.
    if (!event->spontaneous()) model_.start();
}

void KeyStrip::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) model_.stop();
}

void KeyStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void KeyStrip::showAnalysis() {
    const bool found = model_.analysis().has_value();
    hintRow_->setVisible(!found);
    keyRow_->setVisible(found);
    caption_->setVisible(found);
    toggle_->setVisible(found);
    keyLine_->setText(model_.keyLine());
    caption_->setText(model_.caption());
    narrow_ = !narrow_;  // arranged anew whatever the width
    arrange();
}

// Wrapping is turned off first because a wrapped label reports a different width; arrange sets it
// again straight after. With a key line of 120, a caption of 60 and a toggle of 90 the sum is 14 +
// 8 + 120 + 8 + 60 + 8 + 8 + 8 + 90 = 324, so a strip 324 wide keeps one row and one of 323 takes
// two.
int KeyStrip::wideWidth() const {
    keyLine_->setWordWrap(false);
    const int key = keySymbol_->width() + spacing + keyLine_->sizeHint().width();
    return key + spacing + caption_->sizeHint().width() + spacing + minimumGap + spacing +
           toggle_->sizeHint().width();
}

void KeyStrip::arrange() {
    const bool narrow = width() < wideWidth();
    keyLine_->setWordWrap(narrow);
    // Resizing calls this often, so an unchanged arrangement is left alone. The count lets the
    // first call through, when the rows are still empty.
    if (narrow == narrow_ && first_->count() > 0) return;
    narrow_ = narrow;
    for (QHBoxLayout* row : {first_, second_})
        // The widgets stay; only their places go.
        while (QLayoutItem* item = row->takeAt(0))
            delete item;
    if (narrow) {
        first_->addWidget(keyRow_, 1);
        second_->addWidget(caption_, 0, Qt::AlignVCenter);
        second_->addStretch(1);
        second_->addSpacing(minimumGap);
        second_->addWidget(toggle_, 0, Qt::AlignVCenter);
    } else {
        first_->addWidget(keyRow_, 0, Qt::AlignVCenter);
        first_->addWidget(caption_, 0, Qt::AlignVCenter);
        first_->addStretch(1);
        first_->addSpacing(minimumGap);
        first_->addWidget(toggle_, 0, Qt::AlignVCenter);
    }
}

}  // namespace cadrillo
