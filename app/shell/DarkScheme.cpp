#include "app/shell/DarkScheme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace cadrillo {

void applyDarkScheme(QApplication& application) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        application.setStyle(fusion);
    QPalette dark;
    const QColor window(30, 30, 32);
    const QColor base(22, 22, 24);
    const QColor text(232, 232, 235);
    const QColor dim(142, 142, 147);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, QColor(38, 38, 40));
    dark.setColor(QPalette::ToolTipBase, QColor(44, 44, 46));
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, dim);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(50, 50, 53));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::BrightText, Qt::white);
    dark.setColor(QPalette::Light, QColor(70, 70, 74));
    dark.setColor(QPalette::Midlight, QColor(58, 58, 62));
    dark.setColor(QPalette::Mid, QColor(44, 44, 46));
    dark.setColor(QPalette::Dark, QColor(18, 18, 20));
    dark.setColor(QPalette::Shadow, Qt::black);
    dark.setColor(QPalette::Highlight, QColor(57, 160, 40));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(120, 220, 100));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(100, 100, 104));
    application.setPalette(dark);
}

}  // namespace cadrillo
