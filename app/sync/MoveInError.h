#pragma once

// Why a move-in stopped before copying, or had to stop while copying.

#include <cstdint>
#include <stdexcept>

namespace cadrillo {

class MoveInError : public std::runtime_error {
  public:
    enum class Kind { notEnoughSpace, notAccountLibrary, overlappingFolders, checkpointUnreadable };

    static MoveInError notEnoughSpace(std::int64_t needed, std::int64_t free);
    static MoveInError notAccountLibrary() { return MoveInError(Kind::notAccountLibrary); }
    static MoveInError overlappingFolders() { return MoveInError(Kind::overlappingFolders); }
    static MoveInError checkpointUnreadable() { return MoveInError(Kind::checkpointUnreadable); }

    Kind kind() const { return kind_; }
    // For notEnoughSpace: bytes needed with the margin, and bytes free.
    std::int64_t needed() const { return needed_; }
    std::int64_t free() const { return free_; }

    friend bool operator==(const MoveInError& a, const MoveInError& b) {
        return a.kind_ == b.kind_ && a.needed_ == b.needed_ && a.free_ == b.free_;
    }

  private:
    explicit MoveInError(Kind kind, std::int64_t needed = 0, std::int64_t free = 0);

    Kind kind_;
    std::int64_t needed_;
    std::int64_t free_;
};

}  // namespace cadrillo
