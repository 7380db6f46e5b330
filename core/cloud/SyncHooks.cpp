/*
 * Condenses an account's plan into a short comparable text: 5 used of 100 gives "5/100", no
 * account gives "0/0".
 */
#include "core/cloud/SyncHooks.h"

namespace cadrillo {

std::string SyncHooks::planKeyOf(const std::optional<CloudMe>& me) {
    const CloudMe::Plan* plan = me && me->plan ? &*me->plan : nullptr;
    const std::int64_t used = plan ? plan->used.value_or(0) : 0;
    const std::int64_t limit = plan ? plan->limit.value_or(0) : 0;
    return std::to_string(used) + "/" + std::to_string(limit);
}

}  // namespace cadrillo
