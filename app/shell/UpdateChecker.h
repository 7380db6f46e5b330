#pragma once

// "Check for Updates…": reads a small JSON version feed whose address is a setting and
// says whether a newer version exists, with the page to get it from. It downloads and
// runs nothing and never checks on its own. The feed is {"version": "1.2.0", "url":
// "https://…"}; it and the release page must be https (plain http only to this
// computer's loopback addresses).

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <string_view>

namespace cadrillo {

class UserDefaults;

class UpdateChecker : public QObject {
    Q_OBJECT

  public:
    static constexpr std::string_view feedKey = "updateFeedURL";
    static constexpr int transferTimeoutMs = 60000;

    struct Result {
        enum class Kind { newer, current, noFeed, failed };
        Kind kind = Kind::failed;
        QString currentVersion;
        QString latestVersion;  // newer and current
        QUrl releasePage;       // newer
        QString reason;         // failed

        // The dialog's heading and its explanation.
        QString heading() const;
        QString detail() const;
    };

    UpdateChecker(UserDefaults& defaults, QString currentVersion, QObject* parent = nullptr);

    // Fetches the feed and calls `done` on this thread; at once for a missing or refused
    // feed address.
    void check(std::function<void(Result)> done);

    // https, or http to a loopback address.
    static bool isAllowedURL(const QUrl& url);
    // Compares dotted version numbers part by part (missing parts count as 0): below 0
    // when a is older, 0 when equal, above 0 when newer; none when either is no version.
    static std::optional<int> compareVersions(const QString& a, const QString& b);

  private:
    UserDefaults& defaults_;
    QString currentVersion_;
    QNetworkAccessManager network_;
};

}  // namespace cadrillo
