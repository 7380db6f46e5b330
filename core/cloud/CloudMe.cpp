/*
 * Reads and writes the account record and derives from it the phase the gate shows. The nested
 * user and plan have their own conversions, which the outer record uses for its "user" and "plan"
 * keys. Each toJSON uses the keys its fromJSON reads, so a renamed key must change in both or
 * cached records stop reading.
 */
#include "core/cloud/CloudMe.h"

#include "core/model/RecordCoding.h"
#include "core/sync/SyncCoding.h"

namespace cadrillo {

using SyncCoding::optionalField;

CloudMe::User CloudMe::User::fromJSON(const JSONValue& value) {
    const RecordReader reader(value);
    User user;
    user.id = reader.require<std::string>("id");
    user.name = optionalField<std::string>(reader, "name");
    user.email = reader.require<std::string>("email");
    user.photo = optionalField<std::string>(reader, "photo");
    return user;
}

JSONValue CloudMe::User::toJSON() const {
    RecordWriter writer;
    writer.set("id", id);
    writer.set("name", name);
    writer.set("email", email);
    writer.set("photo", photo);
    return std::move(writer).finish();
}

CloudMe::Plan CloudMe::Plan::fromJSON(const JSONValue& value) {
    const RecordReader reader(value);
    Plan plan;
    plan.kind = reader.require<std::string>("kind");
    // Byte counts need 64 bits, as 3 GB already exceeds a signed 32-bit number.
    plan.used = optionalField<std::int64_t>(reader, "used");
    plan.limit = optionalField<std::int64_t>(reader, "limit");
    plan.pays = optionalField<bool>(reader, "pays");
    return plan;
}

JSONValue CloudMe::Plan::toJSON() const {
    RecordWriter writer;
    writer.set("kind", kind);
    writer.set("used", used);
    writer.set("limit", limit);
    writer.set("pays", pays);
    return std::move(writer).finish();
}

CloudMe CloudMe::fromJSON(const JSONValue& value) {
    const RecordReader reader(value);
    CloudMe me;
    // An account without a user cannot be used, so this failure fails the whole record, whereas a
    // missing plan leaves it empty.
    me.user = reader.require<User>("user");
    me.plan = optionalField<Plan>(reader, "plan");
    me.ageOk = reader.require<bool>("ageOk");
    me.ageBlocked = optionalField<bool>(reader, "ageBlocked");
    me.deletingOn = optionalField<std::string>(reader, "deletingOn");
    me.unread = optionalField<std::int64_t>(reader, "unread");
    return me;
}

JSONValue CloudMe::toJSON() const {
    RecordWriter writer;
    writer.set("user", user);
    writer.set("plan", plan);
    writer.set("ageOk", ageOk);
    writer.set("ageBlocked", ageBlocked);
    writer.set("deletingOn", deletingOn);
    writer.set("unread", unread);
    return std::move(writer).finish();
}

// The order of the tests sets the priority: a block wins over a pending deletion, a deletion over
// the age question, and the move-in comes last. With ageOk true, no block, no deletion and
// moveInDone false, the result is moveIn.
CloudPhase CloudMe::phase(bool moveInDone) const {
    // A missing flag counts as not blocked.
    if (ageBlocked.value_or(false)) return CloudPhase::signedOut;
    // Only the presence of the value matters here; its text is not read as a date.
    if (deletingOn) return CloudPhase::deleting;
    if (!ageOk) return CloudPhase::age;
    return moveInDone ? CloudPhase::ready : CloudPhase::moveIn;
}

}  // namespace cadrillo
