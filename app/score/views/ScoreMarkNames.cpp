/*
 * Turns dynamics and articulations into the names and key hints shown for them. The dynamics' two
 * tables are indexed by the enum's numeric value, so both must follow the order in which Dynamic
 * declares its cases. The articulations' keys come from a switch and don't depend on that order.
 * The texts with a key in brackets are put together from the plain name and key lookups.
 */
#include "app/score/views/ScoreMarkNames.h"

#include <array>

namespace cadrillo {

QString dynamicName(Dynamic dynamic) {
    static const std::array<const char*, 12> names{
        "Pianississimo", "Pianissimo",    "Piano",    "Mezzo-piano", "Mezzo-forte", "Forte",
        "Fortissimo",    "Fortississimo", "Sforzato", "Sforzando",   "Forzando",    "Fortepiano"};
    return QString::fromLatin1(names[static_cast<std::size_t>(dynamic)]);
}

std::optional<QChar> dynamicKey(Dynamic dynamic) {
    // A zero byte marks a dynamic without a key, while '0' is the digit: index 9, Sforzando, gives
    // none and index 11, Fortepiano, gives 0.
    static const std::array<char, 12> keys{'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, '0'};
    const char key = keys[static_cast<std::size_t>(dynamic)];
    if (key == 0) return std::nullopt;
    return QChar::fromLatin1(key);
}

QString dynamicNameWithKey(Dynamic dynamic) {
    const auto key = dynamicKey(dynamic);
    if (!key) return dynamicName(dynamic);
    return dynamicName(dynamic) + QStringLiteral(" (Ctrl+Alt+") + *key + QLatin1Char(')');
}

std::optional<QChar> articulationKey(Articulation articulation) {
    switch (articulation) {
        case Articulation::staccato:
            return QChar(u'S');
        case Articulation::tenuto:
            return QChar(u'N');
        case Articulation::accent:
            return QChar(u'V');
        case Articulation::marcato:
            return QChar(u'O');
        case Articulation::staccatissimo:
        case Articulation::fermata:
            break;
    }
    return std::nullopt;
}

QString articulationHelp(Articulation articulation) {
    const std::string_view name = title(articulation);
    // The length is passed because a string_view need not end in a zero byte.
    QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (const auto key = articulationKey(articulation))
        text += QStringLiteral(" (\u21E7") + *key + QLatin1Char(')');
    return text;
}

}  // namespace cadrillo
