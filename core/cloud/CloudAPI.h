#pragma once

// The one door for authorized requests: the bearer token of the AuthClient, one
// refresh-and-retry on 401, a local sign-out when the service refuses twice, and
// gateway failures as CloudError::unreachable. Copies share the client and session.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cloud/AuthClient.h"
#include "core/cloud/CloudDevice.h"
#include "core/cloud/CloudMe.h"
#include "core/cloud/SyncTransport.h"
#include "core/model/JSONValue.h"

namespace cadrillo {

class UserDefaults;

class CloudAPI : public SyncTransport {
  public:
    // The setting that names the service; without a usable one there is no cloud.
    static constexpr std::string_view baseURLKey = "cloud.baseURL";
    // The base URL when the setting holds one the service may be reached at (https,
    // or http on loopback only).
    static std::optional<std::string> baseURL(const UserDefaults& defaults);
    static bool isConfigured(const UserDefaults& defaults);

    // The texts the account actions answer with.
    static constexpr std::string_view didNotWork = "That didn't work. Please try again.";
    static constexpr std::string_view couldNotReach =
        "Couldn't reach Cadrillo. Your songs are still here; try again in a moment.";

    CloudAPI(std::shared_ptr<AuthClient> auth, std::shared_ptr<const CloudSession> session);

    const std::shared_ptr<AuthClient>& auth() const { return auth_; }

    // The body and status of the answer; a 401 is retried once with refreshed tokens.
    CloudReply send(const std::string& method, const std::string& path,
                    const std::optional<std::string>& body,
                    const std::optional<std::string>& contentType,
                    std::stop_token stop = {}) const override;

    // The account readers: CloudError::unreachable for any status but 200 or a reply
    // that does not read.
    CloudMe me(std::stop_token stop = {}) const;
    std::vector<CloudDevice> devices(std::stop_token stop = {}) const;
    std::vector<std::string> emails(std::stop_token stop = {}) const;

    // An account action: none when the service accepted it, else the text to show.
    // Never throws.
    std::optional<std::string> call(const std::string& method, const std::string& path,
                                    const JSONObject& json, std::stop_token stop = {}) const;

    // "api/me/devices/<id>/sign-out", the id escaped but for Unicode letters, marks
    // and digits.
    static std::string deviceSignOutPath(std::string_view deviceID);

  private:
    std::shared_ptr<AuthClient> auth_;
    std::shared_ptr<const CloudSession> session_;
};

}  // namespace cadrillo
