/*
 * Reads a board from its JSON record and writes it back, carrying the fields it does not know
 * along. Both directions pass the same ownKeys, so a new field has to be added there as well as in
 * both methods.
 */
#include "core/model/Corkboard.h"

#include "core/model/RecordCoding.h"

namespace cadrillo {

Corkboard Corkboard::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    Corkboard board;
    board.on = r.get<bool>("on", false);
    if (auto cards = r.value("cards"); cards && cards->isObject())
        for (const auto& [id, frame] : *cards->asObject())
            if (auto f = readJSON<CardFrame>(frame)) board.cards.emplace(id, *f);
    board.unknownFields = r.unknownFields(ownKeys);
    return board;
}

JSONValue Corkboard::toJSON() const {
    RecordWriter w;
    w.set("on", on);
    JSONObject frames;
    for (const auto& [id, frame] : cards)
        frames.emplace(id, frame.toJSON());
    w.set("cards", JSONValue(std::move(frames)));
    w.setUnknown(unknownFields, ownKeys);
    return std::move(w).finish();
}

}  // namespace cadrillo
