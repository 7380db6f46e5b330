#include "app/shell/DarkScheme.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QStyleFactory>

#include <cmath>

#include "app/base/ThemeTone.h"
#include "app/shell/Color.h"

namespace cadrillo {

namespace {

// The ink laid over the ground at an opacity, as one opaque colour: palette roles are
// drawn without blending.
QColor inkOver(double opacity) {
    const QColor ground = Color::ground();
    const QColor ink = Color::ink();
    const auto mix = [opacity](int under, int over) {
        return static_cast<int>(std::lround(under + opacity * (over - under)));
    };
    return QColor(mix(ground.red(), ink.red()), mix(ground.green(), ink.green()),
                  mix(ground.blue(), ink.blue()));
}

// Scroll bars, drop-downs, spin boxes and every control Qt draws itself take the page
// tone's colours, so none shows a lighter default on the dark pages.
QPalette tonePalette() {
    QPalette dark;
    const QColor text = Color::ink();
    const QColor dim = Color::mutedInk();
    dark.setColor(QPalette::Window, Color::ground());
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, inkOver(0.05));
    dark.setColor(QPalette::AlternateBase, inkOver(0.09));
    dark.setColor(QPalette::ToolTipBase, inkOver(0.14));
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, dim);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, inkOver(0.12));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::BrightText, Qt::white);
    dark.setColor(QPalette::Light, inkOver(0.26));
    dark.setColor(QPalette::Midlight, inkOver(0.19));
    dark.setColor(QPalette::Mid, inkOver(0.1));
    dark.setColor(QPalette::Dark, Color::ground().darker(150));
    dark.setColor(QPalette::Shadow, Qt::black);
    dark.setColor(QPalette::Highlight, QColor(57, 160, 40));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(120, 220, 100));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, dim.darker(130));
    return dark;
}

}  // namespace

void applyDarkScheme(QApplication& application) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        application.setStyle(fusion);
    application.setPalette(tonePalette());
    static QPointer<QApplication> following;
    if (following == &application) return;
    following = &application;
    QObject::connect(&ThemeTone::shared(), &ThemeTone::neutralChanged, &application,
                     [] { QApplication::setPalette(tonePalette()); });
}

}  // namespace cadrillo
