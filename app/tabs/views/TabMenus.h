#pragma once

// The tabs card's Techniques and Tab Settings menus for the shown tab part, the part's
// summary line, and what Copy as Text Tab and Export MusicXML… make of it.

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/library/SongNode.h"
#include "core/model/TabPartRef.h"
#include "core/tabs/TabPart.h"
#include "core/theory/Tuning.h"

class QMenu;

namespace cadrillo {

class TabsModel;

namespace TabMenus {

// The card's requests that the settings menu starts.
struct Requests {
    std::function<void()> rename;
    std::function<void()> remove;
    std::function<void()> exportMusicXML;
};

void fillTechniques(QMenu& menu, TabsModel& tabs, const SongNode& song, const TabPartRef& ref);
void fillSettings(QMenu& menu, TabsModel& tabs, const SongNode& song, const TabPartRef& ref,
                  const TabPart& part, const Requests& requests);

// The built-in tunings offered for a tuning: those of as many strings, "Bass" and
// "Standard".
std::vector<Tuning::Preset> tunings(const Tuning& current);
// "Guitar 1 · Standard · Capo 0 · Clean Guitar".
QString summary(const TabPart& part);
// Four measures to a line; none when the tab cannot be read.
std::optional<std::string> text(TabsModel& tabs, const SongNode& song, const TabPartRef& ref);
// In the song's meter and key (C major when it has none that reads).
std::optional<std::string> musicXML(TabsModel& tabs, const SongNode& song, const TabPartRef& ref);

}  // namespace TabMenus

}  // namespace cadrillo
