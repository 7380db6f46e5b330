/*
 * Arranges two ordered lists of section widgets, either as two columns side by side or as a single
 * one, rebuilding the layouts when a section is added or the mode flips. The lists are the lasting
 * record, and arrange() derives layouts and parents from them, so they must be updated before it
 * runs. replace() instead swaps one widget inside the existing layout. Beside this stand a resize
 * watcher, through which a page can learn its width, and a painted gradient.
 */
#include "app/window/PageColumns.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "app/kit/FocusHeld.h"

namespace cadrillo {

namespace {

QVBoxLayout* sectionColumn(QWidget* column) {
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(PageColumns::sectionSpacing);
    layout->setAlignment(Qt::AlignTop);
    return layout;
}

// Sees the widget's events before the widget does and reports its width, skipping resizes that
// change only the height. As a child of the widget it watches, it is destroyed along with it.
// last_ starts at -1, which no real width equals, so the first resize is reported even at width 0.
class WidthWatch : public QObject {
  public:
    WidthWatch(QWidget* widget, std::function<void(double)> width)
        : QObject(widget), width_(std::move(width)) {
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const int width = static_cast<QResizeEvent*>(event)->size().width();
            if (width != last_) {
                last_ = width;
                width_(width);
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void(double)> width_;
    int last_ = -1;
};

}  // namespace

PageColumns::PageColumns(bool wide, QWidget* parent)
    : QWidget(parent), wide_(wide), mainColumn_(new QWidget(this)), railColumn_(new QWidget(this)) {
    // Sections grow downwards as they fill in; only what they uncover is painted again.
    for (QWidget* widget : {static_cast<QWidget*>(this), mainColumn_, railColumn_})
        widget->setAttribute(Qt::WA_StaticContents);
    sectionColumn(mainColumn_);
    sectionColumn(railColumn_);
    arrange();
}

void PageColumns::addMain(QWidget* section) {
    main_.push_back(section);
    arrange();
}

void PageColumns::addRail(QWidget* section) {
    rail_.push_back(section);
    arrange();
}

// Searches the main list first and stops at the first match; a widget in neither list changes
// nothing. The old widget keeps its parent and is neither hidden nor deleted here, which leaves
// that to the caller.
void PageColumns::replace(QWidget* old, QWidget* section) {
    for (auto* sections : {&main_, &rail_}) {
        const auto found = std::ranges::find(*sections, old);
        if (found == sections->end()) continue;
        *found = section;
        // replaceWidget hands the old layout item to its caller, so it is deleted here; the item
        // is only the layout's wrapper, not the widget.
        if (QLayout* holder = old->parentWidget() ? old->parentWidget()->layout() : nullptr)
            delete holder->replaceWidget(old, section);
        return;
    }
}

void PageColumns::setWide(bool wide) {
    if (wide == wide_) return;
    wide_ = wide;
    arrange();
}

void PageColumns::arrange() {
    // A section being typed in keeps the focus as it moves between the columns.
    const FocusHeld focus(this, this);
    // Moving a widget to another parent hides it; what the page hid stays hidden.
    std::vector<bool> hidden;
    for (const auto* sections : {&main_, &rail_})
        for (QWidget* section : *sections)
            hidden.push_back(section->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                             section->isHidden());
    // A widget holds one layout at a time, so the old one must go before a new one can be set.
    // Deleting it leaves the widgets it placed alive.
    delete layout();
    auto* mainLayout = static_cast<QVBoxLayout*>(mainColumn_->layout());
    auto* railLayout = static_cast<QVBoxLayout*>(railColumn_->layout());
    for (QWidget* section : main_)
        mainLayout->removeWidget(section);
    for (QWidget* section : rail_)
        railLayout->removeWidget(section);
    if (wide_) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(columnSpacing);
        for (QWidget* section : main_)
            mainLayout->addWidget(section);
        for (QWidget* section : rail_)
            railLayout->addWidget(section);
        mainColumn_->show();
        railColumn_->show();
        railColumn_->setFixedWidth(railWidth);
        row->addWidget(mainColumn_, 1, Qt::AlignTop);
        row->addWidget(railColumn_, 0, Qt::AlignTop);
    } else {
        // One column: the main sections, then the rail's, all siblings 32 apart.
        auto* column = sectionColumn(this);
        for (QWidget* section : main_)
            column->addWidget(section);
        for (QWidget* section : rail_)
            column->addWidget(section);
        mainColumn_->hide();
        railColumn_->hide();
    }
    // Walks the sections in the same order as when the flags were gathered, since the index is the
    // only link between a flag and its section.
    std::size_t index = 0;
    for (const auto* sections : {&main_, &rail_})
        for (QWidget* section : *sections)
            section->setVisible(!hidden[index++]);
}

void trackingWidth(QWidget* widget, std::function<void(double)> width) {
    new WidthWatch(widget, std::move(width));
}

HeaderWash::HeaderWash(const QColor& accent, QWidget* parent) : QWidget(parent), accent_(accent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(height);
}

void HeaderWash::setAccent(const QColor& accent) {
    accent_ = accent;
    update();
}

void HeaderWash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient wash(0, 0, 0, height);
    QColor top = accent_;
    // Scales the accent's own opacity: an accent at alpha 0.5 starts at 0.5 × 0.22 = 0.11. The
    // bottom keeps the same colour at alpha 0, so only the opacity fades.
    top.setAlphaF(accent_.alphaF() * topOpacity);
    QColor bottom = accent_;
    bottom.setAlphaF(0);
    wash.setColorAt(0, top);
    wash.setColorAt(1, bottom);
    painter.fillRect(rect(), wash);
}

}  // namespace cadrillo
