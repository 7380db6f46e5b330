#include "app/kit/PageHistory.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextEdit>
#include <QWidget>

#include "app/kit/DetailView.h"

namespace cadrillo {

namespace {

// The widget worked in last: a history's widget, or a field of a page typed into that has
// no history around it.
QPointer<QWidget>& lastWorkedIn() {
    static QPointer<QWidget> widget;
    return widget;
}

// The innermost widget with a history around the given one.
QWidget* historyAround(QWidget* widget) {
    for (; widget; widget = widget->parentWidget())
        if (dynamic_cast<PageHistory*>(widget)) return widget;
    return nullptr;
}

// A field that takes what is typed: other widgets take keys to move about, not to change.
bool takesTyping(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// Whether the widget lies on the page a detail pane shows.
bool onShownPage(QWidget* widget) {
    for (QWidget* around = widget; around; around = around->parentWidget())
        if (const auto* detail = qobject_cast<DetailView*>(around)) {
            const QWidget* page = detail->page();
            return page && (page == widget || page->isAncestorOf(widget));
        }
    return false;
}

bool hasStep(const PageHistory& history) {
    return history.undoName() || history.redoName();
}

// Room left above and below what is brought into view.
constexpr int viewMargin = 24;

}  // namespace

PageHistory* PageHistory::shown(const QWidget& window) {
    const auto* detail = window.findChild<DetailView*>();
    QWidget* page = detail ? detail->page() : nullptr;
    if (!page) return nullptr;
    // A page being replaced hides the one it leaves.
    const auto onPage = [page](QWidget* widget) {
        return widget && (widget == page || page->isAncestorOf(widget)) &&
               widget->isVisibleTo(page);
    };
    const auto offered = [&](QWidget* widget) -> PageHistory* {
        return onPage(widget) ? dynamic_cast<PageHistory*>(widget) : nullptr;
    };
    if (PageHistory* own = dynamic_cast<PageHistory*>(page)) return own;
    if (PageHistory* focused = offered(historyAround(window.focusWidget()))) return focused;
    if (QWidget* last = lastWorkedIn(); onPage(last)) return dynamic_cast<PageHistory*>(last);
    PageHistory* first = nullptr;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        PageHistory* history = offered(widget);
        if (!history) continue;
        if (hasStep(*history)) return history;
        if (!first) first = history;
    }
    return first;
}

void PageHistory::workedIn(QWidget* widget, bool typing) {
    if (QWidget* around = historyAround(widget))
        lastWorkedIn() = around;
    else if (typing && takesTyping(widget) && onShownPage(widget))
        lastWorkedIn() = widget;
}

void PageHistory::bringIntoView(const PageHistory& history) {
    const auto* widget = dynamic_cast<const QWidget*>(&history);
    if (!widget) return;
    const QRect area = history.changedArea().value_or(widget->rect());
    // The innermost scroll area first: the outer ones then find it where it now lies.
    for (QWidget* around = widget->parentWidget(); around; around = around->parentWidget()) {
        auto* scroll = qobject_cast<QScrollArea*>(around);
        const QWidget* content = scroll ? scroll->widget() : nullptr;
        if (!content || !content->isAncestorOf(widget)) continue;
        const QRect whole(widget->mapTo(content, QPoint()), widget->size());
        const QRect changed(widget->mapTo(content, area.topLeft()), area.size());
        // All of the widget where it fits, else its top; what changed in any case. Of each,
        // its bottom where it fits, its top in any case.
        for (const QRect& shown : {whole, changed}) {
            scroll->ensureVisible(shown.left(), shown.bottom(), 0, viewMargin);
            scroll->ensureVisible(shown.left(), shown.top(), 0, viewMargin);
        }
    }
}

}  // namespace cadrillo
