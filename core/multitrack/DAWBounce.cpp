/*
 * Works out how long an offline render of a session lasts, tells whether that passes the limit,
 * and makes the take record and the texts that go with the result. The values come from the
 * arguments, apart from the random id and the current time in take(). Nothing here renders or
 * writes audio.
 */
#include "core/multitrack/DAWBounce.h"

#include <algorithm>
#include <chrono>

#include "core/multitrack/DAWRecording.h"
#include "core/text/Unicode.h"

namespace cadrillo::DAWBounce {

Seconds length(QuarterNotes quarters, QuarterBPM bpm) {
    // 240 quarter notes at 120 BPM give 120 + 2 = 122 seconds.
    return toSeconds(quarters, DAWRecording::bpmAtLeastOne(bpm)) + Seconds(tailSeconds);
}

bool isTooLong(Seconds seconds) {
    return seconds.value() > maxSeconds;
}

Take take(std::string file, const DAWSession& session) {
    Take t(UUID::random(), std::move(file), session.name + " Bounce",
           std::chrono::time_point_cast<Date::duration>(std::chrono::system_clock::now()));
    t.bpm = takeBPM(session);
    if (session.timeSignature.isValid()) t.timeSignature = session.timeSignature;
    t.downbeatOffset = Seconds(0);
    return t;
}

namespace {

std::string cleaned(std::string_view name) {
    constexpr std::string_view dropped = "\\/:*?\"<>|";
    std::string out;
    // The cast matters where char is signed: the bytes of non-ASCII UTF-8 letters would be
    // negative and be dropped like control characters.
    for (char c : name)
        if (dropped.find(c) == std::string_view::npos && static_cast<unsigned char>(c) >= 0x20)
            out.push_back(c);
    return std::string(text::trimSpaces(out));
}

}  // namespace

std::string exportName(std::string_view songTitle, std::string_view sessionName,
                       std::string_view fileExtension) {
    std::string song = cleaned(songTitle);
    std::string session = cleaned(sessionName);
    // Cleaning can leave nothing, so the titles "?" and "A/B" with "wav" give "Song - AB.wav".
    if (song.empty()) song = "Song";
    if (session.empty()) session = "Session";
    return song + " - " + session + "." + std::string(fileExtension);
}

std::string doneMessage(std::string_view title) {
    return "Bounced to “" + std::string(title) + "” in Takes.";
}

}  // namespace cadrillo::DAWBounce
