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
    // The same accent again repaints nothing: a window's accent is set at every selection.
    if (const QVariant held = widget->property(property);
        held.isValid() && held.value<QColor>() == accent)
        return;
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
