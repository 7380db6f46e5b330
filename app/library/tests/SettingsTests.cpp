// The settings the models keep: the QSettings-backed store, the cloud flags and where
// the application's own folders are.

#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "app/base/SettingsDefaults.h"
#include "app/testing/AppModelFixture.h"
#include "app/testing/MainThreadEvents.h"
#include "platform/device/DeviceName.h"

using namespace cadrillo;

TEST(SettingsDefaults, KeepsBytesUnderKeysAcrossInstancesAndThreads) {
    TempDir dir;
    const QString file = QString::fromStdString((dir / "settings.ini").string());
    {
        SettingsDefaults defaults(file);
        EXPECT_EQ(defaults.data("cloud.lastAccountID"), std::nullopt);
        defaults.setData("cloud.lastAccountID", "u1");
        // The length is given because a plain literal would end at its leading zero byte and store
        // nothing. These three bytes are not valid UTF-8 either, so a store that went through text
        // would change them.
        defaults.setData("pianoRoll.zoom", std::string("\0\x01\xff", 3));
        std::thread other([&] { defaults.setData("deviceName", "Studio"); });
        other.join();
        // Removing a key that was never set must do no harm to the others.
        defaults.remove("nothing there");
    }
    // The first instance ended with the block above, so whatever is read here has outlived it.
    SettingsDefaults again(file);
    EXPECT_EQ(again.data("cloud.lastAccountID"), "u1");
    EXPECT_EQ(again.data("pianoRoll.zoom"), std::string("\0\x01\xff", 3));
    EXPECT_EQ(again.data("deviceName"), "Studio");
    again.remove("deviceName");
    EXPECT_EQ(again.data("deviceName"), std::nullopt);
}

namespace {

// Reads the file itself, past any values a store holds in memory. A file that does not exist yet
// reads as empty text, so a search in it finds nothing.
std::string fileText(const TempDir& dir) {
    std::ifstream in(dir / "settings.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The disk holds a write: the caller goes on at once and the main thread keeps answering
// its events, the new values read back meanwhile, and the file holds them all once the
// disk lets go, the changes made during the wait written together.
TEST(SettingsDefaults, AWriteHeldOnTheDiskHoldsNoCaller) {
    TempDir dir;
    const QString file = QString::fromStdString((dir / "settings.ini").string());
    // entered tells the test that the first write has reached the gate; release lets that write go
    // on.
    std::promise<void> entered;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> writes = 0;
    std::atomic<bool> onCallersThread = false;
    const std::thread::id caller = std::this_thread::get_id();
    SettingsDefaults::setWriteGate([&] {
        onCallersThread = onCallersThread || std::this_thread::get_id() == caller;
        // Only the first write sees 0 and is held. Later ones pass straight through, and must not
        // call set_value again, since a promise throws when it is fulfilled twice.
        if (writes++ == 0) {
            entered.set_value();
            // Bounded only so that a store writing on its caller's thread fails, not hangs.
            released.wait_for(std::chrono::seconds(60));
        }
    });
    {
        SettingsDefaults defaults(file);
        defaults.setData("metronome.settings", "tempo120");
        // Without this wait the two changes below could still join the first write, and the count
        // of two writes at the end would depend on timing.
        entered.get_future().wait();
        defaults.setData("metronome.settings", "tempo96");
        defaults.setData("deviceName", "Studio");
        EXPECT_FALSE(onCallersThread) << "the caller waited for the disk";
        EXPECT_EQ(defaults.data("metronome.settings"), "tempo96");
        // A second instance on the same path sees a value that is not on the disk yet, so
        // instances share their pending changes.
        EXPECT_EQ(SettingsDefaults(file).data("deviceName"), "Studio") << "one file, one view";
        bool answered = false;
        QTimer::singleShot(0, qApp, [&] { answered = true; });
        EXPECT_TRUE(testsupport::runUntil([&] { return answered; }, std::chrono::seconds(20)));
        // Searching for the common start covers tempo120 as well as tempo96: the gate is passed
        // before the file gets even the first value.
        EXPECT_EQ(fileText(dir).find("tempo"), std::string::npos)
            << "written before the disk let go";

        // Release has to come before flush, which waits for the writes and would otherwise sit
        // behind the held one until its 60 s ran out.
        release.set_value();
        defaults.flush();
        const std::string written = fileText(dir);
        EXPECT_NE(written.find("tempo96"), std::string::npos) << written;
        EXPECT_NE(written.find("Studio"), std::string::npos) << written;
        // The first write was the held one with tempo120; the second carried tempo96 and the
        // device name together.
        EXPECT_EQ(writes, 2);
        // No flush follows on purpose: the end of the block has to write this removal.
        defaults.remove("deviceName");
    }
    // The gate refers to this test's locals and is shared by all stores, so it is taken away while
    // they still exist.
    SettingsDefaults::setWriteGate({});
    EXPECT_EQ(fileText(dir).find("Studio"), std::string::npos)
        << "the last change is written at the end";
    EXPECT_EQ(SettingsDefaults(file).data("metronome.settings"), "tempo96");
}

TEST(CloudUIState, TheFolderLibraryChoiceIsWrittenOnEveryAssignment) {
    testsupport::MemoryDefaults defaults;
    defaults.setData(CloudUIState::usingFolderLibraryKey, "true");
    CloudUIState state(defaults);
    EXPECT_TRUE(state.usingFolderLibrary());
    QSignalSpy changed(&state, &CloudUIState::usingFolderLibraryChanged);

    // The key is removed behind the state's back, so assigning the value it already has shows
    // whether it writes regardless. The signal, by contrast, comes only with a real change.
    defaults.remove(CloudUIState::usingFolderLibraryKey);
    state.setUsingFolderLibrary(true);
    EXPECT_EQ(defaults.data(CloudUIState::usingFolderLibraryKey), "true");
    EXPECT_EQ(changed.count(), 0);
    state.setUsingFolderLibrary(false);
    EXPECT_EQ(defaults.data(CloudUIState::usingFolderLibraryKey), "false");
    EXPECT_EQ(changed.count(), 1);

    testsupport::MemoryDefaults fresh;
    EXPECT_FALSE(CloudUIState(fresh).usingFolderLibrary());
}

TEST(AppModelServices, AccountLibrariesLiveInTheDataFolderAndTheNameInTheSettings) {
    TempDir dir;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
    testsupport::MemoryDefaults defaults;
    const AppModel::Services services = AppModel::standardServices(defaults);
    // Put back before the first check, so a failing one can't leave the changed folder to later
    // tests.
    if (saved)
        ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(services.applicationData, dir / "share");

    auto s = services;
    // Declared before the models so that it is destroyed after them; they hold only a pointer to
    // it.
    QThreadPool pool;
    s.pool = &pool;
    s.clock = std::make_shared<ManualClock>();
    LibraryModels models(s);
    AppModel& model = models.model;
    EXPECT_EQ(models.opening.applicationSupportFolder("u_1-A"),
              dir / "share" / "Cadrillo" / "Accounts" / "u_1-A" / "Library");

    // The settings' name for this computer, else "Computer " and the installation's id.
    const std::string fallback = model.currentDeviceName();
    ASSERT_TRUE(defaults.data(DeviceName::shortIDKey));
    EXPECT_EQ(fallback, "Computer " + *defaults.data(DeviceName::shortIDKey));
    defaults.setData(AppModel::deviceNameKey, "  Studio Laptop \t");
    EXPECT_EQ(model.currentDeviceName(), "Studio Laptop");
    // A name of nothing but blanks counts as none, and the same fallback returns because the id
    // was stored the first time.
    defaults.setData(AppModel::deviceNameKey, " \t ");
    EXPECT_EQ(model.currentDeviceName(), fallback);
}
