#pragma once

// One small JSON file per take, named after the take's id, holding its analysis while
// the take file's size and modification time stay exactly as they were. Never throws:
// every problem reads as no analysis, and a save that cannot be made leaves the cache as
// it was.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/analysis/TakeAnalysis.h"
#include "core/library/FileStamp.h"
#include "core/model/UUID.h"

namespace cadrillo {

class TakeAnalysisCache {
  public:
    // What a cache file holds.
    struct Entry {
        std::int64_t fileSize = 0;
        double modified = 0;  // seconds since 1970, with the fraction
        TakeAnalysis analysis;

        // Strict, as TakeAnalysis (DecodingError).
        static Entry fromJSON(const JSONValue& value);
        JSONValue toJSON() const;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // How long a load waits for a cache file that another program keeps locked; then it
    // reads as no analysis.
    static constexpr std::chrono::seconds readTimeout{2};

    // The application passes its cache location + "Cadrillwork/Takes".
    explicit TakeAnalysisCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& folder() const { return folder_; }
    // The upper-case id + ".json" in the folder.
    std::filesystem::path fileFor(const UUID& takeID) const;

    std::optional<TakeAnalysis> load(const UUID& takeID,
                                     const std::filesystem::path& takeFile) const noexcept;
    void save(const TakeAnalysis& analysis, const UUID& takeID,
              const std::filesystem::path& takeFile) const noexcept;

    // None when the file's attributes cannot be read. The cache compares the size and
    // FileStamp::modifiedSeconds.
    static std::optional<FileStamp> stamp(const std::filesystem::path& file) noexcept;

  private:
    std::filesystem::path folder_;
};

}  // namespace cadrillo
