/*
 * Gives each level of rhythm detail its menu text, apart from the stored names; a value outside
 * the enum yields an empty text.
 */
#include "core/score/ScoreDetail.h"

namespace cadrillo {

std::string_view label(ScoreDetail detail) {
    switch (detail) {
        case ScoreDetail::easy:
            return "Easy";
        case ScoreDetail::eighths:
            return "8ths";
        case ScoreDetail::sixteenths:
            return "16ths";
        case ScoreDetail::triplets:
            return "16ths & Triplets";
    }
    return {};
}

}  // namespace cadrillo
