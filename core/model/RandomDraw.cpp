/*
 * Draws random 64-bit words from the kernel and maps them evenly to a range. below() takes words
 * from the caller's function, or from systemWord() when that is empty.
 */
#include "core/model/RandomDraw.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <system_error>

namespace cadrillo::RandomDraw {

namespace {
__extension__ typedef unsigned __int128 Wide;
}  // namespace

std::uint64_t systemWord() {
    std::uint64_t word = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&word);
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked, so this repeats until the word is full.
    while (got < sizeof word) {
        const ssize_t n = getrandom(bytes + got, sizeof word - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        got += static_cast<std::size_t>(n);
    }
    return word;
}

std::uint64_t below(std::uint64_t bound, const RandomWords& words) {
    if (bound <= 1) return 0;
    const RandomWords& source = words;
    auto product = static_cast<Wide>(source ? source() : systemWord()) * bound;
    auto low = static_cast<std::uint64_t>(product);
    // The threshold is below bound, so a low word of at least bound skips the division. For bound
    // 6 the threshold is 4.
    if (low < bound) {
        // 2^64 mod bound: the low words below it would make some values likelier.
        const std::uint64_t threshold = (0 - bound) % bound;
        while (low < threshold) {
            product = static_cast<Wide>(source ? source() : systemWord()) * bound;
            low = static_cast<std::uint64_t>(product);
        }
    }
    // The high half is word * bound / 2^64, hence below bound: 2^63 with bound 6 gives 3.
    return static_cast<std::uint64_t>(product >> 64);
}

}  // namespace cadrillo::RandomDraw
