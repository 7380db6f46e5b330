#pragma once

// Which audio of a take notes were found in: the whole recording or one of its stems.

#include <optional>
#include <string>
#include <string_view>

#include "core/model/InstrumentPreset.h"
#include "core/model/StemPart.h"

namespace cadrillo {

struct NoteSource {
    std::optional<StemPart> stem;  // none for the whole recording

    static constexpr NoteSource whole() { return {}; }
    static constexpr NoteSource ofStem(StemPart part) { return {part}; }

    constexpr bool isWhole() const { return !stem; }

    // The stem's stored name ("drums", "bass", …) or "whole"; the stored form of a part's
    // source.
    std::string_view text() const;
    // The source of a stored form; none for any other text.
    static std::optional<NoteSource> fromText(std::string_view text);

    // False for the drums stem only.
    bool isPitched() const;
    // One note at a time: the bass and vocals stems.
    bool isMonophonic() const;
    // Sung notes carry pitch bends: the vocals stem only.
    bool wantsBends() const;
    // Found notes are quantized: every source but the vocals stem.
    bool quantizes() const;

    // The title of a part made from a take titled takeTitle: "Bass from …", "Vocals from
    // …", "Guitar from …", "Piano from …", else "Notes from …".
    std::string title(std::string_view takeTitle) const;
    // The sound of such a part.
    InstrumentPreset preset() const;

    friend bool operator==(const NoteSource&, const NoteSource&) = default;
};

}  // namespace cadrillo
