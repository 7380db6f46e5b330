/*
 * Joins a song's key and tempo; the separator goes in only after a key that is not empty.
 */
#include "core/model/SetListDetail.h"

namespace cadrillo {

std::string setListDetail(const SongMeta& meta) {
    std::string detail;
    if (meta.key) detail = *meta.key;
    if (meta.bpm) {
        if (!detail.empty()) detail += " \u00B7 ";
        detail += std::to_string(meta.bpm->value()) + " BPM";
    }
    return detail;
}

}  // namespace cadrillo
