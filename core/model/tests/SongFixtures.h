#pragma once

// Record texts that several model tests share.

#include <cstdint>
#include <string>

#include "core/model/PartNote.h"

namespace cadrillo::testfixtures {

inline const char* kSongID = "2D7F4E30-7FAC-4B9E-9A4D-9C3E5F607182";
inline const char* kTake1 = "0B5D2C1E-5D8A-4F7C-9E2B-7A1C3D4E5F60";
inline const char* kPart1 = "1C6E3D2F-6E9B-4A8D-8F3C-8B2D4E5F6071";

// A song record with every field set and keys this version does not know at each
// level that keeps them: the song, a take, a take's beat map, a part, a tab and the
// corkboard.
inline const std::string kFullSong =
    std::string(R"({
  "formatVersion": 2,
  "id": ")") +
    kSongID + R"(",
  "title": "Night Drive",
  "status": "demo",
  "bpm": 96,
  "key": "A minor",
  "timeSignature": {"beats": 6, "unit": 8},
  "subdivision": "triplets",
  "accents": ["accent", "normal", "mute"],
  "sectionOrder": ["lyrics", "custom-1a2b3c4d", "takes", "parts", "tabs"],
  "customSections": [{"id": "custom-1a2b3c4d", "title": "Bridge ideas", "file": "Bridge ideas.md"}],
  "artFile": "cover.png",
  "takes": [
    {"id": ")" +
    kTake1 + R"(", "file": "Take 1.m4a", "title": "Take 1", "createdAt": "2024-05-01T12:00:00Z",
     "starred": true, "bpm": 96, "layers": [], "latencyOffset": 0.25, "imported": false, "chordTimeline": [],
     "beats": {"times": [0.5, 1.125, 1.75], "barOne": 1, "from": "click", "movedByHand": false, "grid": "straight"},
     "mic": {"name": "SM7B", "gain": [1, 2.5]}},
    {"file": "Take 2.m4a"}
  ],
  "parts": [{"id": ")" +
    kPart1 + R"(", "title": "Beat 1", "file": "Beat 1.mid", "preset": "standardKit",
             "bars": 8, "muted": false, "asClick": true, "colour": "red"}],
  "tabs": [{"title": "Riff", "file": "Riff.tab", "capoHint": 2}],
  "currentTakeID": ")" +
    kTake1 + R"(",
  "chordsTakeID": ")" +
    kTake1 + R"(",
  "follow": false,
  "corkboard": {"on": true, "cards": {"lyrics": {"x": 10, "y": 20, "width": 300, "height": 200}}, "zoom": 1.5},
  "mood": {"tags": ["dark", 7], "nested": {"deep": null}},
  "rating": 7
})";

}  // namespace cadrillo::testfixtures

namespace cadrillo::testsupport {

// A note of the pitch and velocity, starting and lasting the given quarter notes,
// otherwise default.
inline PartNote makePartNote(int pitch, double start, double length, int velocity = 100) {
    PartNote n;
    n.pitch = static_cast<std::uint8_t>(pitch);
    n.start = QuarterNotes(start);
    n.length = QuarterNotes(length);
    n.velocity = static_cast<std::uint8_t>(velocity);
    return n;
}

}  // namespace cadrillo::testsupport
