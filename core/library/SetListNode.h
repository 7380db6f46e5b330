#pragma once

// One set list of the library as the load shows it.

#include <string>

#include "core/model/SetList.h"

namespace cadrillo {

struct SetListNode {
    std::string name;  // the file's name inside "Set Lists", extension included
    SetList list;      // titled after the file when the file gives no title

    friend bool operator==(const SetListNode&, const SetListNode&) = default;
};

}  // namespace cadrillo
