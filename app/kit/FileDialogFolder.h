#pragma once

// Where the app's file dialogs start and how they filter: every open and save dialog asks
// here, so none starts in the working folder and every filter takes either letter case.

#include <QStandardPaths>
#include <QString>

#include <string>
#include <vector>

namespace cadrillo::FileDialogFolder {

// Where a file dialog opens: the user's folder for that kind of file when it exists, else
// the home folder. Never the working folder the app was started from, which a user
// launching from a desktop menu knows nothing of.
QString start(QStandardPaths::StandardLocation kind = QStandardPaths::DocumentsLocation);

// The suggested file name placed in the start folder, for the static save dialogs.
QString suggested(const QString& fileName,
                  QStandardPaths::StandardLocation kind = QStandardPaths::DocumentsLocation);

// A name filter matching the extensions in lower and upper case, as the user reads it:
// "Package (*.cwal *.CWAL)". Files come from case-insensitive file systems too.
QString filter(const QString& label, const std::vector<std::string>& extensions);

}  // namespace cadrillo::FileDialogFolder
