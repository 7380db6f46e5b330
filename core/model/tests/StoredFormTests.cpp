/*
 * Runs one table of JSON cases through keepStoredForm, which takes a value as stored, the same
 * value as reading gives it, and the value about to be written. A difference between the last two
 * counts as the change and appears in the result. Where they agree, the stored text's version
 * comes back: keys that reading dropped return, and defaults that reading filled in stay out. The
 * rows go from flat objects to lists matched by id and then to a list nested in a record.
 */
#include <gtest/gtest.h>

#include "core/model/JSONValue.h"
#include "core/model/StoredForm.h"

using namespace cadrillo;

namespace {

// Two parts as a hand-written record holds them (no "muted"), as reading writes them back
// (with the default), and a changed list of them.
constexpr const char* storedParts =
    R"([{"id":"a","bars":2},{"id":"b","bars":4},{"id":"c","bars":8}])";
// Stands for the read side of the list cases. The written lists repeat its "muted":false on
// untouched parts, so those parts compare equal and fall back to their stored form without the
// key.
constexpr const char* readParts =
    R"([{"id":"a","bars":2,"muted":false},{"id":"b","bars":4,"muted":false},)"
    R"({"id":"c","bars":8,"muted":false}])";

}  // namespace

// In the nested case only the title (S to T) and the second part's "muted" (false to true) differ
// between read and written, so just these two reach the result. "status" is the same on both sides
// and absent from the stored text, so it stays absent.
TEST(StoredForm, WhatTheChangeDidNotReachKeepsItsStoredForm) {
    const struct {
        const char* name;
        const char* stored;
        // The baseline for spotting a change. With "a" stored as "1" and read as 4, a written 4
        // gives "1" back, while a written 5 replaces it.
        const char* read;
        // Decides the order and the number of list elements in the result: written as c, a, b, the
        // parts come back in that order, each in its own stored form.
        const char* written;
        const char* kept;
    } cases[] = {
        {"nothing changed", R"({"a":1,"extra":"x"})", R"({"a":1,"m":false})",
         R"({"a":1,"m":false})", R"({"a":1,"extra":"x"})"},
        {"one key changed, a default left out", R"({"a":1})", R"({"a":1,"m":false})",
         R"({"a":2,"m":false})", R"({"a":2})"},
        {"a default set to another value", R"({"a":1})", R"({"a":1,"m":false})",
         R"({"a":1,"m":true})", R"({"a":1,"m":true})"},
        {"a key the change removed", R"({"a":1,"b":2})", R"({"a":1,"b":2})", R"({"a":1})",
         R"({"a":1})"},
        {"a key the change added", R"({"a":1})", R"({"a":1})", R"({"a":1,"c":3})",
         R"({"a":1,"c":3})"},
        {"a value stored in another kind, unchanged", R"({"a":"1","b":1})", R"({"a":4,"b":1})",
         R"({"a":4,"b":2})", R"({"a":"1","b":2})"},
        {"a value stored in another kind, changed", R"({"a":"1"})", R"({"a":4})", R"({"a":5})",
         R"({"a":5})"},
        {"one element changed by its id", storedParts, readParts,
         R"([{"id":"a","bars":3,"muted":false},{"id":"b","bars":4,"muted":false},)"
         R"({"id":"c","bars":8,"muted":false}])",
         R"([{"id":"a","bars":3},{"id":"b","bars":4},{"id":"c","bars":8}])"},
        {"an element removed from the middle", storedParts, readParts,
         R"([{"id":"a","bars":2,"muted":false},{"id":"c","bars":8,"muted":false}])",
         R"([{"id":"a","bars":2},{"id":"c","bars":8}])"},
        {"an element added", storedParts, readParts,
         R"([{"id":"a","bars":2,"muted":false},{"id":"b","bars":4,"muted":false},)"
         R"({"id":"c","bars":8,"muted":false},{"id":"d","bars":4,"muted":false}])",
         R"([{"id":"a","bars":2},{"id":"b","bars":4},{"id":"c","bars":8},)"
         R"({"id":"d","bars":4,"muted":false}])"},
        {"elements moved", storedParts, readParts,
         R"([{"id":"c","bars":8,"muted":false},{"id":"a","bars":2,"muted":false},)"
         R"({"id":"b","bars":4,"muted":false}])",
         R"([{"id":"c","bars":8},{"id":"a","bars":2},{"id":"b","bars":4}])"},
        {"equal elements without ids", R"(["x","x","y"])", R"(["x","x","y"])", R"(["x","y"])",
         R"(["x","y"])"},
        // Which stored element stands for which read one is unknown: as written.
        {"a list reading shortened", R"([{"id":"a"},{"bad":1},{"id":"c"}])",
         R"([{"id":"a","muted":false},{"id":"c","muted":false}])",
         R"([{"id":"a","muted":true},{"id":"c","muted":false}])",
         R"([{"id":"a","muted":true},{"id":"c","muted":false}])"},
        {"nested in a record", R"({"title":"S","parts":[{"id":"a"},{"id":"b"}]})",
         R"({"title":"S","status":"idea","parts":[{"id":"a","muted":false},)"
         R"({"id":"b","muted":false}]})",
         R"({"title":"T","status":"idea","parts":[{"id":"a","muted":false},)"
         R"({"id":"b","muted":true}]})",
         R"({"title":"T","parts":[{"id":"a"},{"id":"b","muted":true}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The argument order matters: stored, read, written. Swapping the last two would make the
        // old value look like the change.
        const JSONValue kept = keepStoredForm(JSONValue::parse(c.stored), JSONValue::parse(c.read),
                                              JSONValue::parse(c.written));
        EXPECT_EQ(kept, JSONValue::parse(c.kept));
    }
}
