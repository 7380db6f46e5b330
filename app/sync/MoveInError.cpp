/*
 * Builds the errors of a move-in, each with a plain English text for what() made from its kind
 * and, for lack of space, its two byte counts.
 */
#include "app/sync/MoveInError.h"

#include <string>

namespace cadrillo {

namespace {

std::string describe(MoveInError::Kind kind, std::int64_t needed, std::int64_t free) {
    switch (kind) {
        case MoveInError::Kind::notEnoughSpace:
            // With 500 needed and 200 free this reads "not enough space: 500 bytes needed, 200
            // free".
            return "not enough space: " + std::to_string(needed) + " bytes needed, " +
                   std::to_string(free) + " free";
        case MoveInError::Kind::notAccountLibrary:
            return "the destination is not an account library";
        case MoveInError::Kind::overlappingFolders:
            return "the library folders lie inside one another";
        case MoveInError::Kind::checkpointUnreadable:
            return "the move-in checkpoint can't be read";
    }
    return "move-in error";
}

}  // namespace

MoveInError MoveInError::notEnoughSpace(std::int64_t needed, std::int64_t free) {
    return MoveInError(Kind::notEnoughSpace, needed, free);
}

// The base takes its text from the parameters, as the members are not set yet when it is built.
MoveInError::MoveInError(Kind kind, std::int64_t needed, std::int64_t free)
    : std::runtime_error(describe(kind, needed, free)), kind_(kind), needed_(needed), free_(free) {}

}  // namespace cadrillo
