#pragma once

// The signed-in account as "api/me" returns it; also the account model's cached form.
// Read strictly: a required key missing or mistyped fails the record, an optional key
// may be missing or null, unknown keys are passed over and not written back.

#include <cstdint>
#include <optional>
#include <string>

#include "core/cloud/CloudPhase.h"
#include "core/model/JSONValue.h"

namespace cadrillo {

struct CloudMe {
    struct User {
        std::string id;  // also the name of the account's library folder
        std::optional<std::string> name;
        std::string email;
        std::optional<std::string> photo;

        static User fromJSON(const JSONValue& value);
        JSONValue toJSON() const;
        friend bool operator==(const User&, const User&) = default;
    };

    struct Plan {
        std::string kind;                   // "free", "pro", "betaPro", "owner", or what else comes
        std::optional<std::int64_t> used;   // recordings space in use, bytes
        std::optional<std::int64_t> limit;  // recordings space allowed; none: no limit
        std::optional<bool> pays;

        static Plan fromJSON(const JSONValue& value);
        JSONValue toJSON() const;
        friend bool operator==(const Plan&, const Plan&) = default;
    };

    User user;
    std::optional<Plan> plan;
    bool ageOk = false;
    std::optional<bool> ageBlocked;
    std::optional<std::string> deletingOn;  // present while a deletion is pending
    std::optional<std::int64_t> unread;

    static CloudMe fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    // The gate's phase for this account, given whether its move-in is done.
    CloudPhase phase(bool moveInDone) const;

    friend bool operator==(const CloudMe&, const CloudMe&) = default;
};

}  // namespace cadrillo
