/*
 * Converts a device record to and from JSON under the same four keys; reading requires each of
 * them, so a record without "shared" fails instead of taking the struct's default of false.
 */
#include "core/cloud/CloudDevice.h"

#include "core/model/RecordCoding.h"

namespace cadrillo {

CloudDevice CloudDevice::fromJSON(const JSONValue& value) {
    const RecordReader reader(value);
    return {reader.require<std::string>("id"), reader.require<std::string>("name"),
            reader.require<bool>("current"), reader.require<bool>("shared")};
}

JSONValue CloudDevice::toJSON() const {
    RecordWriter writer;
    writer.set("id", id);
    writer.set("name", name);
    writer.set("current", current);
    writer.set("shared", shared);
    return std::move(writer).finish();
}

}  // namespace cadrillo
