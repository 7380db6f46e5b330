#pragma once

// The stems separated from a take, filed into the song as takes of their own.

#include <filesystem>
#include <vector>

#include "core/model/Date.h"
#include "core/model/StemPart.h"
#include "core/model/Take.h"

namespace cadrillo {

class Library;

class SongStems {
  public:
    explicit SongStems(Library& library) : library_(library) {}
    explicit SongStems(Library&&) = delete;

    // One separated audio file and the stem it holds.
    struct StemFile {
        StemPart part = StemPart::other;
        std::filesystem::path file;
    };

    // Files the stems into "takes" as new takes linked to the source take, in the given
    // order; the source's earlier stems leave "song.json" and their files go to Recently
    // Deleted, and parts made from them follow the new stem of the same kind. When a step
    // after the first move fails, every moved file is moved back before the failure is
    // thrown. Throws LibraryError takeGone when the source is no longer in the song.
    std::vector<Take> saveStems(const Take& source, const std::filesystem::path& songFolder,
                                const std::vector<StemFile>& stems, Date date);

  private:
    Library& library_;
};

}  // namespace cadrillo
