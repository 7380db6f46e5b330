// Draws every account screen into PNGs under the build folder ("screens/"), for people
// to look at; the test checks only that each picture was written.

#include <QLineEdit>

#include "app/account/views/AccountEmailsSection.h"
#include "app/account/views/AccountSettingsView.h"
#include "app/account/views/AgeView.h"
#include "app/account/views/CloudScreenFrame.h"
#include "app/account/views/MoveInView.h"
#include "app/account/views/SignInView.h"
#include "app/account/views/tests/ScreenFixture.h"
#include "app/base/ThemeTone.h"

namespace cadrillo::testsupport {
namespace {

// Each picture goes through one helper that draws the widget offscreen and then reads the file
// back from disk.
class ScreenPicturesTest : public GateTest {
  protected:
    void picture(QWidget* widget, const std::string& name, QSize size = {900, 640}) {
        widget->resize(size);
        widget->show();
        // The queued layout and paint work runs here, between showing and grabbing, so the picture
        // has the new size and state.
        drain();
        grabPNG(widget, name);
        // This path has to match the one grabPNG() builds. A missing file makes file_size throw,
        // which fails the test as an empty one does.
        const fs::path file = fs::path(CADRILLO_BINARY_DIR) / "screens" / (name + ".png");
        EXPECT_GT(fs::file_size(file), 0u) << name;
        widget->hide();
    }
};

TEST_F(ScreenPicturesTest, EveryScreenAndTheSheet) {
    signInDirectly();
    CloudMe me = server.me();
    me.plan = CloudMe::Plan{"free", 9'200'000'000, 10'000'000'000, std::nullopt};
    server.setMe(me);
    server.setDevices({{"d1", "Studio Desk", true, false},
                       {"d2", "Alex's laptop", false, false},
                       {"d3", "Library computer at the community college", false, true}});
    server.setEmails({"alex.backup@example.com",
                      "a.very.long.backup.address.for.signing.in@songwriters-of-the-world.example"
                      ".org"});
    // This first model is refreshed to its end and then replaced: makeGate() builds a second one
    // over the same defaults, and cloud->me() further down reads that one. The server's answers
    // must be set before the refresh asks for them.
    cloud = makeCloud();
    resultOf(cloud->refresh());

    makeGate();
    picture(gate->wordmark(), "wordmark");

    SignInView::Fields fields;
    // The chained assignment gives the five handlers the same empty function, as no button is
    // pressed here.
    fields.onGoogle = fields.onEmail = fields.onApple = fields.onUseFolder =
        fields.onCancel = [] {};
    SignInView signIn(fields);
    picture(&signIn, "sign-in");
    // One view passes through its states in turn, so the order of the setters decides what each
    // picture shows.
    signIn.setNotice(
        QStringLiteral("Can't reach Cadrillo right now. Check your connection and "
                       "try again."));
    picture(&signIn, "sign-in-notice");
    signIn.setSigningIn(true);
    picture(&signIn, "sign-in-waiting");

    AgeView age([](int, int, bool) { return QFuture<std::optional<QString>>(); });
    picture(&age, "age");
    age.setMonth(3);
    age.yearField()->setText(QStringLiteral("2015"));
    age.setEuUk(true);
    picture(&age, "age-filled");

    MoveInView moveIn([] {}, [] {}, [] {});
    moveIn.setValues({3, std::nullopt, std::nullopt, std::nullopt});
    picture(&moveIn, "move-in-question");
    moveIn.setValues({3, MoveInProgress{true, 2, 5}, std::nullopt, std::nullopt});
    picture(&moveIn, "move-in-progress");
    moveIn.setValues({3, MoveInProgress{}, 2, std::nullopt});
    picture(&moveIn, "move-in-skipped");

    AccountSettingsView sheet(*cloud->me(), cloud->accountActions(),
                              MoveInSettings{&gate->mover(), [] {}},
                              AccountEmailsSection::settingsPageURL(server.baseURL()));
    // Devices and backup addresses arrive later than the sheet itself; the picture waits for both,
    // or it would show the lists still loading.
    until([&] { return sheet.devices() && sheet.emailsSection()->backups(); });
    picture(&sheet, "account-sheet", {600, 1700});

    // The deletion date goes into a copy, so the account held by the model stays as it was.
    CloudMe deleting = *cloud->me();
    deleting.deletingOn = "2027-03-05";
    AccountSettingsView pending(deleting, cloud->accountActions(), std::nullopt, std::nullopt);
    until([&] { return pending.devices().has_value(); });
    picture(&pending, "pending-deletion", {900, 1700});

    for (const bool neutral : {false, true}) {
        // The tone is shared by the whole process, so it is set before the section is built and
        // put back after the loop.
        ThemeTone::shared().setNeutral(neutral);
        AccountEmailsSection emails(QStringLiteral("alex@example.com"),
                                    cloud->accountActions().loadEmails,
                                    AccountEmailsSection::settingsPageURL(server.baseURL()));
        // Without a parent window nothing paints behind the section, so it fills its own
        // background from the palette. The neutral 0.047 is about 12 of 255.
        emails.setAutoFillBackground(true);
        QPalette palette = emails.palette();
        palette.setColor(QPalette::Window,
                         neutral ? QColor::fromRgbF(0.047f, 0.047f, 0.047f) : QColor(5, 17, 5));
        emails.setPalette(palette);
        until([&] { return emails.backups().has_value(); });
        picture(&emails, neutral ? "emails-neutral" : "emails-tinted", {520, 340});
    }
    ThemeTone::shared().setNeutral(false);
}

}  // namespace
}  // namespace cadrillo::testsupport
