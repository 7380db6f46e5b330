/*
 * Turns a face name and a size into a QFont. The role functions in Font pick a face and pass it to
 * bundledFont, which looks it up among the registered faces and falls back to a system font when
 * it isn't there. Each path ends in sized(), so sizes are rounded alike.
 */
#include "app/kit/BundledFonts.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace cadrillo {

namespace {

QFont sized(QFont font, double size) {
    // Pixel sizes are whole and must be above zero: 12.4 becomes 12, and 0.3 would round to 0 and
    // is raised to 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    return font;
}

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

bool hasBundledFont(std::string_view postScriptName) {
    return bundleFace(postScriptName).has_value();
}

QFont bundledFont(std::string_view postScriptName, double size) {
    const QString name = fromView(postScriptName);
    if (const auto found = bundleFace(postScriptName)) {
        QFont font(found->family);
        if (!found->style.isEmpty()) font.setStyleName(found->style);
        return sized(font, size);
    }
    if (name.startsWith(QStringLiteral("CourierPrime"))) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setBold(name.endsWith(QStringLiteral("Bold")));
        return sized(font, size);
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::Bold);
    return sized(font, size);
}

QFont systemFont(double size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(weight);
    return sized(font, size);
}

namespace Font {

QFont text(double size, Weight weight) {
    return bundledFont(weight == Weight::bold ? boldFace : textFace, size);
}

QFont title(double size) {
    return bundledFont(titleFace, size);
}

}  // namespace Font

}  // namespace cadrillo
