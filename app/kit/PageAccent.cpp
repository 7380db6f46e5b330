#include "app/kit/PageAccent.h"

#include <QVariant>
#include <QWidget>

#include "app/kit/Color.h"

namespace cadrillo::PageAccent {

namespace {

constexpr const char* property = "cadrillo.pageAccent";

void repaintTree(QWidget* widget) {
    widget->update();
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->update();
}

}  // namespace

void set(QWidget* widget, const QColor& accent) {
    // Widgets read the accent as they paint: the same one again (a page refreshed for a
    // change of its song) leaves them as drawn, where repainting them all would hold the
    // window.
    const QVariant own = widget->property(property);
    if (own.isValid() && own.value<QColor>() == accent) return;
    widget->setProperty(property, accent);
    repaintTree(widget);
}

void clear(QWidget* widget) {
    widget->setProperty(property, QVariant());
    repaintTree(widget);
}

QColor of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(property);
        if (value.isValid()) return value.value<QColor>();
    }
    return Color::defaultAccent();
}

}  // namespace cadrillo::PageAccent
