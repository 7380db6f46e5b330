/*
 * Drives the account screens with key and mouse events against a signed-in model and a test
 * server, then checks both what the widgets hold and which requests arrived. The usual order is to
 * set the server's data or failure, build the screen, act, wait with until() for the answer, and
 * only then assert. States that last just while a request runs are checked right after the click,
 * before until(). The plain TEST cases cover texts, dates, colours and limits that need no
 * account.
 */
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <cstdlib>
#include <ctime>

#include "app/account/views/AccountDeleteSection.h"
#include "app/account/views/AccountEmailsSection.h"
#include "app/account/views/AccountSettingsView.h"
#include "app/account/views/AgeView.h"
#include "app/account/views/CloudButton.h"
#include "app/account/views/CloudNotice.h"
#include "app/account/views/ElidedLabel.h"
#include "app/account/views/SpaceMeter.h"
#include "app/account/views/Tag.h"
#include "app/account/views/tests/ScreenFixture.h"
#include "app/kit/Color.h"
#include "app/kit/PageButton.h"

namespace cadrillo::testsupport {
namespace {

// The refresh in the constructor must finish before a test starts, because sheet() dereferences
// cloud->me() without a check.
class AccountScreensTest : public GateTest {
  protected:
    AccountScreensTest() {
        signInDirectly();
        cloud = makeCloud();
        resultOf(cloud->refresh());
    }

    // The requests of that method and path the service has had.
    std::vector<RecordedRequest> requests(const std::string& method, const std::string& path) {
        // Method and path must both match exactly. The entries are copies, in the order in which
        // the server lists them.
        std::vector<RecordedRequest> found;
        for (auto& r : server.requests())
            if (r.method == method && r.path == path) found.push_back(r);
        return found;
    }
    std::unique_ptr<AccountSettingsView> sheet() {
        auto view = std::make_unique<AccountSettingsView>(
            *cloud->me(), cloud->accountActions(), std::nullopt,
            AccountEmailsSection::settingsPageURL(server.baseURL()));
        view->resize(600, 900);
        return view;
    }
};

TEST_F(AccountScreensTest, TheAgeGateKeepsUpToFourNumbersAndSendsOnlyAYear) {
    AgeView age(
        [this](int month, int year, bool euUk) { return cloud->confirmAge(month, year, euUk); });
    QLineEdit* year = age.yearField();
    // The letter is dropped as it is typed, so "19a8" leaves three digits.
    QTest::keyClicks(year, "19a8");
    EXPECT_EQ(age.year(), "198");
    EXPECT_FALSE(age.continueButton()->isEnabled());  // no month yet, three characters
    year->clear();
    // Inserting text in one go, as a paste does, is held to four characters too: "20015" loses its
    // last digit.
    year->insert(QStringLiteral("20015"));
    EXPECT_EQ(age.year(), "2001");
    EXPECT_FALSE(age.continueButton()->isEnabled());  // still no month

    ASSERT_EQ(AgeView::monthNames().size(), 12);
    QMenu* menu = age.monthMenu()->menu();
    // Menu entries count from 0 and months from 1, so index 2 is March and month() gives 3.
    menu->actions().at(2)->trigger();
    EXPECT_EQ(age.month(), 3);
    EXPECT_TRUE(age.continueButton()->isEnabled());

    // Digits of another script fill the field but read as no year: nothing is sent.
    year->setText(QStringLiteral("٢٠٠١"));
    EXPECT_EQ(age.year(), QStringLiteral("٢٠٠١"));
    EXPECT_TRUE(age.continueButton()->isEnabled());
    // The button is enabled because the month and four characters are there; the year is judged
    // only on the click, and then no request starts.
    QTest::mouseClick(age.continueButton(), Qt::LeftButton);
    EXPECT_FALSE(age.isBusy());
    EXPECT_TRUE(requests("POST", "/api/me/age").empty());

    // The year goes as typed; the service judges it.
    year->setText(QStringLiteral("0000"));
    // Ticks the row, which the body below shows as euUk true.
    QTest::mouseClick(age.euUkRow(), Qt::LeftButton);
    QTest::mouseClick(age.continueButton(), Qt::LeftButton);
    EXPECT_TRUE(age.isBusy());
    EXPECT_FALSE(age.continueButton()->isEnabled());
    until([&] { return !age.isBusy(); });
    auto sent = requests("POST", "/api/me/age");
    // One request in all, so the earlier click with unreadable digits did not send anything late
    // either.
    ASSERT_EQ(sent.size(), 1u);
    // The year is sent as a number, so "0000" arrives as 0, and the body holds no field beyond
    // these three.
    EXPECT_EQ(JSONValue::parse(sent[0].body),
              JSONValue(JSONObject{{"month", 3}, {"year", 0}, {"euUk", true}}));
    EXPECT_FALSE(age.error());

    // A refusal shows the service's sentence as it is; the answers stay for another try.
    year->setText(QStringLiteral("2015"));
    QTest::mouseClick(age.continueButton(), Qt::LeftButton);
    until([&] { return !age.isBusy(); });
    EXPECT_EQ(age.error(), QStringLiteral("You need to be 13 or older to use Cadrillo Cloud."));
    EXPECT_EQ(age.notice()->text(), *age.error());
    // The view is never shown in this test, so isVisible() would be false; isVisibleTo asks
    // whether the notice would appear along with its parent.
    EXPECT_TRUE(age.notice()->isVisibleTo(&age));
    EXPECT_EQ(age.month(), 3);
    EXPECT_TRUE(age.euUk());
}

TEST_F(AccountScreensTest, TheNameIsSentTrimmedAndOnlyWhenItChanged) {
    auto view = sheet();
    // Either outcome of the device list ends the wait, since this test is about the name alone.
    until([&] { return view->devices() || view->devicesFailed(); });
    QLineEdit* name = view->nameField();
    EXPECT_EQ(name->text(), "Alex");

    // Trimmed, this equals the current name, so the field is tidied to "Alex" and no request goes
    // out.
    name->setText(QStringLiteral(" Alex "));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(name->text(), "Alex");
    // A request that should not happen cannot be waited for, so pending work is drained before the
    // list is checked.
    drain();
    EXPECT_TRUE(requests("PATCH", "/api/me/profile").empty());

    name->setText(QStringLiteral(" Name "));
    QTest::keyClick(name, Qt::Key_Return);
    // Waits for the model to hold the new name, not just for the request, so the server's answer
    // has been taken in as well.
    until([&] { return cloud->me()->user.name == "Name"; });
    const auto sent = requests("PATCH", "/api/me/profile");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(JSONValue::parse(sent[0].body), JSONValue(JSONObject{{"name", "Name"}}));
    EXPECT_EQ(name->text(), " Name ");  // the field keeps what was typed

    // A refusal shows under the profile and changes nothing.
    server.replyWith("/api/me/profile", 400, R"({"error":"That name is taken, sorry."})");
    name->setText(QStringLiteral("Other"));
    // The refused text stays in the field, so the user can correct it and need not type it again.
    QTest::keyClick(name, Qt::Key_Return);
    until([&] { return view->nameError().has_value(); });
    EXPECT_EQ(view->nameError(), QStringLiteral("That name is taken, sorry."));
    EXPECT_EQ(name->text(), "Other");
}

TEST_F(AccountScreensTest, DevicesShowTheirTagsAndSignOutOneAtATime) {
    // The two flags are "this device" and "shared computer", in that order, as the tags expected
    // below show.
    server.setDevices({{"d1", "Studio Desk", true, true},
                       {"d2", "Laptop", false, false},
                       {"d3", "Library PC", false, true}});
    auto view = sheet();
    // Checked straight after construction, before until() gives the answer a chance to arrive.
    EXPECT_EQ(view->devicesText()->text(), "Loading…");
    until([&] { return view->devices().has_value(); });
    EXPECT_FALSE(view->devicesText()->isVisibleTo(view.get()));

    // Collects a row's tags in child order, so the comparisons below also fix the order in which
    // they stand.
    auto tags = [&](const char* id) {
        QStringList texts;
        for (auto* tag : view->deviceRow(id)->findChildren<Tag*>())
            texts << tag->text();
        return texts;
    };
    EXPECT_EQ(tags("d1"), (QStringList{"This device", "Shared computer"}));
    EXPECT_EQ(tags("d2"), QStringList());
    EXPECT_EQ(tags("d3"), QStringList{"Shared computer"});
    EXPECT_FALSE(view->signOutButton("d1"));  // the current computer has none
    ASSERT_TRUE(view->signOutButton("d2"));

    // Holds back the answer so that the busy state can be looked at. It has to be set before the
    // click that sends the request.
    server.stall("/api/me/devices/d2/sign-out");
    QTest::mouseClick(view->signOutButton("d2"), Qt::LeftButton);
    EXPECT_EQ(view->busyDevice(), "d2");
    EXPECT_FALSE(view->signOutButton("d2")->isEnabled());
    // Only the row being signed out is locked; the other one stays usable.
    EXPECT_TRUE(view->signOutButton("d3")->isEnabled());
    // Releasing before the request has arrived might leave nothing to release, so the test waits
    // for it first.
    server.waitUntilReceived("POST", "/api/me/devices/d2/sign-out");
    server.releaseStalled();
    // Both conditions are needed: the busy mark must be gone and the list must have shrunk from
    // three devices to two.
    until([&] { return !view->busyDevice() && view->devices()->size() == 2; });
    EXPECT_FALSE(view->deviceRow("d2"));
    EXPECT_FALSE(view->deviceError());

    // A refusal shows at the top of the section and the list stays.
    server.failWith("/api/me/devices/d3/sign-out", 500);
    QTest::mouseClick(view->signOutButton("d3"), Qt::LeftButton);
    until([&] { return !view->busyDevice(); });
    EXPECT_EQ(view->deviceError(), QString::fromStdString(std::string(CloudAPI::didNotWork)));
    EXPECT_TRUE(view->deviceRow("d3"));
}

TEST_F(AccountScreensTest, ADeviceListThatCannotBeFetchedSaysSo) {
    // Set before the sheet is made, because the sheet fetches its devices without being asked.
    server.failWith("/api/me/devices", 503);
    auto view = sheet();
    until([&] { return view->devicesFailed(); });
    EXPECT_EQ(view->devicesText()->text(),
              QString::fromStdString(std::string(CloudAPI::couldNotReach)));
}

TEST_F(AccountScreensTest, TextsFromTheServiceShowAsTheyAre) {
    CloudMe me = server.me();
    me.user.name = "<b>x</b>";
    me.user.email = "<i>a</i>@example.com";
    me.plan = CloudMe::Plan{"<u>gold</u>", 5, 10, std::nullopt};
    server.setMe(me);
    server.setDevices({{"d1", "<b>desk</b>", false, false}});
    server.setEmails({"<b>b</b>@example.com"});
    // The sheet is built from cloud->me(), so the model has to fetch the changed account first.
    resultOf(cloud->refresh());
    auto view = sheet();
    // Both lists load on their own, and their labels are among those checked below, so the test
    // waits for the two of them.
    until([&] { return view->devices() && view->emailsSection()->backups(); });

    EXPECT_EQ(view->nameField()->text(), "<b>x</b>");
    // The letter is the first character of the name as typed, here the opening bracket of the
    // markup.
    EXPECT_EQ(view->avatar()->text(), "<");
    QStringList shown;
    for (auto* label : view->findChildren<QLabel*>()) {
        // A QLabel guesses its format by default and would render such tags. Requiring plain text
        // on each label found catches one that happens to hold no markup in this test.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        shown << label->text();
    }
    // An elided label may display a shortened text, so the full one is compared.
    for (auto* label : view->findChildren<ElidedLabel*>())
        shown << label->fullText();
    EXPECT_TRUE(shown.contains("<i>a</i>@example.com"));
    EXPECT_TRUE(shown.contains("<u>gold</u>"));
    EXPECT_TRUE(shown.contains("<b>desk</b>"));
    EXPECT_TRUE(shown.contains("<b>b</b>@example.com"));
}

TEST(SpaceMeter, TheBarTurnsRedAtNinetyPercentAndAmountsAreDecimal) {
    // Widgets cannot be constructed without an application object, and this test has no fixture to
    // supply one.
    WithApplication application;
    EXPECT_EQ(SpaceMeter(900, 1000).fillColor(), Color::warning());
    EXPECT_EQ(SpaceMeter(890, 1000).fillColor(), Color::defaultAccent());
    EXPECT_EQ(SpaceMeter::fraction(5, 0), 0);
    EXPECT_EQ(SpaceMeter::fraction(5, std::nullopt), 0);
    // The fraction is not capped: 3000 of 1000 gives 3. Painting does the capping.
    EXPECT_EQ(SpaceMeter::fraction(3000, 1000), 3);
    EXPECT_FALSE(SpaceMeter(0, std::nullopt).bar());

    using Plan = CloudMe::Plan;
    // Full means used has reached the limit: 10 of 10 is full and 9 of 10 is not. A limit of 0 is
    // full even with no used amount given, while no limit or no plan is never full.
    EXPECT_TRUE(AccountSettingsView::spaceFull(Plan{"free", std::nullopt, 0, std::nullopt}));
    EXPECT_TRUE(AccountSettingsView::spaceFull(Plan{"free", 10, 10, std::nullopt}));
    EXPECT_FALSE(AccountSettingsView::spaceFull(Plan{"free", 9, 10, std::nullopt}));
    EXPECT_FALSE(AccountSettingsView::spaceFull(Plan{"pro", 9, std::nullopt, std::nullopt}));
    EXPECT_FALSE(AccountSettingsView::spaceFull(std::nullopt));

    const QString eleven = SpaceMeter::amount(11'000'000'000);
    // The decimal sign depends on the machine's locale, so the expected start is formatted with
    // QLocale too instead of being written as "11.0".
    EXPECT_TRUE(eleven.startsWith(QLocale().toString(11.0, 'f', 1))) << eleven.toStdString();
    EXPECT_TRUE(eleven.endsWith("GB")) << eleven.toStdString();
    EXPECT_EQ(SpaceMeter::text(0, std::nullopt), SpaceMeter::amount(0) + " used · no limit");
}

TEST(AccountSettingsView, PlanNamesAndTheAvatarLetter) {
    using Plan = CloudMe::Plan;
    EXPECT_EQ(AccountSettingsView::planName(std::nullopt), "Free");
    // Known kinds get a display name; one that has none, such as "team", comes back unchanged.
    const std::pair<const char*, const char*> plans[] = {
        {"free", "Free"},   {"pro", "Pro"}, {"betaPro", "Beta Pro"},
        {"owner", "Owner"}, {"Pro", "Pro"}, {"team", "team"}};
    for (const auto& [kind, name] : plans)
        EXPECT_EQ(AccountSettingsView::planName(Plan{kind, {}, {}, {}}), name) << kind;

    CloudMe me;
    me.user.email = "zoe@example.com";
    // With no name set, the letter comes from the email address, in upper case.
    EXPECT_EQ(AccountSettingsView::initial(me), "Z");
    me.user.name = "  élodie";
    // Leading spaces are skipped and the accent survives the change to upper case.
    EXPECT_EQ(AccountSettingsView::initial(me), "É");
    me.user.name = "";
    // An empty name is still a name: it gives no letter and does not fall back to the address.
    EXPECT_EQ(AccountSettingsView::initial(me), "");
}

TEST_F(AccountScreensTest, DeletionIsAskedForConfirmedAndTakenBack) {
    AccountDeleteSection section(std::nullopt, cloud->accountActions());
    QTest::mouseClick(section.button("Delete account"), Qt::LeftButton);
    ASSERT_TRUE(section.isConfirming());

    server.failWith("/api/me/delete", 500);
    QTest::mouseClick(section.button("Delete my account"), Qt::LeftButton);
    // Checked before any events run, so the request is still under way and a second click could
    // not send another.
    EXPECT_FALSE(section.button("Delete my account")->isEnabled());
    until([&] { return !section.isBusy(); });
    EXPECT_EQ(section.error(), QString::fromStdString(std::string(CloudAPI::didNotWork)));
    // A failed request leaves the question open, so the user can try again or cancel; cancelling
    // also clears the error.
    EXPECT_TRUE(section.isConfirming());
    QTest::mouseClick(section.button("Cancel"), Qt::LeftButton);
    EXPECT_FALSE(section.isConfirming());
    EXPECT_FALSE(section.error());

    QTest::mouseClick(section.button("Delete account"), Qt::LeftButton);
    // The failure set above was used up by the first try, so this one succeeds.
    QTest::mouseClick(section.button("Delete my account"), Qt::LeftButton);
    until([&] { return !section.isBusy(); });
    EXPECT_FALSE(section.error());
    EXPECT_FALSE(section.isConfirming());
    // No refresh is called here: the deletion itself has brought the day and the new phase into
    // the model.
    EXPECT_EQ(cloud->me()->deletingOn, "2031-01-31");
    EXPECT_EQ(cloud->phase(), CloudPhase::deleting);
}

TEST(AccountDeleteSection, TheDayIsACalendarDateInEveryTimeZone) {
    const char* before = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = before ? before : "";
    // A zone behind UTC exposes a date read as a moment: midnight UTC on March 5 is 16:00 on March
    // 4 in Los Angeles, which would show the wrong day.
    setenv("TZ", "America/Los_Angeles", 1);
    tzset();
    EXPECT_EQ(AccountDeleteSection::deletionMessage("2027-03-05"),
              "Your account will be deleted on March 5, 2027. You can change your mind until "
              "then.");
    // Text that is no date is put into the sentence as it came. The same holds for "2027-3-5"
    // below, whose month and day lack the leading zeros.
    EXPECT_EQ(AccountDeleteSection::deletionMessage("soon"),
              "Your account will be deleted on soon. You can change your mind until then.");
    EXPECT_EQ(AccountDeleteSection::deletionMessage("2027-3-5"),
              "Your account will be deleted on 2027-3-5. You can change your mind until then.");
    // An unset TZ differs from an empty one, so it is removed again and not set to "". The final
    // tzset makes the C library read the restored value.
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(AccountScreensTest, EmailsListTheMainAddressFirstAndOpenTheWebPage) {
    server.setEmails({"alex.backup@example.com", "a@example.org"});
    std::vector<QUrl> opened;
    // The last argument receives the page to open, so the click is recorded and no browser starts.
    // `opened` is declared first because the section keeps a callback that refers to it.
    AccountEmailsSection section("alex@example.com", cloud->accountActions().loadEmails,
                                 AccountEmailsSection::settingsPageURL(server.baseURL()),
                                 [&](const QUrl& url) { opened.push_back(url); });
    // The main address comes from the constructor and shows at once; the backups follow when their
    // request is answered.
    EXPECT_EQ(section.shownAddresses(), QStringList{"alex@example.com"});
    until([&] { return section.backups().has_value(); });
    EXPECT_EQ(section.shownAddresses(),
              (QStringList{"alex@example.com", "alex.backup@example.com", "a@example.org"}));
    // Three addresses but one tag, so the backups carry none.
    EXPECT_EQ(section.findChildren<Tag*>().size(), 1u);
    EXPECT_FALSE(section.failureLabel()->isVisibleTo(&section));

    QTest::mouseClick(section.manageButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].path(), "/app/");
    EXPECT_EQ(opened[0].fragment(), "account=settings");
    // The label names just the host of the page, leaving out its path and fragment.
    EXPECT_EQ(section.manageButton()->text(), "Manage on 127.0.0.1");

    // The first section has loaded by now, so the failure meets the request of the second.
    server.failWith("/api/me/emails", 503);
    AccountEmailsSection failing("alex@example.com", cloud->accountActions().loadEmails,
                                 std::nullopt);
    until([&] { return failing.failed(); });
    EXPECT_EQ(failing.shownAddresses(), QStringList{"alex@example.com"});
    EXPECT_TRUE(failing.failureLabel()->isVisibleTo(&failing));
    // Without a page to open there is no button at all, so manageButton() is null here.
    EXPECT_FALSE(failing.manageButton());
}

}  // namespace
}  // namespace cadrillo::testsupport
