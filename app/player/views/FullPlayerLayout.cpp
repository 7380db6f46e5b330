/*
 * Turns the view's width and height into the sizes by which FullPlayer::relayout places its
 * widgets.
 */
#include "app/player/views/FullPlayerLayout.h"

#include <algorithm>

namespace cadrillo::FullPlayerLayout {

// 1200 by 800 is wide (880 < 1200); 900 by 850 is narrow (935 > 900).
bool isWide(double width, double height) {
    return height * 1.1 < width && width > 820;
}

double mainColumnWidth(double width) {
    return std::clamp(width * 0.36, 380.0, 480.0);
}

double wideArtSide(double width, double height, bool playingParts) {
    return std::min(height * (playingParts ? 0.3 : 0.48), mainColumnWidth(width));
}

double narrowArtSide(double width, double height, bool playingParts) {
    return std::min({height * (playingParts ? 0.24 : 0.42), width - 2 * narrowMargin, 520.0});
}

}  // namespace cadrillo::FullPlayerLayout
