#pragma once

// A sampled instrument loaded from the resources folder: its description and the samples
// cut from its data. Loading reads files, so it never runs on the render thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/InstrumentPreset.h"
#include "core/model/UserError.h"
#include "core/render/SampleFileReader.h"
#include "core/render/SoundMeta.h"

namespace cadrillo {

// Loading a sampled instrument failed; the message names the instrument.
class SoundLoadError : public UserError {
  public:
    enum class Kind { missing, unreadable };

    SoundLoadError(Kind kind, const std::string& message) : UserError(message), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// The samples of an instrument cut from its data, one entry per span of its description.
struct SampleData {
    // Per sample its channels: the first is the left (or only) one.
    std::vector<std::vector<std::vector<float>>> channels;
    std::vector<double> rates;  // Hz, each sample's own

    // Headerless signed 16-bit little-endian mono values; spans are cut at the data's
    // end and a negative start counts from 0.
    static SampleData cutRaw(std::string_view bytes, const std::vector<SampleSpan>& spans);
    // Spans count at fileRate (44100 when none) and are scaled to the file's own rate;
    // every sample keeps at least one frame unless it starts at the file's end.
    static SampleData cutEncoded(const SampleFileContents& file, const SoundMeta& meta);

    friend bool operator==(const SampleData&, const SampleData&) = default;
};

// An instrument as the resources folder holds it: the description and its samples.
struct LoadedSound {
    SoundMeta meta;
    SampleData data;

    // Reads "<preset>.json" and either "<preset>.pcm" or the file its `audio` names.
    // The audio name must be a plain file name in the folder, not a path or a link out
    // of it. Throws SoundLoadError: "The <name> sound isn't in the app." when a file is
    // missing, "Couldn't read the <name> sound." when one does not read.
    static LoadedSound load(const std::filesystem::path& resources, InstrumentPreset preset,
                            const SampleFileReader& reader);
};

}  // namespace cadrillo
