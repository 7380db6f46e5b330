/*
 * Checks a version feed and reports the outcome as one Result. check() reads the feed address from
 * the settings, holds it to isAllowedURL(), fetches it, and compares the version it names with the
 * running one through compareVersions(). The same address rule is applied again to each redirect
 * and to the release page. A missing or refused address is reported before check() returns;
 * everything else comes later, when the network reply finishes. heading() and detail() then turn
 * the Result into the words to show.
 */
#include "app/shell/UpdateChecker.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <memory>

#include "core/model/UserDefaults.h"

namespace cadrillo {

namespace {

// The largest feed body accepted, 65536 bytes.
constexpr qint64 largestFeed = 64 * 1024;

// Splits at the dots and needs a number in every place: " 1.10.0 " gives {1, 10, 0}, while "",
// "1..2", "v1.2" and "1.2-beta" give none.
std::optional<std::vector<qulonglong>> versionParts(const QString& text) {
    const QStringList pieces = text.trimmed().split(QLatin1Char('.'));
    std::vector<qulonglong> parts;
    for (const QString& piece : pieces) {
        bool ok = false;
        const qulonglong value = piece.toULongLong(&ok);
        // toULongLong would take a leading plus sign, so the first character must be a digit too.
        // A number too large for 64 bits clears ok and is refused as well.
        if (!ok || piece.isEmpty() || !piece.front().isDigit()) return std::nullopt;
        parts.push_back(value);
    }
    return parts;
}

}  // namespace

QString UpdateChecker::Result::heading() const {
    switch (kind) {
        case Kind::newer:
            return QStringLiteral("A new version of Cadrillo is available.");
        case Kind::current:
            return QStringLiteral("You're up to date.");
        case Kind::noFeed:
            return QStringLiteral("Cadrillo can't check for updates.");
        case Kind::failed:
            return QStringLiteral("Couldn't check for updates.");
    }
    return {};
}

QString UpdateChecker::Result::detail() const {
    switch (kind) {
        case Kind::newer:
            return QStringLiteral("Cadrillo %1 is available; you have %2. Open its page to get it.")
                .arg(latestVersion, currentVersion);
        case Kind::current:
            return QStringLiteral("Cadrillo %1 is the newest version.").arg(currentVersion);
        case Kind::noFeed:
            return QStringLiteral("No update feed is set for this copy of Cadrillo.");
        case Kind::failed:
            // check() fills in the reason on each path that leaves the kind at failed.
            return reason;
    }
    return {};
}

UpdateChecker::UpdateChecker(UserDefaults& defaults, QString currentVersion, QObject* parent)
    : QObject(parent), defaults_(defaults), currentVersion_(std::move(currentVersion)) {}

bool UpdateChecker::isAllowedURL(const QUrl& url) {
    // Without this, a bare "https:" with no host would pass on its scheme alone.
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https")) return true;
    if (scheme != QStringLiteral("http")) return false;
    if (url.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    // Only a literal IP address parses here. Other host names are not looked up; they leave the
    // address null and are refused for http.
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

std::optional<int> UpdateChecker::compareVersions(const QString& a, const QString& b) {
    auto left = versionParts(a);
    auto right = versionParts(b);
    if (!left || !right) return std::nullopt;
    const std::size_t length = std::max(left->size(), right->size());
    // Vector comparison counts a shorter list as smaller when it is a prefix, so "1.2" would be
    // older than "1.2.0". Padded, both are {1, 2, 0} and equal. Parts compare as numbers, so 1.10
    // is newer than 1.9.
    left->resize(length, 0);
    right->resize(length, 0);
    if (*left < *right) return -1;
    if (*left > *right) return 1;
    return 0;
}

void UpdateChecker::check(std::function<void(Result)> done) {
    // The kind starts as failed, so the failing paths below set only a reason.
    Result result;
    result.currentVersion = currentVersion_;
    const auto stored = defaults_.data(feedKey);
    const QUrl feed(QString::fromStdString(stored.value_or("")).trimmed());
    // An address of nothing but spaces is empty after trimming and counts as no feed, not as a
    // refused one.
    if (!stored || feed.isEmpty()) {
        result.kind = Result::Kind::noFeed;
        return done(result);
    }
    if (!isAllowedURL(feed)) {
        result.reason = QStringLiteral("The update feed must be an https address.");
        return done(result);
    }
    QNetworkRequest request(feed);
    request.setTransferTimeout(transferTimeoutMs);
    // Redirects are followed only to addresses the feed itself could have.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = network_.get(request);
    // Under the policy set above, a redirect waits until redirectAllowed is emitted. Aborting ends
    // the reply with an error, so the finished handler below still runs and reports a failure.
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (isAllowedURL(target))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    connect(
        reply, &QNetworkReply::finished, this, [reply, result, done = std::move(done)]() mutable {
            // The deletion waits for the event loop, so the reply can still be read in the rest of
            // this handler.
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError) {
                result.reason = QStringLiteral("The update feed can't be reached right now (%1).")
                                    .arg(reply->errorString());
                return done(result);
            }
            // Reading one byte past the limit tells a body of exactly 65536 bytes, which is
            // accepted, from a longer one, without reading all of it.
            const QByteArray body = reply->read(largestFeed + 1);
            const QJsonDocument document = QJsonDocument::fromJson(body);
            const QJsonObject object = document.object();
            const QString latest = object.value(QStringLiteral("version")).toString();
            const QUrl page(object.value(QStringLiteral("url")).toString());
            // Broken JSON needs no early exit: it gives an empty object, so an empty version text,
            // which compares as none. A running version that is no dotted number fails here too.
            const auto order = compareVersions(latest, result.currentVersion);
            if (body.size() > largestFeed || !document.isObject() || !order) {
                result.reason = QStringLiteral("The update feed couldn't be read.");
                return done(result);
            }
            result.latestVersion = latest;
            // A feed older than the running version also counts as current: running 1.3.0 against
            // a feed of 1.2.0 offers nothing. The page address is not looked at in that case.
            if (*order <= 0) {
                result.kind = Result::Kind::current;
                return done(result);
            }
            if (!isAllowedURL(page)) {
                result.reason =
                    QStringLiteral("The update feed names no safe page for the new version.");
                return done(result);
            }
            result.kind = Result::Kind::newer;
            result.releasePage = page;
            done(result);
        });
}

}  // namespace cadrillo
