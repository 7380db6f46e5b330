#pragma once

// A record written back after a change keeps the form it was stored in wherever the change
// did not reach: a part record that lacked "muted" lacks it still when another part of its
// song changes, and a value stored as another writer wrote it stays as it was.

#include "core/model/JSONValue.h"

namespace cadrillo {

// `written` with the stored form put back wherever it equals `read`: `stored` is the JSON
// as found on disk, `read` what the record read from it writes, `written` what the changed
// record writes. A key `stored` lacks stays out where `written` gives it the value `read`
// gave it (a default). List elements are matched by value, else a changed object by its
// "id", so a removed or moved element leaves the others as they were. Lists that reading
// shortened (an element that did not read) are written as `written` has them. The caller
// checks that the result reads as the changed record before it writes it.
JSONValue keepStoredForm(const JSONValue& stored, const JSONValue& read, const JSONValue& written);

}  // namespace cadrillo
