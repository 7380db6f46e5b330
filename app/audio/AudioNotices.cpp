#include "app/audio/AudioNotices.h"

namespace cadrillo {

AudioNotices& AudioNotices::shared() {
    static AudioNotices* notices = new AudioNotices;  // lives as long as the process
    return *notices;
}

}  // namespace cadrillo
