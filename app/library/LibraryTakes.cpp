#include "app/library/LibraryTakes.h"

#include <chrono>
#include <string>
#include <utility>

#include "app/library/AppModel.h"
#include "core/library/Inbox.h"
#include "core/library/SongTakes.h"
#include "core/text/TextLines.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

Date now() {
    return std::chrono::system_clock::now();
}

}  // namespace

LibraryTakes::LibraryTakes(AppModel& model) : model_(model) {}

void LibraryTakes::updateTake(UUID takeID, UUID songID, const std::function<void(Take&)>& change,
                              std::function<void()> done) {
    const auto folder = model_.url(PackageRef::song(songID));
    const auto& library = model_.library();
    if (!folder || !library) {
        if (done) done();
        return;
    }
    try {
        Library handle = *library;
        SongTakes(handle).updateTake(takeID, *folder, change);
    } catch (const std::exception& error) {
        model_.reportError(error);
    }
    model_.reloadThen(std::move(done));
}

std::vector<Take> LibraryTakes::importTakes(const std::vector<fs::path>& files, UUID songID) {
    const auto folder = model_.url(PackageRef::song(songID));
    const auto& library = model_.library();
    if (!folder || !library) return {};
    Library handle = *library;
    std::vector<Take> takes;
    std::vector<std::string> failures;
    for (const fs::path& file : files) {
        LibraryLocation::startAccessing(file);
        try {
            takes.push_back(SongTakes(handle).importAudio(file, *folder, now()));
        } catch (const std::exception& error) {
            failures.emplace_back(error.what());
        }
    }
    model_.reloadThen({});
    if (!failures.empty())
        model_.setErrorMessage(QString::fromStdString(TextLines::join(failures, false)));
    return takes;
}

std::vector<Take> LibraryTakes::saveStems(Take source, UUID songID,
                                          const std::vector<SongStems::StemFile>& stems,
                                          std::function<void()> done) {
    const auto folder = model_.url(PackageRef::song(songID));
    const auto& library = model_.library();
    if (!folder || !library) {
        if (done) done();
        return {};
    }
    std::vector<Take> takes;
    try {
        Library handle = *library;
        takes = SongStems(handle).saveStems(source, *folder, stems, now());
    } catch (const std::exception& error) {
        model_.reportError(error);
    }
    model_.reloadThen(std::move(done));
    return takes;
}

void LibraryTakes::deleteTake(Take take, UUID songID) {
    const auto folder = model_.url(PackageRef::song(songID));
    const auto& library = model_.library();
    if (!folder || !library) return;
    try {
        Library handle = *library;
        SongTakes(handle).deleteTake(take, *folder, now());
    } catch (const std::exception& error) {
        model_.reportError(error);
    }
    model_.reloadThen({});
}

void LibraryTakes::fileInboxItem(InboxItem item, UUID songID) {
    const auto folder = model_.url(PackageRef::song(songID));
    const auto& library = model_.library();
    if (!folder || !library) return;
    try {
        Library handle = *library;
        Inbox(handle).fileInboxItem(item, *folder, now());
    } catch (const std::exception& error) {
        model_.reportError(error);
    }
    model_.reloadThen({});
}

void LibraryTakes::deleteInboxItem(InboxItem item) {
    const auto& library = model_.library();
    if (!library) return;
    try {
        Library handle = *library;
        Inbox(handle).deleteInboxItem(item, now());
    } catch (const std::exception& error) {
        model_.reportError(error);
    }
    model_.reloadThen({});
}

}  // namespace cadrillo
