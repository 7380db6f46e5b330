/*
 * Keeps two numbers apart: value_, the last one the owner set, and draft_, which exists only from
 * a move of the slider to the end of that gesture. sliderMoved() fills the draft,
 * finishEditing(false) empties it and offers the result through commit, and showValue() draws the
 * handle and the number from the draft if there is one, else from value_. The committed number is
 * not written to value_ here: the owner answers with setValue(), or the slider goes back to the
 * old value.
 */
#include "app/kit/CommitSlider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include <algorithm>
#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo {

// An upper bound below the lower one becomes the lower one, and a step under 1 becomes 1, so step_
// can be divided by.
CommitSlider::CommitSlider(const QString& title, std::int64_t value, std::int64_t lower,
                           std::int64_t upper, std::int64_t step, Format format, QWidget* parent)
    : QWidget(parent),
      value_(value),
      lower_(lower),
      upper_(std::max(lower, upper)),
      step_(std::max<std::int64_t>(1, step)),
      format_(format ? std::move(format) : [](std::int64_t v) { return QString::number(v); }),
      title_(new QLabel(title, this)),
      slider_(new QSlider(Qt::Horizontal, this)),
      number_(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    title_->setFont(Font::text(fontSize));
    title_->setFixedWidth(titleWidth);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont digits = Font::text(fontSize);
    digits.setStyleStrategy(QFont::PreferDefault);
    number_->setFont(digits);
    number_->setFixedWidth(valueWidth);
    number_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(title_);
    row->addWidget(slider_, 1);
    row->addWidget(number_);

    // The slider counts steps from the lower bound, so every position is a whole
    // multiple of the step.
    slider_->setRange(0, static_cast<int>((upper_ - lower_) / step_));
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setTracking(true);
    setAccessibleName(title);
    slider_->setAccessibleName(title);
    showValue();

    connect(slider_, &QSlider::sliderPressed, this, [this] { finishEditing(true); });
    connect(slider_, &QSlider::sliderReleased, this, [this] { finishEditing(false); });
    connect(slider_, &QSlider::valueChanged, this, &CommitSlider::sliderMoved);
    Color::followTone(this, [this] { Color::setTextColor(title_, Color::mutedInk()); });
    Color::setTextColor(number_, Color::ink());
}

double CommitSlider::positionValue(int position) const {
    return static_cast<double>(lower_ + static_cast<std::int64_t>(position) * step_);
}

// A value between two steps takes the nearest position, though its number is shown exactly: from 0
// in steps of 4, 5 gives 1.25 and so position 1, while the label reads 5.
int CommitSlider::positionOf(double value) const {
    const double steps =
        (std::clamp(value, static_cast<double>(lower_), static_cast<double>(upper_)) -
         static_cast<double>(lower_)) /
        static_cast<double>(step_);
    return static_cast<int>(std::lround(steps));
}

// During a drag the new value is stored but not shown; the end of the drag is then compared with
// it.
void CommitSlider::setValue(std::int64_t value) {
    value_ = value;
    if (!draft_) showValue();
}

QString CommitSlider::shownText() const {
    return number_->text();
}

void CommitSlider::showValue() {
    const double position = draft_ ? *draft_ : static_cast<double>(value_);
    settingSlider_ = true;
    slider_->setValue(positionOf(position));
    settingSlider_ = false;
    number_->setText(format_(static_cast<std::int64_t>(std::round(position))));
}

void CommitSlider::sliderMoved(int position) {
    // showValue() moves the slider too; without this check its move would pass for a keyboard step
    // and commit at once.
    if (settingSlider_) return;
    draft_ = positionValue(position);
    number_->setText(format_(static_cast<std::int64_t>(std::round(*draft_))));
    // A step by the keyboard is a whole gesture: it commits at once.
    if (!slider_->isSliderDown()) finishEditing(false);
}

void CommitSlider::finishEditing(bool began) {
    if (began || !draft_) return;
    const auto rounded = static_cast<std::int64_t>(std::round(*draft_));
    // The draft goes before commit runs, so that a setValue() made inside commit is shown.
    draft_.reset();
    if (rounded != value_ && commit) commit(rounded);
    showValue();
}

}  // namespace cadrillo
