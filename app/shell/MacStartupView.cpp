/*
 * Watches one condition of the library's opening and ends the start-up when it turns false. The
 * first show makes the window transparent, puts up the panel and begins the opening, whose signals
 * then lead back to conditionMayHaveChanged(). The destructor runs the same finishStartup()
 * without the signal, so that step has to bear being run twice.
 */
#include "app/shell/MacStartupView.h"

#include <QApplication>
#include <QPainter>

#include "app/kit/Color.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryOpening.h"
#include "app/shell/WindowFade.h"

namespace cadrillo {

MacStartupView::MacStartupView(LibraryOpening& opening, QWidget* parent)
    : QWidget(parent), opening_(opening), condition_(startupCondition(opening)) {
    for (auto signal :
         {&LibraryOpening::isStartingChanged, &LibraryOpening::launchHoldChanged,
          &LibraryOpening::startupCappedChanged, &LibraryOpening::loadProgressChanged})
        connect(&opening_, signal, this, &MacStartupView::conditionMayHaveChanged);
    connect(&opening_.model(), &AppModel::outlineChanged, this,
            &MacStartupView::conditionMayHaveChanged);
    Color::followTone(this);
}

MacStartupView::~MacStartupView() {
    // The opening is used even here and must outlive the view. window_ is null once its window is
    // destroyed, and the search of the top-level windows takes over.
    finishStartup(holder_, window_, opening_);
}

bool MacStartupView::startupCondition(const LibraryOpening& opening) {
    // The window is usable once the first quick pass of the starting library draws it.
    const bool starting = opening.isStarting() && !opening.model().outline();
    // The cap outweighs both other states: starting, held and capped gives false.
    return (starting || opening.launchHold()) && !opening.startupCapped();
}

void MacStartupView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window is hidden every time the view is shown in one; the panel and the
    // opening start once.
    hideWindow(window());
    if (appeared_) return;
    appeared_ = true;
    showPanel();
}

void MacStartupView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::ground());
}

void MacStartupView::hideWindow(QWidget* window) {
    if (!window) return;
    window_ = window;
    // The window stays shown, only transparent. Opacity 0 is also the mark by which
    // finishStartup() finds windows when it is given none.
    window->setWindowOpacity(0);
}

void MacStartupView::showPanel() {
    if (!holder_.panel) holder_.panel = StartupPanel::makePanel(opening_);
    opening_.beginStartup();
}

void MacStartupView::conditionMayHaveChanged() {
    const bool condition = startupCondition(opening_);
    if (condition == condition_) return;
    condition_ = condition;
    // A return to true is only recorded; it brings back neither the panel nor the transparency.
    if (condition) return;
    finishStartup(holder_, window_, opening_);
    emit finished();
}

void MacStartupView::finishStartup(StartupPanel& holder, QWidget* window,
                                   const LibraryOpening& opening) {
    if (holder.panel) {
        holder.panel->hide();
        holder.panel->deleteLater();
    }
    // Makes a second call skip the panel, as when the view is destroyed after the start-up has
    // ended.
    holder.panel = nullptr;
    QWidgetList windows;
    if (window) {
        windows.append(window);
    } else {
        for (QWidget* candidate : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = candidate->windowType();
            if (type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip) continue;
            if (candidate->windowOpacity() == 0.0) windows.append(candidate);
        }
    }
    for (QWidget* shown : windows)
        if (shown->windowOpacity() < 1) WindowFade::fadeIn(shown, opening.model().clock());
}

}  // namespace cadrillo
