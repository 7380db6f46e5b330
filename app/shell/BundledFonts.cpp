#include "app/shell/BundledFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

#include "app/base/AppBundle.h"
#include "app/export/FontRenaming.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

struct Face {
    QString family;
    QString style;
};

// PostScript name to the family and style the font database knows the face by.
QHash<QString, Face>& faces() {
    static QHash<QString, Face> known;
    return known;
}

// A file that cannot be read, that Qt refuses or that has no family or PostScript name is passed
// over without a message. A later file with the same PostScript name replaces the earlier entry.
void registerFile(const fs::path& file) {
    QFile source(QString::fromStdString(file.string()));
    if (!source.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = source.readAll();
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0) return;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // In a font's name table, entry 6 is the PostScript name and entry 2 the subfamily, which
    // serves as the style.
    const QStringList postScriptNames = FontRenaming::names(bytes, 6);
    const QStringList subfamilies = FontRenaming::names(bytes, 2);
    if (families.isEmpty() || postScriptNames.isEmpty()) return;
    faces().insert(postScriptNames.first(),
                   Face{families.first(), subfamilies.isEmpty() ? QString() : subfamilies.first()});
}

QFont sized(QFont font, double size) {
    // Pixel sizes are whole and must be above zero: 12.4 becomes 12, and 0.3 rounds to 0 and is
    // raised to 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    return font;
}

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// All .ttf files are registered before the .otf files, each group sorted by path because a
// directory lists its files in no fixed order. A folder that cannot be read sets the error code,
// and nothing is registered.
void registerBundleFonts(const fs::path& folder) {
    for (const char* extension : {".ttf", ".otf"}) {
        std::vector<fs::path> files;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error))
            if (it->is_regular_file(error) && it->path().extension() == extension)
                files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files)
            registerFile(file);
    }
}

void registerBundleFonts() {
    if (const auto resources = AppBundle::resourcesFolder())
        registerBundleFonts(*resources / "fonts");
}

bool hasBundledFont(std::string_view postScriptName) {
    return faces().contains(fromView(postScriptName));
}

QFont bundledFont(std::string_view postScriptName, double size) {
    const QString name = fromView(postScriptName);
    if (const auto found = faces().constFind(name); found != faces().constEnd()) {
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

}  // namespace cadrillo
