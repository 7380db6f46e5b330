/*
 * Capitalizes by ASCII arithmetic, so each stored name must start with a-z.
 */
#include "core/model/SongStatus.h"

namespace cadrillo {

std::string displayName(SongStatus status) {
    std::string s(enumName(status));
    if (!s.empty()) s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

}  // namespace cadrillo
