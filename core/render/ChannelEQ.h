#pragma once

// The five-band lane EQ: low cut, low shelf, bell, high shelf, high cut.

#include <string_view>
#include <vector>

#include "core/model/JSONValue.h"
#include "core/render/EQStage.h"

namespace cadrillo {

struct ChannelEQ {
    struct Range {
        double lowerBound;
        double upperBound;
    };
    static constexpr Range gainRange{-18, 18};
    static constexpr Range qRange{0.3, 8};
    static constexpr Range lowCutRange{20, 1000};
    static constexpr Range lowShelfRange{40, 1000};
    static constexpr Range midRange{100, 10000};
    static constexpr Range highShelfRange{1000, 16000};
    static constexpr Range highCutRange{1000, 20000};

    // The JSON keys of the bands' fields.
    struct BandKeys {
        static constexpr std::string_view on = "on";
        static constexpr std::string_view freq = "freq";
        static constexpr std::string_view gainDB = "gainDB";
        static constexpr std::string_view q = "q";
    };

    struct Cut {
        bool on = false;
        double freq = 0;
        friend bool operator==(const Cut&, const Cut&) = default;
    };
    struct Shelf {
        double freq = 0;
        double gainDB = 0;
        friend bool operator==(const Shelf&, const Shelf&) = default;
    };
    struct Peak {
        double freq = 1000;
        double gainDB = 0;
        double q = 1;
        friend bool operator==(const Peak&, const Peak&) = default;
    };

    Cut lowCut{false, 80};
    Shelf lowShelf{100, 0};
    Peak mid{1000, 0, 1};
    Shelf highShelf{8000, 0};
    Cut highCut{false, 12000};

    // Every number in its range; one that is not finite takes the band's default.
    ChannelEQ clamped() const;
    // Both cuts off and every gain 0.
    bool isFlat() const;
    // The stages to run, of the clamped copy, always in the order high-pass, low shelf,
    // bell, high shelf, low-pass; 0 to 5 of them.
    std::vector<EQStage> stages() const;
    // The level in dB at each frequency, summed over the stages' magnitude responses.
    std::vector<double> response(const std::vector<double>& frequencies, double sampleRate) const;

    // A missing band or field takes its default; a band that is no object or a field of
    // the wrong type fails the whole EQ (DecodingError). The result is clamped.
    static ChannelEQ fromJSON(const JSONValue& value);
    // All five bands with all their fields, values as held.
    JSONValue toJSON() const;

    friend bool operator==(const ChannelEQ&, const ChannelEQ&) = default;
};

}  // namespace cadrillo
