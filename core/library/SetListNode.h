#pragma once

#include <string>

#include "core/model/SetList.h"

namespace cadrillo {

// One set list file: its name in "Set Lists" and the set list it holds.
struct SetListNode {
    std::string name;
    SetList list;

    friend bool operator==(const SetListNode&, const SetListNode&) = default;
};

}  // namespace cadrillo
