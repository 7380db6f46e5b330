/*
 * Reads and writes the stored state by leaving the feed position and files to SyncState, in the
 * same JSON object, and adding the account only when set.
 */
#include "core/sync/SyncStoredState.h"

#include "core/sync/SyncCoding.h"

namespace cadrillo {

SyncStoredState SyncStoredState::fromJSON(const JSONValue& value) {
    const RecordReader reader(value);
    const SyncState state = SyncState::fromJSON(value);
    return {SyncCoding::optionalField<std::string>(reader, "account"), state.lastSeq, state.files};
}

JSONValue SyncStoredState::toJSON() const {
    JSONValue value = syncState().toJSON();
    if (account) value.asObject()->insert_or_assign("account", JSONValue(*account));
    return value;
}

}  // namespace cadrillo
