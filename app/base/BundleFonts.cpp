/*
 * Loads each font file's bytes once, hands them to the Qt font database and reads the same bytes
 * again for the PostScript name, since the database reports only families. The two results meet in
 * one process-wide map, which bundleFace searches. Lookups therefore find nothing until
 * registration has run.
 */
#include "app/base/BundleFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>

#include <algorithm>
#include <system_error>
#include <vector>

#include "app/base/AppBundle.h"
#include "app/base/FontRenaming.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// PostScript name to the family and style the font database knows the face by.
QHash<QString, BundleFace>& faces() {
    static QHash<QString, BundleFace> known;
    return known;
}

// Returns early, leaving the map as it was, when the file can't be opened, the database refuses it
// or no PostScript name is found.
void registerFile(const fs::path& file) {
    QFile source(QString::fromStdString(file.string()));
    if (!source.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = source.readAll();
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0) return;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    const QStringList postScriptNames = FontRenaming::names(bytes, 6);
    const QStringList subfamilies = FontRenaming::names(bytes, 2);
    if (families.isEmpty() || postScriptNames.isEmpty()) return;
    // Insert replaces an equal key, so when two files share a PostScript name the one registered
    // later wins.
    faces().insert(
        postScriptNames.first(),
        BundleFace{families.first(), subfamilies.isEmpty() ? QString() : subfamilies.first()});
}

}  // namespace

void registerBundleFonts(const fs::path& folder) {
    for (const char* extension : {".ttf", ".otf"}) {
        std::vector<fs::path> files;
        // A missing folder sets the error and gives an end iterator, so the loop is skipped
        // instead of throwing.
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error))
            if (it->is_regular_file(error) && it->path().extension() == extension)
                files.push_back(it->path());
        // Directory order is unspecified; sorting makes the winner among equal names the same at
        // each run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files)
            registerFile(file);
    }
}

void registerBundleFonts() {
    if (const auto resources = AppBundle::resourcesFolder())
        registerBundleFonts(*resources / "fonts");
}

std::optional<BundleFace> bundleFace(std::string_view postScriptName) {
    const QString name =
        QString::fromUtf8(postScriptName.data(), static_cast<qsizetype>(postScriptName.size()));
    if (const auto found = faces().constFind(name); found != faces().constEnd()) return *found;
    return std::nullopt;
}

}  // namespace cadrillo
