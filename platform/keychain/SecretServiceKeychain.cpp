/*
 * Keeps one secret in the desktop keyring through libsecret's blocking calls. Each operation names
 * the item by the same schema and attribute pair, so they all address the same one, and every
 * reported GError goes to fail(), which frees it and throws a Keychain::Failure.
 */
#include "platform/keychain/SecretServiceKeychain.h"

#include <libsecret/secret.h>

#include <memory>

namespace cadrillo {

namespace {

// Static, so the returned pointer stays valid for the whole process. The entry with a null name
// ends the attribute list.
const SecretSchema* schema() {
    static const SecretSchema tokens = {
        "app.cadrillo.Cadrillo.Keychain",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &tokens;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

// What kind of refusal the keyring gave. No bus, no service on it, or a service that
// cannot be started all mean there is no keyring to keep anything.
[[noreturn]] void fail(GError* raw) {
    // Owned from here on, so the error is freed while the exception leaves the function.
    const std::unique_ptr<GError, ErrorFree> error(raw);
    if (error->domain == SECRET_ERROR)
        throw Keychain::Failure(error->code == SECRET_ERROR_IS_LOCKED
                                    ? Keychain::interactionNotAllowed
                                    : Keychain::failedOther);
    // A cancelled operation is reported like a locked keyring. Any other error outside libsecret's
    // own domain falls through to notAvailable.
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED)
        throw Keychain::Failure(Keychain::interactionNotAllowed);
    throw Keychain::Failure(Keychain::notAvailable);
}

}  // namespace

SecretServiceKeychain::SecretServiceKeychain(std::string service, std::string account)
    : service_(std::move(service)), account_(std::move(account)) {}

std::optional<std::string> SecretServiceKeychain::read() {
    GError* error = nullptr;
    gchar* secret =
        secret_password_lookup_sync(schema(), nullptr, &error, "service", service_.c_str(),
                                    "account", account_.c_str(), nullptr);
    if (error) fail(error);
    // Null without an error means that no item matches, which is no failure.
    if (!secret) return std::nullopt;
    std::string bytes(secret);
    // The secret has been copied above; this call also wipes libsecret's buffer before freeing it.
    secret_password_free(secret);
    return bytes;
}

void SecretServiceKeychain::write(std::string_view bytes) {
    // A string_view need not end in a zero byte, but the C call needs one.
    const std::string text(bytes);
    GError* error = nullptr;
    // Storing with the attributes of an existing item replaces that item.
    secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Cadrillo Cloud sign-in",
                               text.c_str(), nullptr, &error, "service", service_.c_str(),
                               "account", account_.c_str(), nullptr);
    if (error) fail(error);
}

void SecretServiceKeychain::remove() {
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", service_.c_str(), "account",
                               account_.c_str(), nullptr);
    // Having had nothing to remove is not an error, so removing twice is fine.
    if (error) fail(error);
}

}  // namespace cadrillo
