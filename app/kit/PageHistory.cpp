#include "app/kit/PageHistory.h"

#include <QPointer>
#include <QWidget>

#include "app/kit/DetailView.h"

namespace cadrillo {

namespace {

// The widget of the history worked in last.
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

bool hasStep(const PageHistory& history) {
    return history.undoName() || history.redoName();
}

}  // namespace

PageHistory* PageHistory::shown(const QWidget& window) {
    const auto* detail = window.findChild<DetailView*>();
    QWidget* page = detail ? detail->page() : nullptr;
    if (!page) return nullptr;
    // A page being replaced hides the one it leaves.
    const auto offered = [page](QWidget* widget) -> PageHistory* {
        if (!widget || (widget != page && !page->isAncestorOf(widget)) ||
            !widget->isVisibleTo(page))
            return nullptr;
        return dynamic_cast<PageHistory*>(widget);
    };
    if (PageHistory* own = dynamic_cast<PageHistory*>(page)) return own;
    if (PageHistory* focused = offered(historyAround(window.focusWidget()))) return focused;
    if (PageHistory* last = offered(lastWorkedIn())) return last;
    PageHistory* first = nullptr;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        PageHistory* history = offered(widget);
        if (!history) continue;
        if (hasStep(*history)) return history;
        if (!first) first = history;
    }
    return first;
}

void PageHistory::workedIn(QWidget* widget) {
    if (QWidget* around = historyAround(widget)) lastWorkedIn() = around;
}

}  // namespace cadrillo
