/*
 * Converts a custom section to and from its JSON record.
 */
#include "core/model/CustomSection.h"

#include "core/model/RecordCoding.h"

namespace cadrillo {

CustomSection CustomSection::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    // The values fill the fields by position and are all strings, so a swapped pair would still
    // compile.
    return CustomSection{r.require<std::string>("id"), r.require<std::string>("title"),
                         r.require<std::string>("file")};
}

JSONValue CustomSection::toJSON() const {
    RecordWriter w;
    w.set("id", id);
    w.set("title", title);
    w.set("file", file);
    return std::move(w).finish();
}

}  // namespace cadrillo
