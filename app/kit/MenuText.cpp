/*
 * Doubles each ampersand, "R&B" becoming "R&&B"; the UTF-8 form converts first, then does the
 * same.
 */
#include "app/kit/MenuText.h"

namespace cadrillo::MenuText {

QString asIs(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString asIs(std::string_view text) {
    return asIs(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace cadrillo::MenuText
