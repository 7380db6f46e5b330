/*
 * Drives a player over the session bus with the playerctl and dbus-send programs, and checks both
 * what they print and what the player does. The player answers from the main thread of this same
 * process, so run() goes on processing events while a tool waits for its reply, and
 * settleCommands() gives a command time to take effect before the checks. The fixture's player
 * sits on an offline engine whose clock is the fixture's `now`. The last test needs a process
 * without a bus and starts this program a second time to get one.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDBusConnection>
#include <QImage>
#include <QProcess>
#include <QUrl>

#include "app/player/MediaPlayer2.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/PlayerFixture.h"
#include "core/testing/OtherUser.h"
#include "core/testing/SessionBus.h"

namespace cadrillo {
namespace {

using namespace testsupport;

class MediaControls : public PlayerTest {
  protected:
    void SetUp() override {
        // The bus has to be up before the player is made, because the player is expected to be
        // published as soon as its constructor returns.
        SessionBus::ensure();
        PlayerTest::SetUp();
        player = std::make_unique<NowPlayingModel>(
            *models, MusicEngine::offline([this] { return now; }), true);
        ASSERT_TRUE(player->details().isPublished());
    }

    // Runs a tool while the main thread goes on answering the bus; what it printed.
    QString run(const QString& program, const QStringList& arguments, int* status = nullptr) {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted());
        // One long blocking wait would hang: the tool waits for an answer that only this thread
        // can give. Each round spends up to 5 ms on events and up to 5 ms on the process, so 2000
        // rounds bound the wait at about 20 s.
        for (int round = 0; round < 2000 && process.state() != QProcess::NotRunning; ++round) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            process.waitForFinished(5);
        }
        // A last pass for messages the tool sent just before it exited.
        QCoreApplication::processEvents();
        if (status) *status = process.exitCode();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    QString playerctl(const QStringList& arguments, int* status = nullptr) {
        return run(QStringLiteral("playerctl"),
                   QStringList{QStringLiteral("--player=cadrillo")} + arguments, status);
    }
    QString metadata(const QString& format) {
        return playerctl({QStringLiteral("metadata"), QStringLiteral("--format"), format});
    }
    double rate() {
        const QString reply = run(QStringLiteral("dbus-send"),
                                  {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                   QStringLiteral("--dest=org.mpris.MediaPlayer2.cadrillo"),
                                   QStringLiteral("/org/mpris/MediaPlayer2"),
                                   QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                   QStringLiteral("string:org.mpris.MediaPlayer2.Player"),
                                   QStringLiteral("string:Rate")});
        // The reply prints the value after the word double, so a rate of 0.8 is the text that
        // follows it. A reply without that word leaves an empty string, which converts to 0.
        return reply.section(QStringLiteral("double "), 1).trimmed().toDouble();
    }
    // Lets the commands the bus handed over run.
    void settleCommands() {
        // Handling one event can post another that waits for the next pass, so a single pass might
        // not carry a command through.
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }
};

TEST_F(MediaControls, ShowWhatPlaysAndWherePausedAtWhatSpeed) {
    const auto song = addSong("Loose", {lasting(200)}, false);
    EXPECT_EQ(run(QStringLiteral("playerctl"), {QStringLiteral("--list-all")}),
              QStringLiteral("cadrillo"));
    int status = 0;
    EXPECT_EQ(playerctl({QStringLiteral("metadata")}, &status), QString()) << "no queue";

    player->queueControls().playAll({itemOf(song)}, 0, false);
    // MPRIS gives lengths in microseconds, so 200 s reads 200000000. The album is "Unsorted"
    // because of the false given to addSong; songs added without it show "Record".
    EXPECT_EQ(metadata(QStringLiteral("{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|"
                                      "{{mpris:length}}")),
              QStringLiteral("Loose|Band|Unsorted|200000000"));

    player->pause();
    player->speed().setRate(0.8);
    player->seek(Seconds(12.5));
    EXPECT_DOUBLE_EQ(playerctl({QStringLiteral("position")}).toDouble(), 12.5);
    EXPECT_EQ(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
    EXPECT_DOUBLE_EQ(rate(), 0.8);

    // 500 s is past the end of the 200 s song and lands 0.05 s short of it, at 199.95. The "10-"
    // after it is an offset from there and gives 189.95.
    playerctl({QStringLiteral("position"), QStringLiteral("500")});
    settleCommands();
    EXPECT_NEAR(player->engine().currentTime().value(), 199.95, 1e-9);
    playerctl({QStringLiteral("position"), QStringLiteral("10-")});
    settleCommands();
    EXPECT_NEAR(player->engine().currentTime().value(), 189.95, 1e-6) << "Seek: now + offset";
}

TEST_F(MediaControls, DriveTheTransport) {
    std::vector<QueueItem> items;
    for (const char* title : {"One", "Two", "Three"})
        items.push_back(itemOf(addSong(title, {lasting(10)})));
    player->queueControls().playAll(items, 0, false);
    // playAll has already started the player, so the first play-pause pauses and the second
    // resumes.
    playerctl({QStringLiteral("play-pause")});
    settleCommands();
    EXPECT_FALSE(player->isPlaying());
    playerctl({QStringLiteral("play-pause")});
    settleCommands();
    EXPECT_TRUE(player->isPlaying());
    playerctl({QStringLiteral("next")});
    settleCommands();
    EXPECT_EQ(playingTitle(), "Two");
    EXPECT_EQ(metadata(QStringLiteral("{{xesam:title}}|{{xesam:album}}")),
              QStringLiteral("Two|Record"));
    // Two has not played past restartThreshold, so previous goes back to One instead of restarting
    // Two.
    playerctl({QStringLiteral("previous")});
    settleCommands();
    EXPECT_EQ(playingTitle(), "One");
    playerctl({QStringLiteral("pause")});
    settleCommands();
    EXPECT_FALSE(player->isPlaying());
    playerctl({QStringLiteral("play")});
    settleCommands();
    EXPECT_TRUE(player->isPlaying());
    int status = 0;
    playerctl({QStringLiteral("stop")}, &status);
    settleCommands();
    EXPECT_NE(status, 0) << "the player has no stop, and says so";
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(MediaControls, ASecondCadrilloIsPublishedUnderItsInstanceName) {
    // The fixture's player holds the plain name, so it has to go before another connection can
    // register it.
    player.reset();
    // Another Cadrillo holds the player's name on a connection of its own.
    QDBusConnection other =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    ASSERT_TRUE(other.registerService(MediaPlayer2::serviceName));
    player = std::make_unique<NowPlayingModel>(*models,
                                               MusicEngine::offline([this] { return now; }), true);
    ASSERT_TRUE(player->details().isPublished());
    // With process id 4242 this would be cadrillo.instance4242.
    const QString instance =
        QStringLiteral("cadrillo.instance") + QString::number(QCoreApplication::applicationPid());
    // The list may name further players, so one line is looked for instead of comparing the whole
    // output.
    EXPECT_TRUE(run(QStringLiteral("playerctl"), {QStringLiteral("--list-all")})
                    .split(QLatin1Char('\n'))
                    .contains(instance));
    const auto song = addSong("Second", {lasting(10)});
    player->queueControls().playAll({itemOf(song)}, 0, false);
    EXPECT_EQ(run(QStringLiteral("playerctl"),
                  {QStringLiteral("--player=") + instance, QStringLiteral("metadata"),
                   QStringLiteral("--format"), QStringLiteral("{{xesam:title}}")}),
              QStringLiteral("Second"));
    // Qt keeps a named connection until it is disconnected, beyond the end of this test. Giving up
    // the name and the connection leaves the plain name free for the next player.
    other.unregisterService(MediaPlayer2::serviceName);
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

TEST_F(MediaControls, MakeOneArtFilePerArtURL) {
    Library lib = library();
    const auto first = addSong("First", {lasting(10)});
    const auto second = addSong("Second", {lasting(10)});
    const auto other = addSong("Other", {lasting(10)}, false);
    // The fixture's images are PPM files, whatever their names.
    writePPM(album / "art.png", 4, 4, RGBColor{1, 0, 0});
    writePPM(other / "art.png", 4, 4, RGBColor{0, 0, 1});
    // First and Second share the album's red picture and Other has a blue one of its own, so three
    // items have two pictures between them.
    lib.updateMeta<AlbumMeta>(album, [](AlbumMeta& meta) { meta.artFile = "art.png"; });
    lib.updateMeta<SongMeta>(other, [](SongMeta& meta) { meta.artFile = "art.png"; });
    // The art was set after the songs were added, so the model has to load the library again
    // before anything plays.
    loadLibraryNow(*model);
    settle();

    const auto artUrl = [&] { return metadata(QStringLiteral("{{mpris:artUrl}}")); };
    player->queueControls().playAll({itemOf(first), itemOf(second), itemOf(other)}, 0, false);
    const QString red = artUrl();
    ASSERT_TRUE(red.startsWith(QStringLiteral("file://"))) << red.toStdString();
    // A well-formed file URI: the folder's spaces are escaped, as desktops read it.
    EXPECT_TRUE(red.contains(QStringLiteral("/Now%20Playing%20Art/"))) << red.toStdString();
    EXPECT_FALSE(red.contains(QLatin1Char(' '))) << red.toStdString();
    // Strict parsing matters here, as Qt's tolerant default would quietly correct a stray space.
    EXPECT_TRUE(QUrl(red, QUrl::StrictMode).isValid()) << red.toStdString();
    const QImage image(QUrl(red).toLocalFile());
    ASSERT_FALSE(image.isNull());
    // Reading a pixel shows that the URL leads to the right picture and not merely to some file.
    EXPECT_EQ(image.pixelColor(1, 1), QColor(255, 0, 0));
    player->queueControls().next();
    EXPECT_EQ(artUrl(), red) << "the album's art again";
    player->queueControls().next();
    const QString blue = artUrl();
    EXPECT_NE(blue, red);
    const auto folder = fs::path(QUrl(red).toLocalFile().toStdString()).parent_path();
    // Counting the files catches a second copy of the red picture, which equal URLs alone might
    // not reveal.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

// The art handed to the desktop is the user's alone: a PNG of 0600 in a folder of 0700 in
// the user's work folder (0700). Where another user planted that work folder, or a link to
// theirs, nothing there is served or written: no art is shown.
TEST_F(MediaControls, ArtIsKeptWhereOnlyTheUserCanReadIt) {
    ::chmod(dir.path().c_str(), 0755);
    Library lib = library();
    const auto song = addSong("First", {lasting(10)});
    writePPM(album / "art.png", 4, 4, RGBColor{1, 0, 0});
    lib.updateMeta<AlbumMeta>(album, [](AlbumMeta& meta) { meta.artFile = "art.png"; });
    loadLibraryNow(*model);
    settle();
    const auto artUrl = [&] { return metadata(QStringLiteral("{{mpris:artUrl}}")); };
    player->queueControls().playAll({itemOf(song)}, 0, false);
    const fs::path art = QUrl(artUrl()).toLocalFile().toStdString();
    ASSERT_FALSE(art.empty());
    EXPECT_EQ(art.parent_path(), dir / "work" / "Now Playing Art");
    EXPECT_EQ(modeOf(art), 0600u);
    EXPECT_EQ(modeOf(art.parent_path()), 0700u);
    // The folder above was opened to 0755, so this mode is what keeps other users out.
    EXPECT_EQ(modeOf(dir / "work"), 0700u);
    EXPECT_FALSE(nobodyCanOpen(art.parent_path()));

    // Each planting begins with both folders removed, so nothing left by one round can decide the
    // next.
    for (const auto& planting : plantings()) {
        SCOPED_TRACE(planting.name);
        fs::remove_all(dir / "work");
        fs::remove_all(dir / "elsewhere");
        planting.plant(dir / "work", dir / "elsewhere");
        // Their picture, where ours would be.
        fs::create_directories(dir / "work" / "Now Playing Art");
        // It bears the very file name the player gave its own art, so a player that went by the
        // name alone would serve it.
        writePPM(dir / "work" / "Now Playing Art" / art.filename(), 4, 4, RGBColor{0, 0, 1});
        const std::string theirs = readFile(dir / "work" / "Now Playing Art" / art.filename());
        // The same song is still current, so a URL remembered from the first request would show up
        // here.
        EXPECT_EQ(artUrl(), QString());
        // The planted file must keep its bytes and, by the count below, stay the only one in the
        // folder.
        EXPECT_EQ(readFile(dir / "work" / "Now Playing Art" / art.filename()), theirs);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "work" / "Now Playing Art"),
                                fs::directory_iterator()),
                  1);
    }
}

TEST(MediaControlsWithoutBus, ThePlayerPlaysUnpublished) {
    // The first run starts this program again with the variable set and judges it by its exit
    // code. The second run finds the variable and goes on to the check; without it, each child
    // would start another child.
    if (!qEnvironmentVariableIsSet("CADRILLO_WITHOUT_BUS")) {
        // A fresh process: this one may have met a bus already.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CADRILLO_WITHOUT_BUS"), QStringLiteral("1"));
        // Nothing exists at this path, so the child fails to connect instead of reaching the bus
        // of the session.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/bus"));
        child.setProcessEnvironment(environment);
        // On Linux this link leads to the running program, wherever it was built. The filter keeps
        // the child to this one suite.
        child.start(QStringLiteral("/proc/self/exe"),
                    {QStringLiteral("--gtest_filter=MediaControlsWithoutBus.*")});
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        return;
    }
    // A local subclass lends the PlayerTest fixture to a plain TEST without MediaControls::SetUp,
    // which would bring up a bus. It is called by hand and not run by the framework, so TestBody
    // calls SetUp and TearDown itself.
    struct Check : PlayerTest {
        void TestBody() override {
            SetUp();
            const auto song = addSong("Quiet", {lasting(10)});
            // The last argument is true as in MediaControls, so the missing bus is what leaves
            // this player unpublished.
            NowPlayingModel unpublished(*models, MusicEngine::offline([] { return playerOrigin; }),
                                        true);
            EXPECT_FALSE(unpublished.details().isPublished());
            unpublished.queueControls().playAll({itemOf(song)}, 0, false);
            EXPECT_TRUE(unpublished.isPlaying());
            // A missing bus is not an error to show the listener: playing works as usual.
            EXPECT_FALSE(unpublished.errorMessage());
            TearDown();
        }
    } check;
    check.TestBody();
}

}  // namespace
}  // namespace cadrillo
