#pragma once

// What the library controller works with. The application fills in the image loader,
// the lyric sheet renderer and the open panel; AppModel::standardServices gives the rest.

#include <QThreadPool>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/base/AppClock.h"
#include "app/base/ArtImage.h"
#include "app/base/OpenPanel.h"
#include "app/library/LyricSheetRendering.h"
#include "platform/location/LibraryLocation.h"

namespace cadrillo {

class SoundLoader;
class UserDefaults;

struct AppServices {
    UserDefaults* defaults = nullptr;  // required
    std::shared_ptr<AppClock> clock;   // a QtAppClock when none
    std::shared_ptr<const ArtImageLoader> images;
    std::shared_ptr<const LyricSheetRendering> lyricSheets;
    std::shared_ptr<OpenPanel> openPanel;
    // The folder that holds the application's data ($XDG_DATA_HOME); account
    // libraries live below it. None: there are no account libraries.
    std::optional<std::filesystem::path> applicationData;
    // This user's own folder for work kept outside the library (WorkFolder): bounces before
    // they are filed, the copy of a MIDI file or a package being imported, lyric sheets,
    // take exports, stem splits, cropped cover art, the lyrics' language model of the word
    // listener, the player's pictures for the desktop, and the Recording folder where there
    // is no data folder. Made 0700 and
    // checked (PrivateFolder) where it is used, swept at start. "Cadrillwork/Work" in the
    // user's cache folder when none is given.
    std::filesystem::path workFolder;
    // Where takes lie while they are recorded and what a crash left is recovered from:
    // "Cadrillwork/Recording" in the data folder, else "Recording" in the work folder, so
    // the recordings still have a place of the user's own.
    std::filesystem::path recordingFolder() const {
        return applicationData ? *applicationData / "Cadrillwork" / "Recording"
                               : workFolder / "Recording";
    }
    // The environment the remembered library folder is resolved in.
    LibraryLocation::Environment environment;
    // Runs the model's background work; a pool of the model's own when none.
    QThreadPool* pool = nullptr;
    // Run on the loading thread once a background reload has read the library, before
    // its result goes back; tests hold a reload there. None in the application.
    std::function<void()> reloadGate;
    // Run on the loading thread of an open once its quick first pass is handed over,
    // before the whole load begins; tests hold an open there. None in the application.
    std::function<void()> openGate;
    // What the parts and a song's multitrack sessions load their sounds with; the process's
    // shared loader when none. Tests hold the sounds with one of their own.
    SoundLoader* soundLoader = nullptr;
};

}  // namespace cadrillo
