#pragma once

// The Drummer host of one pattern of a song's drum part: every change is one step of the
// part's history in the drum parts model. With Drummer regions the change goes to the
// selected regions (the first one when none is selected), else to the named pattern. A
// plain value, made anew by the editor whenever it draws.

#include <string>

#include "app/drums/DrummerHost.h"
#include "core/library/SongNode.h"
#include "core/model/InstrumentPart.h"

namespace cadrillo {

class DrumsModel;
class PartsModel;

class PartDrummerHost : public DrummerHost {
  public:
    PartDrummerHost(DrumsModel& drums, PartsModel& parts, SongNode song, InstrumentPart part,
                    std::string pattern)
        : drums(&drums),
          parts(&parts),
          song(std::move(song)),
          part(std::move(part)),
          pattern(std::move(pattern)) {}

    TimeSignature timeSignature() const override;
    void edit(const std::string& name, const Change& change) override;
    // The kit switch runs after the style's step whatever became of it, and is no part of
    // it: undoing the style leaves the kit.
    void setStyle(DrummerStyle style, DrummerStyle previous) override;
    void regenerate() override;
    void applyPreset(const DrummerPreset& preset) override;

    DrumsModel* drums;
    PartsModel* parts;
    SongNode song;
    InstrumentPart part;
    std::string pattern;
};

}  // namespace cadrillo
