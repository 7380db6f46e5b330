#pragma once

#include <string_view>

namespace cadrillo {

class UserDefaults;

// The corkboard of a song page: the song's sections as cards on a board.
class CorkboardView {
  public:
    static constexpr std::string_view zoomKey = "corkboardZoom";
    static constexpr double smallestZoom = 0.5;
    static constexpr double largestZoom = 1.5;

    // Moves the board's zoom by +0.1 or -0.1 within 0.5 to 1.5, to one decimal place;
    // a step of 0 returns it to 1.
    static void stepZoom(UserDefaults& defaults, double step);
    // The stored zoom read as a number; 1 when missing or not a number.
    static double storedZoom(const UserDefaults& defaults);
};

}  // namespace cadrillo
