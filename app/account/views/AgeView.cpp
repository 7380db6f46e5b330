/*
 * Lays out a form for birth month, birth year and region, and hands the three values to the
 * callback given at construction. Each change of a value ends in update(), which writes the
 * members back into the widgets and decides whether Continue can be pressed. submit() runs the
 * callback, marks the form busy and comes back to update() once the answer is in. The two widget
 * classes at the end paint the region rows and the month pull-down by hand and leave the choice
 * itself to the form.
 */
#include "app/account/views/AgeView.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/account/views/CloudButton.h"
#include "app/account/views/CloudField.h"
#include "app/account/views/CloudHeading.h"
#include "app/account/views/CloudNotice.h"
#include "app/account/views/CloudScreenFrame.h"
#include "app/account/views/CloudText.h"
#include "app/base/WhenFinished.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "core/text/Unicode.h"
#include "core/text/WholeNumber.h"

namespace cadrillo {

// Entry i holds month i + 1. The standalone form is the name as it is written by itself, which in
// some languages differs from the form used inside a full date.
const QStringList& AgeView::monthNames() {
    static const QStringList names = [] {
        const QLocale locale;
        QStringList list;
        for (int month = 1; month <= 12; ++month)
            list << locale.standaloneMonthName(month, QLocale::LongFormat);
        return list;
    }();
    return names;
}

// Works on grapheme clusters instead of bytes, so a digit that takes several UTF-8 bytes is kept
// whole and counts once. For "a19b876" the letters are skipped and the loop stops before the 6,
// which gives "1987".
QString AgeView::filterYear(const QString& typed) {
    const std::string bytes = typed.toStdString();
    std::string kept;
    int count = 0;
    for (const auto cluster : text::graphemes(bytes)) {
        if (count == yearLength) break;
        if (!text::isNumeric(cluster)) continue;
        kept += cluster;
        ++count;
    }
    return QString::fromStdString(kept);
}

// The parsed value is checked against the range of int before the cast, so a number too large for
// int gives no year instead of a wrapped one.
std::optional<int> AgeView::readYear(const QString& year) {
    const auto value = text::parseWholeNumber(year.toStdString());
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

AgeView::AgeView(Confirm onConfirm, QWidget* parent)
    : QWidget(parent), onConfirm_(std::move(onConfirm)) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new CloudHeading(QStringLiteral("One more thing"),
                                       QStringLiteral("When were you born?"), 34));
    layout->addSpacing(28);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(14);
    auto* monthColumn = new QVBoxLayout;
    monthColumn->setSpacing(6);
    monthColumn->addWidget(CloudField::label(QStringLiteral("Month")));
    // update() casts this pointer back to MonthMenuButton without a check, so the object made here
    // must stay of that type.
    monthMenu_ = new MonthMenuButton;
    // The button is named as parent because setMenu() does not take ownership of the menu.
    auto* menu = new QMenu(monthMenu_);
    const QStringList& names = monthNames();
    // The list counts from 0 and month_ from 1, so the first action sends 1 and the last one 12.
    for (int i = 0; i < names.size(); ++i)
        menu->addAction(names[i], this, [this, i] { setMonth(i + 1); });
    monthMenu_->setMenu(menu);
    monthColumn->addWidget(monthMenu_);
    fields->addLayout(monthColumn, 1);
    auto* yearColumn = new QVBoxLayout;
    yearColumn->setSpacing(6);
    yearColumn->addWidget(CloudField::label(QStringLiteral("Year")));
    yearField_ = new QLineEdit;
    yearField_->setPlaceholderText(QStringLiteral("YYYY"));
    yearField_->setAccessibleName(QStringLiteral("Year"));
    CloudField::applyStyle(yearField_);
    yearField_->setFixedWidth(110);
    yearColumn->addWidget(yearField_);
    fields->addLayout(yearColumn);
    fields->setAlignment(Qt::AlignTop);
    layout->addLayout(fields);
    layout->addSpacing(26);

    auto* region = new QVBoxLayout;
    region->setSpacing(10);
    region->addWidget(CloudField::label(QStringLiteral("Where do you live?")));
    euUkRow_ = new ChoiceRow(QStringLiteral("The EU or the UK"));
    elsewhereRow_ = new ChoiceRow(QStringLiteral("Somewhere else"));
    region->addWidget(euUkRow_);
    region->addWidget(elsewhereRow_);
    auto* rule = toneLabel(QStringLiteral("The minimum age is 16 in the EU and the UK, and 13 "
                                          "elsewhere."),
                           systemFont(12), &Color::mutedInk);
    rule->setContentsMargins(0, 2, 0, 0);
    region->addWidget(rule);
    layout->addLayout(region);
    layout->addSpacing(28);

    // The notice sits in a wrapper that carries the 14-pixel gap below it. Hiding the wrapper
    // takes away the text and the gap together, so an absent message leaves no hole above the
    // button.
    noticeSpace_ = new QWidget;
    auto* noticeLayout = new QVBoxLayout(noticeSpace_);
    noticeLayout->setContentsMargins(0, 0, 0, 14);
    notice_ = new CloudNotice(QString(), true);
    noticeLayout->addWidget(notice_);
    layout->addWidget(noticeSpace_);

    continue_ = new CloudButton(QStringLiteral("Continue"), true, [this] { submit(); });
    layout->addWidget(continue_);
    layout->addSpacing(14);
    layout->addWidget(toneLabel(QStringLiteral("We only keep that you're old enough, not your "
                                               "birthday."),
                                systemFont(12), &Color::mutedInk, Qt::AlignHCenter));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new CloudScreenFrame(false, content));

    // Connected only after all the widgets exist, because each of these handlers can reach
    // update(), which touches the menu, the rows, the notice and the button.
    connect(yearField_, &QLineEdit::textChanged, this, &AgeView::yearEdited);
    connect(euUkRow_, &QAbstractButton::clicked, this, [this] { setEuUk(true); });
    connect(elsewhereRow_, &QAbstractButton::clicked, this, [this] { setEuUk(false); });
    // Brings the widgets in line with the starting values: no month, "Somewhere else" chosen, no
    // notice, and Continue held back.
    update();
}

// 0 stands for no month chosen; 1 to 12 pick a name from monthNames().
void AgeView::setMonth(int month) {
    month_ = month;
    update();
}

QString AgeView::year() const {
    return yearField_->text();
}

void AgeView::setEuUk(bool euUk) {
    euUk_ = euUk;
    update();
}

// Writing the filtered text back makes the field emit textChanged again. Typing "19x" enters here
// with "19x", sets "19", and the nested call finds nothing to strip and goes on to update().
void AgeView::yearEdited(const QString& text) {
    const QString filtered = filterYear(text);
    if (filtered != text) {
        yearField_->setText(filtered);
        return;  // the change comes back here once more
    }
    update();
}

// An empty or unreadable year ends the call before anything changes. The month is not checked
// here: Continue stays disabled until one is chosen, and another caller must set it first, or 0 is
// passed on.
void AgeView::submit() {
    const QString typed = year();
    if (typed.isEmpty()) return;
    const auto number = readYear(typed);
    if (!number) return;
    busy_ = true;
    update();
    // An answer without a message clears the earlier error, and one with a message replaces it.
    // Until then the old notice stays on show beside the busy button.
    whenFinished(onConfirm_(month_, *number, euUk_), this, [this](std::optional<QString> message) {
        error_ = std::move(message);
        busy_ = false;
        update();
    });
}

// Hides QWidget::update(), so a plain update() in this class refreshes the child widgets from the
// members and does not merely ask for a repaint.
void AgeView::update() {
    const QStringList& names = monthNames();
    // The range check guards the index: month 1 reads names[0], while 0 passes no name and the
    // button falls back to its placeholder.
    static_cast<MonthMenuButton*>(monthMenu_)
        ->setChosen(month_ >= 1 && month_ <= names.size() ? std::optional(names[month_ - 1])
                                                          : std::nullopt);
    // setChecked() does not emit clicked, so setting the rows here does not lead back into
    // setEuUk().
    euUkRow_->setChecked(euUk_);
    elsewhereRow_->setChecked(!euUk_);
    notice_->setText(error_.value_or(QString()));
    noticeSpace_->setVisible(error_.has_value());
    continue_->setBusy(busy_);
    // Counted in grapheme clusters, the same unit filterYear() uses. "198" counts 3 and keeps the
    // button held back; "1987" counts 4 and frees it once a month is set.
    continue_->setAllowed(month_ != 0 && text::graphemeCount(year().toStdString()) == yearLength);
}

// ---- ChoiceRow ----

ChoiceRow::ChoiceRow(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setCheckable(true);
    // AgeView::update() sets both rows itself. With Qt's own exclusivity on, unchecking the chosen
    // row before the other one is checked would be refused.
    setAutoExclusive(false);
    setFont(systemFont(14));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Choosing the chosen row again leaves it chosen.
    connect(this, &QAbstractButton::clicked, this, [this] { setChecked(true); });
    Color::followTone(this);
}

// The 18 + 10 is the 28 at which paintEvent() starts the title, so the two must change together.
// Rounding up keeps the last letter from being cut.
QSize ChoiceRow::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(18 + 10 + metrics.horizontalAdvance(text()))),
            std::max(24, static_cast<int>(std::ceil(metrics.height())))};
}

void ChoiceRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred vertically: in a row 24 high the circle starts at (24 - 16) / 2 = 4. The left inset
    // of 1 leaves room for the half of the 1.5-wide stroke that falls outside the circle.
    const QRectF circle(1, (height() - 16) / 2.0, 16, 16);
    if (isChecked()) {
        painter.setPen(QPen(Color::defaultAccent(), 1.5));
        painter.drawEllipse(circle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::defaultAccent());
        // An inset of 4 on each side turns the 16-wide ring into a dot 8 wide. The brush is set
        // only after the ring is drawn, so the ring itself stays unfilled.
        painter.drawEllipse(circle.adjusted(4, 4, -4, -4));
    } else {
        painter.setPen(QPen(Color::mutedInk(), 1.5));
        painter.drawEllipse(circle);
    }
    painter.setPen(Color::ink());
    painter.setFont(font());
    painter.drawText(QRectF(28, 0, width() - 28, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

// ---- MonthMenuButton ----

MonthMenuButton::MonthMenuButton(QWidget* parent) : QPushButton(parent) {
    setFont(systemFont(14));
    setAccessibleName(QStringLiteral("Month"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(32);
    Color::followTone(this);
}

// The text feeds both sizeHint() and the painting, while chosen_ records whether that text is a
// real choice and so which ink it gets.
void MonthMenuButton::setChosen(std::optional<QString> name) {
    chosen_ = std::move(name);
    setText(chosen_.value_or(QStringLiteral("Month")));
    QWidget::update();
}

// The extra 24 + 4 + 12 = 40 is the same 40 that paintEvent() takes off the width for the text: 12
// on the left and 28 on the right for the chevron.
QSize MonthMenuButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 24 + 4 + 12,
            std::max(32, static_cast<int>(std::ceil(metrics.height())))};
}

// The base class is not called, so neither the native frame nor Qt's own menu arrow is drawn.
void MonthMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A 1-wide pen is centred on its path, so the inset of half a pixel puts the whole stroke
    // inside the widget and on one row of pixels.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, Color::cardFill());
    painter.setPen(QPen(Color::cardStroke(), 1));
    painter.drawPath(shape);
    painter.setFont(font());
    painter.setPen(chosen_ ? Color::ink() : Color::mutedInk());
    painter.drawText(QRectF(12, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
    // The up-and-down chevron of a pop-up menu.
    const double cx = width() - 12 - 4;
    const double cy = height() / 2.0;
    QPen pen(Color::mutedInk(), 1.4);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // In a button 32 high cy is 16: the upper stroke runs from 14 up to 10.5 and the lower one
    // from 18 down to 21.5.
    painter.drawPolyline(QPolygonF{{cx - 3.5, cy - 2}, {cx, cy - 5.5}, {cx + 3.5, cy - 2}});
    painter.drawPolyline(QPolygonF{{cx - 3.5, cy + 2}, {cx, cy + 5.5}, {cx + 3.5, cy + 2}});
}

}  // namespace cadrillo
