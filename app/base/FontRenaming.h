#pragma once

// A copy of an OpenType or TrueType font under names of our own. Debian's Courier Prime
// files all call themselves "Courier Prime Regular", so no font database can tell the
// bold one from the italic one by name; a renamed copy can be asked for exactly.

#include <QByteArray>
#include <QString>

namespace cadrillo::FontRenaming {

// The font with a new naming table that holds only the family, the subfamily "Regular",
// the full name and the PostScript name (Windows platform, English). Empty when the bytes
// are no font file.
QByteArray renamed(const QByteArray& font, const QString& family, const QString& postScriptName);

// The names in the font's naming table for the name id (Windows platform), in order.
QStringList names(const QByteArray& font, int nameID);

}  // namespace cadrillo::FontRenaming
