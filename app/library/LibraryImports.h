#pragma once

// Bringing packages downloaded from the web, or dropped, into the open library.

#include <QFuture>
#include <QObject>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/library/Library.h"
#include "core/library/LibraryImport.h"
#include "core/model/UserError.h"

namespace cadrillo {

class AppModel;
class LibraryWatch;

class LibraryImports : public QObject {
    Q_OBJECT

  public:
    // A package import that did not bring in everything.
    class ImportFailure : public UserError {
      public:
        ImportFailure(std::string name, std::string detail);
        // The item's last path component.
        const std::string& name() const { return name_; }
        const std::string& detail() const { return detail_; }

      private:
        std::string name_;
        std::string detail_;
    };

    static constexpr std::string_view nothingToImportDetail =
        "It has no project, album or song in it.";
    static constexpr std::string_view importFromWebTitle = "Import from the Web";
    static constexpr std::string_view importFromWebMessage =
        "Choose the .cwpr, .cwal, .cwso or .zip files you downloaded from Cadrillo on the web.";

    LibraryImports(AppModel& model, LibraryWatch& watch, QObject* parent = nullptr);

    // Imports the items in the background, one after the other, shows one line for
    // each that was not imported whole and refreshes. Nothing without a library.
    QFuture<void> importFiles(std::vector<std::filesystem::path> urls);
    // Imports one item, unpacked in the user's work folder; throws ImportFailure when it
    // was not imported whole.
    static void importOne(const std::filesystem::path& url, Library& library,
                          const std::filesystem::path& workFolder);
    // Why an import result is not a whole success; none when it is.
    static std::optional<std::string> importFailureDetail(
        const LibraryImport::ImportResult& result);
    // Asks for downloaded packages in the open panel and imports them.
    void importFromWeb();
    bool showingImportPicker() const { return showingImportPicker_; }
    void setShowingImportPicker(bool showing);

  signals:
    void showingImportPickerChanged();

  private:
    AppModel& model_;
    LibraryWatch& watch_;
    bool showingImportPicker_ = false;
};

}  // namespace cadrillo
