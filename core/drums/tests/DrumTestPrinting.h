#pragma once

// Failures show a machine as its drum file, with the chain that a file with regions does
// not store.

#include <ostream>

#include "core/drums/DrumFile.h"

namespace cadrillo {

inline void PrintTo(const DrumMachine& machine, std::ostream* out) {
    *out << "\n(chain:";
    for (const auto& name : machine.chain)
        *out << ' ' << name;
    *out << ")\n" << DrumFile::write(machine, {}, TimeSignature::fourFour);
}

}  // namespace cadrillo
