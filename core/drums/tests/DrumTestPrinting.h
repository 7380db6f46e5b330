#pragma once

// Failures show a machine as its drum file, with the chain that a file with regions does
// not store, and a region by its pattern and bar.

#include <ostream>

#include "core/drums/DrumFile.h"

namespace cadrillo {

inline void PrintTo(const DrumMachine& machine, std::ostream* out) {
    *out << "\n(chain:";
    for (const auto& name : machine.chain)
        *out << ' ' << name;
    *out << ")\n" << DrumFile::write(machine, {}, TimeSignature::fourFour);
}

inline void PrintTo(const DrumRegion& region, std::ostream* out) {
    *out << region.pattern << " from bar " << region.start;
}

}  // namespace cadrillo
