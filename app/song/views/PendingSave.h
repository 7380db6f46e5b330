#pragma once

// The pending-save protocol of a card that edits a text file of a package: one waiting
// save at a time, registered with the library controller while the card lives, written
// when the controller flushes, before every reload and when the card goes away. A save
// that fails is kept and tried again at the next flush, unless a newer save replaces it
// first, so no edit is lost to one failed write.

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/kit/Debouncer.h"
#include "app/library/PackageRef.h"
#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;
class LibraryCloudFiles;
class LibraryTexts;

class PendingSave {
  public:
    static constexpr std::chrono::milliseconds typingPause{600};

    // A save writes what the card holds at the moment it runs; false when it failed and
    // should be tried again.
    using Save = std::function<bool()>;

    // `reload` reads the file again; it runs (after a flush) when the controller's
    // refresh token changes and when the file starts or stops arriving from sync.
    PendingSave(AppModel& model, LibraryTexts& texts, LibraryCloudFiles& cloudFiles,
                PackageRef owner, std::string file, std::function<void()> reload);
    // Flushes and leaves the controller's registry. Declare it as the card's last member,
    // so the save still finds the card whole.
    ~PendingSave();

    PendingSave(const PendingSave&) = delete;
    PendingSave& operator=(const PendingSave&) = delete;

    // Replaces the waiting save; it runs after the typing pause, or now.
    void schedule(Save save, bool immediately);
    // Drops the waiting save and a failed one.
    void cancel();
    // Runs the waiting save now, else a failed one again.
    void flush();
    // Flushes, then reloads.
    void flushAndReload();

    bool isPending() const { return debouncer_.isPending() || failed_.has_value(); }
    const UUID& saveID() const { return saveID_; }

  private:
    void arrivingMayHaveChanged();

    LibraryTexts& texts_;
    LibraryCloudFiles& cloudFiles_;
    PackageRef owner_;
    std::string file_;
    std::function<void()> reload_;
    Debouncer debouncer_;
    std::optional<Save> failed_;
    UUID saveID_ = UUID::random();
    bool arriving_ = false;
    // The connections' context: they go with this object.
    QObject context_;
};

}  // namespace cadrillo
