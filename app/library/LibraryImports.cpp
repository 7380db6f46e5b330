/*
 * Runs package imports as one background job and turns whatever did not come in whole into a
 * message for the user. The open panel's choice goes to importFiles, whose job passes the items in
 * turn to importOne; the ImportResult is judged by importFailureDetail, and anything short of a
 * whole success becomes an ImportFailure. The job collects the messages as text and hands them
 * back for the model to show. The library watch then refreshes, and only after that does the
 * returned future finish.
 */
#include "app/library/LibraryImports.h"

#include <utility>

#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryWatch.h"
#include "core/model/LibraryLayout.h"
#include "core/text/TextLines.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// A folder's path may end in a slash, which leaves it without a filename: "/a/Demo.cwso/" first
// becomes "/a/Demo.cwso" and then gives "Demo.cwso".
std::string lastComponent(const fs::path& url) {
    fs::path named = url.lexically_normal();
    if (!named.has_filename()) named = named.parent_path();
    return named.filename().string();
}

}  // namespace

LibraryImports::ImportFailure::ImportFailure(std::string name, std::string detail)
    : UserError("\u201C" + name + "\u201D couldn't be opened as a Cadrillo file. " + detail),
      name_(std::move(name)),
      detail_(std::move(detail)) {}

LibraryImports::LibraryImports(AppModel& model, LibraryWatch& watch, QObject* parent)
    : QObject(parent), model_(model), watch_(watch) {}

void LibraryImports::setShowingImportPicker(bool showing) {
    if (showingImportPicker_ == showing) return;
    showingImportPicker_ = showing;
    emit showingImportPickerChanged();
}

std::optional<std::string> LibraryImports::importFailureDetail(
    const LibraryImport::ImportResult& result) {
    // Skipped items make a failure even when others came in: one created and one skipped gives
    // "The rest was imported. Not imported: ...". Nothing created, inboxed or skipped is a failure
    // too.
    const bool broughtSomething = !result.created.empty() || !result.inboxed.empty();
    if (!result.skipped.empty()) {
        std::string detail = broughtSomething ? "The rest was imported. " : "";
        return detail + "Not imported: " + TextLines::join(result.skipped, false, "; ") + ".";
    }
    if (broughtSomething) return std::nullopt;
    return std::string(nothingToImportDetail);
}

void LibraryImports::importOne(const fs::path& url, Library& library, const fs::path& workFolder) {
    LibraryImport::ImportResult result;
    try {
        result = LibraryImport(library).importArchive(url, workFolder);
    } catch (const std::exception& error) {
        // Rewrapped so that the line shown names the item as well as the cause.
        throw ImportFailure(lastComponent(url), error.what());
    }
    if (auto detail = importFailureDetail(result)) throw ImportFailure(lastComponent(url), *detail);
}

QFuture<void> LibraryImports::importFiles(std::vector<fs::path> urls) {
    auto promise = startedPromise<void>();
    const auto& library = model_.library();
    if (!library || urls.empty()) {
        promise->finish();
        return promise->future();
    }
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [library = *library, urls = std::move(urls),
         workFolder = model_.services().workFolder]() mutable {
            // Caught inside the loop, so one bad item doesn't keep those after it from being
            // imported.
            std::vector<std::string> failures;
            for (const fs::path& url : urls) {
                LibraryLocation::startAccessing(url);
                try {
                    importOne(url, library, workFolder);
                } catch (const std::exception& error) {
                    failures.emplace_back(error.what());
                }
            }
            return failures;
        },
        [this, promise](Outcome<std::vector<std::string>> outcome) {
            // A failed outcome means the job itself threw; failures of single items arrive as the
            // value.
            if (outcome.failed()) {
                model_.reportError(outcome.error);
            } else if (!outcome.value->empty()) {
                model_.setErrorMessage(
                    QString::fromStdString(TextLines::join(*outcome.value, false)));
            }
            // Whatever was made shows up, also when items failed.
            watch_.refreshThen([promise] { promise->finish(); });
        });
    return promise->future();
}

void LibraryImports::importFromWeb() {
    const auto& panel = model_.services().openPanel;
    if (!panel) return;
    OpenPanel::Request request;
    request.title = importFromWebTitle;
    request.message = importFromWebMessage;
    request.fileExtensions = {std::string(LibraryLayout::projectExtension),
                              std::string(LibraryLayout::albumExtension),
                              std::string(LibraryLayout::songExtension), "zip"};
    request.canChooseFolders = true;
    request.allowsMultipleSelection = true;
    std::vector<fs::path> chosen = panel->run(request);
    if (!chosen.empty()) importFiles(std::move(chosen));
}

}  // namespace cadrillo
