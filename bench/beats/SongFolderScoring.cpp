/*
 * Finds the song folders under a root, runs the beat search on each song once without and once
 * with its written tempo, and scores the found beats and bars against the true ones. Five pairs a
 * song go into one batch for mir_eval, and the table, the saved lines and the totals find their
 * scores by position in that batch. The tab-separated lines can be read back, so two saved files
 * can be compared by song name. Writer and reader agree on columns by position alone, so a change
 * to one needs the same change in the other.
 */
#include "bench/beats/SongFolderScoring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/analysis/BeatFinder.h"
#include "core/model/JSONValue.h"
#include "core/testing/TempDir.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/tests/KnownTruthScoring.h"

namespace cadrillo::benchsupport {

namespace {

using testsupport::aubioBeats;
using testsupport::mirEvalScores;
using testsupport::timesJSON;

// Reading stops at the first token that is not a number, and a file that cannot be opened gives an
// empty list. Each number counts as a time, whatever line it stands on.
std::vector<Seconds> readTimes(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<Seconds> out;
    for (double t; in >> t;)
        out.emplace_back(t);
    return out;
}

// A missing key and a value of another type are treated alike: both give the fallback.
double number(const JSONValue& meta, std::string_view key, double otherwise) {
    const auto* v = meta.find(key);
    return v && v->asNumber() ? *v->asNumber() : otherwise;
}

std::string text(const JSONValue& meta, std::string_view key) {
    const auto* v = meta.find(key);
    return v && v->asString() ? *v->asString() : std::string();
}

// What a song record of the song would hold: its meter and its tempo in beats of the meter's
// unit. The sets that say neither are read from the song's name and description as its
// generator wrote them.
struct Written {
    std::int64_t beats = 4, unit = 4;
    double bpm = 0;
};

// Sources are tried in order: a fraction in the "meter" text, then the folder's name, then a count
// of true beats between true bar ones. When none applies, the meter stays 4/4. A tempo of 0 means
// none is known, and later steps test for that.
Written written(const JSONValue& meta, const std::string& name, const std::vector<Seconds>& beats,
                const std::vector<Seconds>& bars) {
    Written out;
    out.bpm = number(meta, "hint_bpm", number(meta, "tempo_bpm", 0));
    std::smatch m;
    // Kept in a named variable because the match results point into this string. A meter of "6/8"
    // gives 6 beats of unit 8 and leaves the tempo as read.
    const auto meter = text(meta, "meter");
    static const std::regex fraction(R"((\d+)/(\d+))");
    if (std::regex_search(meter, m, fraction)) {
        out.beats = std::stoll(m[1]);
        out.unit = std::stoll(m[2]);
        return out;
    }
    const auto description = text(meta, "description");
    if (name.find("sixeight") != std::string::npos) {
        // The tempo is tripled to count eighths: a tempo_bpm of 60 becomes 180. It is read again
        // here, so hint_bpm plays no part in this case.
        out = {6, 8, 3 * number(meta, "tempo_bpm", 0)};
    } else if (name.find("seven_eight") != std::string::npos) {
        static const std::regex eighth(R"(eighth = (\d+))");
        // A description with "eighth = 210" gives 210 directly. Otherwise the tempo is multiplied
        // by 3.5, as for two beats spanning the seven eighths of a bar: 60 gives 210.
        out = {7, 8, std::regex_search(description, m, eighth) ? std::stod(m[1]) : out.bpm * 3.5};
    } else if (!bars.empty() && beats.size() > 8) {
        // Beats from one bar one to the next, the commonest count.
        std::map<std::int64_t, int> counts;
        // Writing k + 1 < size keeps an empty or single-bar list from wrapping below zero. The
        // last bar has no following bar one to end it, so it is not counted.
        for (std::size_t k = 0; k + 1 < bars.size(); ++k)
            ++counts[std::count_if(beats.begin(), beats.end(), [&](Seconds t) {
                // Both ends move 30 ms earlier, so a beat marked slightly ahead of its bar one
                // still falls in that bar, and no beat is counted in two bars. With bars at 2.00
                // and 4.00, a beat at 1.98 counts here and one at 3.98 counts in the next bar.
                return t >= bars[k] - Seconds(0.03) && t < bars[k + 1] - Seconds(0.03);
            })];
        // The map is ordered by beat count and max_element keeps the first of equals, so a tie
        // goes to the smaller count: five bars of 3 and five of 4 give 3.
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](auto a, auto b) { return a.second < b.second; });
        if (most != counts.end() && most->first >= 2 && most->first <= 7) out.beats = most->first;
    }
    return out;
}

// The defaults are the verdict on a search that gave nothing usable: tempo 0, wrong level, no
// beats or bars.
struct Verdict {
    bool found = false;
    double bpm = 0;
    bool level = false;
    std::vector<Seconds> beats, bars;
};

Verdict judged(const std::optional<BeatMap>& map, const Written& song) {
    Verdict out;
    if (!map || map->times.size() < 2) return out;
    out.found = true;
    out.bpm = map->averageBPM();
    // Relative to the written tempo: for 120, about 115.2 to 124.8 passes, while 60 or 240 fails
    // as the wrong level. A song without a written tempo never passes, and the first test also
    // prevents a division by zero.
    out.level = song.bpm > 0 && std::fabs(out.bpm / song.bpm - 1) <= 0.04;
    out.beats = map->times;
    // At least 1, because a meter of 0 beats would make the remainder below undefined and the loop
    // endless.
    const auto perBar = static_cast<std::size_t>(std::max<std::int64_t>(song.beats, 1));
    // The remainder moves back to the earliest bar one: with barOne 5 and 4 beats a bar, the bars
    // start at beats 1, 5, 9 and so on.
    for (auto i = static_cast<std::size_t>(map->barOne) % perBar; i < map->times.size();
         i += perBar)
        out.bars.push_back(map->times[i]);
    return out;
}

struct Song {
    std::string name;  // set/song
    Written meter;
    Verdict free, hinted;
    std::vector<Seconds> truthBeats, truthBars, aubio;
};

// Sorted because directory iteration has no set order, and the rows should come out the same way
// each run.
std::vector<std::filesystem::path> songFolders(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() == "audio.wav" &&
            std::filesystem::exists(entry.path().parent_path() / "beats.txt"))
            out.push_back(entry.path().parent_path());
    std::sort(out.begin(), out.end());
    return out;
}

// The audio is listened to once and both searches use that result, so they differ only in the
// tempo they are given.
Song analysed(const std::filesystem::path& folder, const std::filesystem::path& root) {
    Song song;
    song.name = std::filesystem::relative(folder, root).generic_string();
    song.truthBeats = readTimes(folder / "beats.txt");
    song.truthBars = readTimes(folder / "downbeats.txt");
    const auto meta = JSONValue::parse(testsupport::readFile(folder / "meta.json"));
    song.meter = written(meta, folder.filename().string(), song.truthBeats, song.truthBars);
    const BeatFinder::Settings settings;
    const auto wav = folder / "audio.wav";
    const auto listening =
        BeatFinder::listen(wav, true, settings.bandLimit, SystemAudioFileOpener());
    for (const bool hint : {false, true}) {
        // Both passes are given the written meter; only the tempo is held back in the first. A
        // written tempo below 1 is not passed on, so the two searches then get the same input.
        const auto map = BeatFinder::find(
            listening, std::nullopt,
            hint && song.meter.bpm >= 1 ? std::optional(MeterBPM(song.meter.bpm)) : std::nullopt,
            song.meter.beats, song.meter.unit, {}, {}, settings);
        (hint ? song.hinted : song.free) = judged(map, song.meter);
    }
    song.aubio = aubioBeats(wav);
    return song;
}

// One line a song: name, written tempo, then without and with the tempo the found tempo, level,
// bar one and beat F, then aubio's beat F.
std::string line(const Song& s, const double* f) {
    // Takes two scores, beat F then bar F, and writes the bar F as 1 or 0 against 0.9. The caller
    // passes f for the free search and f + 2 for the hinted one, leaving f[4] for aubio.
    const auto way = [&](const Verdict& v, const double* scores) {
        return fmt::format("{:.2f}\t{:d}\t{:d}\t{:.3f}", v.bpm, v.level, scores[1] >= 0.9,
                           scores[0]);
    };
    return fmt::format("{}\t{:.2f}\t{}\t{}\t{:.3f}\n", s.name, s.meter.bpm, way(s.free, f),
                       way(s.hinted, f + 2), f[4]);
}

struct Row {
    double bpm = 0;
    bool level = false, barOne = false;
    double f = 0;
};

struct Line {
    double written = 0, aubioF = 0;
    Row free, hinted;
};

// The lines songFolderRows writes, or those bench_beats' "--renders" writes for the groove set.
std::map<std::string, Line> readLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::map<std::string, Line> out;
    for (std::string text; std::getline(in, text);) {
        std::vector<std::string> fields;
        std::istringstream split(text);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        // The column count alone tells the two layouts apart: 14 for renders, 11 for song rows.
        // Lines of other widths are skipped, but a field in a used column that is not a number
        // makes std::stod throw.
        const bool render = fields.size() == 14;
        if (!render && fields.size() != 11) continue;
        const auto at = [&](std::size_t songField, std::size_t renderField) {
            return std::stod(fields[render ? renderField : songField]);
        };
        Line l;
        l.written = at(1, 4);
        l.free = {at(2, 5), at(3, 6) != 0, at(4, 7) != 0, at(5, 11)};
        l.hinted = {at(6, 8), at(7, 9) != 0, at(8, 10) != 0, at(9, 12)};
        l.aubioF = at(10, 13);
        // A name that occurs twice keeps its last line.
        out[fields[0]] = l;
    }
    return out;
}

}  // namespace

bool songFolderRows(const std::filesystem::path& folder,
                    const std::optional<std::filesystem::path>& perSong) {
    const auto folders = songFolders(folder);
    if (folders.empty()) {
        std::printf("No songs in %s (each a folder with audio.wav and beats.txt).\n",
                    folder.c_str());
        return false;
    }
    std::vector<Song> songs;
    JSONArray pairs;
    for (const auto& songFolder : folders) {
        songs.push_back(analysed(songFolder, folder));
        const auto& s = songs.back();
        // The order fixes the score indexes: 0 free beats, 1 free bars, 2 hinted beats, 3 hinted
        // bars, 4 aubio beats. The third song therefore starts at score 10.
        for (const auto* v : {&s.free, &s.hinted}) {
            pairs.push_back(JSONValue(JSONArray{timesJSON(s.truthBeats), timesJSON(v->beats)}));
            pairs.push_back(JSONValue(JSONArray{timesJSON(s.truthBars), timesJSON(v->bars)}));
        }
        pairs.push_back(JSONValue(JSONArray{timesJSON(s.truthBeats), timesJSON(s.aubio)}));
    }
    testsupport::TempDir scratch;
    const auto f = mirEvalScores(pairs, scratch.path());
    // Checked before any indexing, as a short result would be read past its end. The per-song file
    // is opened only after this, so a failed scoring leaves an earlier one untouched.
    if (f.size() != 5 * songs.size()) {
        std::printf("mir_eval scored %zu of %zu\n", f.size(), 5 * songs.size());
        return false;
    }
    std::optional<std::ofstream> out;
    if (perSong) out.emplace(*perSong);
    std::printf(
        "The take's beat search on %zu songs of %s: the tempo found, its level (within 4 %% of "
        "the written one),\nbar one (the found bars' F >= 0.9) and beat F at 70 ms (mir_eval), "
        "without and with the song's tempo; aubio beat's F.\n%-36s %7s | %7s %3s %3s %5s | %7s "
        "%3s %3s %5s | %5s\n",
        songs.size(), folder.c_str(), "song", "written", "found", "lvl", "one", "F", "found", "lvl",
        "one", "F", "aubio");
    // Index 0 is without the tempo and 1 with it; beatF has aubio third.
    int level[2] = {}, barOne[2] = {};
    double beatF[3] = {};
    for (std::size_t i = 0; i < songs.size(); ++i) {
        const auto& s = songs[i];
        const double* scores = &f[5 * i];
        if (out) *out << line(s, scores);
        const auto mark = [](bool right) { return right ? "ok" : "--"; };
        std::printf("%-36s %7.2f | %7.2f %3s %3s %5.3f | %7.2f %3s %3s %5.3f | %5.3f\n",
                    s.name.c_str(), s.meter.bpm, s.free.bpm, mark(s.free.level),
                    mark(scores[1] >= 0.9), scores[0], s.hinted.bpm, mark(s.hinted.level),
                    mark(scores[3] >= 0.9), scores[2], scores[4]);
        level[0] += s.free.level;
        level[1] += s.hinted.level;
        barOne[0] += scores[1] >= 0.9;
        barOne[1] += scores[3] >= 0.9;
        beatF[0] += scores[0];
        beatF[1] += scores[2];
        beatF[2] += scores[4];
    }
    const auto n = static_cast<double>(songs.size());
    std::printf(
        "Without the tempo: level %d, bar one %d, mean F %.3f; with it: level %d, bar one %d, "
        "mean F %.3f; aubio's mean F %.3f (of %zu songs).\n",
        level[0], barOne[0], beatF[0] / n, level[1], barOne[1], beatF[1] / n, beatF[2] / n,
        songs.size());
    return true;
}

// Walks the songs of the first file, so the totals cover just the names found in both.
bool compareSongLines(const std::filesystem::path& before, const std::filesystem::path& after) {
    const auto a = readLines(before), b = readLines(after);
    if (a.empty() || b.empty()) {
        std::printf("No song lines in %s\n", (a.empty() ? before : after).c_str());
        return false;
    }
    int right[2][4] = {}, lost = 0, gained = 0;
    std::printf(
        "Songs whose level or bar one differs (before -> after), without | with the "
        "tempo:\n");
    for (const auto& [name, was] : a) {
        const auto it = b.find(name);
        if (it == b.end()) {
            std::printf("%-36s only before\n", name.c_str());
            continue;
        }
        const auto& now = it->second;
        // This order of four is shared by the totals in right and by the printed columns, so keep
        // them in step.
        const bool was4[4] = {was.free.level, was.free.barOne, was.hinted.level, was.hinted.barOne};
        const bool now4[4] = {now.free.level, now.free.barOne, now.hinted.level, now.hinted.barOne};
        bool differs = false;
        for (int k = 0; k < 4; ++k) {
            right[0][k] += was4[k];
            right[1][k] += now4[k];
            differs = differs || was4[k] != now4[k];
            // These count verdicts, not songs: one song can add up to four. A song going from ok,
            // ok, --, ok to ok, --, ok, ok adds one lost and one gained, though its number right
            // stays 3.
            lost += was4[k] && !now4[k];
            gained += !was4[k] && now4[k];
        }
        // Skips only the printing; the totals above must already include songs that did not
        // change.
        if (!differs) continue;
        const auto mark = [](bool right) { return right ? "ok" : "--"; };
        std::printf(
            "%-36s %7.2f | %7.2f -> %7.2f lvl %s->%s one %s->%s | %7.2f -> %7.2f lvl %s->%s one "
            "%s->%s\n",
            name.c_str(), was.written, was.free.bpm, now.free.bpm, mark(was4[0]), mark(now4[0]),
            mark(was4[1]), mark(now4[1]), was.hinted.bpm, now.hinted.bpm, mark(was4[2]),
            mark(now4[2]), mark(was4[3]), mark(now4[3]));
    }
    for (int k = 0; k < 2; ++k)
        std::printf("%s: without the tempo level %d, bar one %d; with it level %d, bar one %d\n",
                    k == 0 ? "before" : "after ", right[k][0], right[k][1], right[k][2],
                    right[k][3]);
    std::printf("%d verdicts lost, %d gained.\n", lost, gained);
    return true;
}

}  // namespace cadrillo::benchsupport
