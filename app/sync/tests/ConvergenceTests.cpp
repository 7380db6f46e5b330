// Two computers of one account: one changes the library, the other follows, and both
// end with the same files.

#include <gtest/gtest.h>

#include "app/sync/tests/SyncDevices.h"
#include "core/model/JSONValue.h"
#include "core/model/LibraryJSON.h"
#include "core/testing/TestNames.h"

namespace cadrillo {
namespace {

using testsupport::SyncDevice;

// Paths are relative to a device's library folder. The song is itself a folder, and renaming it
// moves everything below it.
const std::string song = "Demos.cwpr/Tune.cwso";
const std::string renamed = "Demos.cwpr/Tune Renamed.cwso";

// The id and bpm are fixed, so two records differ only in title and key. That lets one device
// change the title and the other the key of the same song.
std::string songRecord(const std::string& title, const std::string& key) {
    JSONObject record{{"id", "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
                      {"title", title},
                      {"bpm", 120},
                      {"key", key}};
    return makeLibraryJSONEncoder().encode(JSONValue(std::move(record)));
}

JSONValue parsed(const std::string& bytes) {
    return JSONValue::parse(bytes);
}

// The files of the folder's ".history" for one text, by name.
std::map<std::string, std::string> versions(const SyncDevice& d, const std::string& folder,
                                            const std::string& stem) {
    std::map<std::string, std::string> out;
    const fs::path history = d.at(folder) / ".history" / stem;
    // A text that never lost a merge has no folder here; the empty map lets a step check that
    // nothing was kept.
    if (!fs::exists(history)) return out;
    for (const auto& entry : fs::directory_iterator(history))
        out[entry.path().filename().string()] = readFile(entry.path());
    return out;
}

// Both devices start out without songs and share one server. Their names matter: the label of a
// device appears in the names of the versions it keeps.
class ConvergenceTest : public testsupport::SyncDevicesTest {
  protected:
    SyncDevice a = device("Studio");
    SyncDevice b = device("Laptop");
};

TEST_F(ConvergenceTest, TheOtherDeviceFollowsEveryChange) {
    // One round of the scenario: change edits one or both devices before any sync, and check looks
    // at the result after the passes.
    struct Step {
        std::string name;
        std::function<void()> change;
        std::function<void()> check;
    };
    // The steps build on each other and cannot be reordered or run alone. Each starts from the
    // files the previous one left, and the last steps use the renamed folder.
    const std::vector<Step> steps{
        {"songs, a set list and a recording are created",
         [&] {
             a.put("Demos.cwpr/project.json", R"({"id":"0E9A7C1B-2D33-4C4E-9F00-0A1B2C3D4E5F"})");
             a.put(song + "/song.json", songRecord("Tune", "C"));
             a.put(song + "/lyrics.md", "verse one\nverse two\nchorus\n");
             a.put(song + "/chords.md", "C G Am F\n");
             a.put(song + "/parts/Bass.mid", "MThd bass one");
             a.put(song + "/takes/Take 1.m4a", "recorded audio");
             a.put("Set Lists/Gig.setlist", "# Gig\nTune\n");
         },
         [&] {
             // The recording arrives as an empty file until it is fetched.
             EXPECT_EQ(b.get(song + "/takes/Take 1.m4a"), "");
             const auto kept = b.sync->cloudOnly();
             ASSERT_TRUE(kept.contains(song + "/takes/Take 1.m4a"));
             // The text "recorded audio" is 14 bytes long, so the true size is known although the
             // local file is still empty.
             EXPECT_EQ(kept.at(song + "/takes/Take 1.m4a").size, 14);
             EXPECT_EQ(b.get("Set Lists/Gig.setlist"), "# Gig\nTune\n");
         }},
        {"edits to different lines of the lyrics merge cleanly",
         [&] {
             // Against the common base, the studio changes only line one and the laptop only line
             // three. The merge takes both, so no version goes to the history.
             a.put(song + "/lyrics.md", "verse ONE\nverse two\nchorus\n");
             b.put(song + "/lyrics.md", "verse one\nverse two\nCHORUS\n");
         },
         [&] {
             EXPECT_EQ(a.get(song + "/lyrics.md"), "verse ONE\nverse two\nCHORUS\n");
             EXPECT_TRUE(versions(b, song, "lyrics").empty());
             EXPECT_EQ(b.sync->info().keptBoth, 0);
         }},
        {"the same line: the service's text wins and the losing one is kept with its label",
         [&] {
             // The studio syncs first in each round, so its line is already on the service when
             // the laptop syncs. The laptop's whole text, not just the line, then goes into its
             // history.
             a.put(song + "/lyrics.md", "verse from the studio\nverse two\nCHORUS\n");
             b.put(song + "/lyrics.md", "verse from the laptop\nverse two\nCHORUS\n");
         },
         [&] {
             EXPECT_EQ(b.get(song + "/lyrics.md"), "verse from the studio\nverse two\nCHORUS\n");
             const auto kept = versions(b, song, "lyrics");
             ASSERT_EQ(kept.size(), 1u);
             EXPECT_NE(kept.begin()->first.find("__Laptop__concurrent"), std::string::npos)
                 << kept.begin()->first;
             EXPECT_EQ(kept.begin()->second, "verse from the laptop\nverse two\nCHORUS\n");
             EXPECT_EQ(b.sync->info().keptBoth, 1);
         }},
        {"a part file changed on both is kept twice",
         [&] {
             // A part file is not merged by lines. The studio's bytes keep the name, and the
             // laptop's go up under a second name that the studio then receives.
             a.put(song + "/parts/Bass.mid", "MThd bass studio");
             b.put(song + "/parts/Bass.mid", "MThd bass laptop");
         },
         [&] {
             EXPECT_EQ(b.get(song + "/parts/Bass.mid"), "MThd bass studio");
             EXPECT_EQ(a.get(song + "/parts/Bass (from this device).mid"), "MThd bass laptop");
         }},
        {"the song record changed on both merges member by member",
         [&] {
             // The base is title "Tune" and key "C". The studio changes only the title and the
             // laptop only the key, so the merged record has "Tune (final)" and "D", with bpm
             // still 120.
             a.put(song + "/song.json", songRecord("Tune (final)", "C"));
             b.put(song + "/song.json", songRecord("Tune", "D"));
         },
         [&] {
             const JSONValue merged = parsed(a.get(song + "/song.json"));
             const auto& object = *merged.asObject();
             EXPECT_EQ(*object.at("title").asString(), "Tune (final)");
             EXPECT_EQ(*object.at("key").asString(), "D");
             EXPECT_EQ(*object.at("bpm").asNumber(), 120);
         }},
        {"an edit against a delete keeps the edit",
         [&] {
             // The delete reaches the service first, yet the laptop's edit brings the file back,
             // also on the device that removed it.
             a.remove(song + "/chords.md");
             b.put(song + "/chords.md", "C G Am F\nF G C\n");
         },
         [&] { EXPECT_EQ(a.get(song + "/chords.md"), "C G Am F\nF G C\n"); }},
        {"a recording renamed and a set list edited",
         [&] {
             a.rename(song + "/takes/Take 1.m4a", song + "/takes/Take One.m4a");
             a.put("Set Lists/Gig.setlist", "# Gig\nTune\nEncore\n");
         },
         [&] {
             EXPECT_FALSE(b.has(song + "/takes/Take 1.m4a"));
             EXPECT_EQ(b.get("Set Lists/Gig.setlist"), "# Gig\nTune\nEncore\n");
         }},
        {"a renamed song folder is followed and keeps its synced records",
         [&] {
             a.rename(song, renamed);
             // Clears the log after the earlier steps, so the download counts in the check cover
             // only the passes that follow the rename.
             server.clearRequests();
         },
         [&] {
             EXPECT_FALSE(b.has(song));
             const auto state = b.notes().loadState();
             ASSERT_TRUE(state);
             // The sync state has to move to the new paths along with the files. Entries left
             // under the old path would describe files that are no longer there.
             EXPECT_TRUE(state->files.contains(renamed + "/lyrics.md"));
             EXPECT_FALSE(state->files.contains(song + "/lyrics.md"));
             // Nothing but the record that names the song came down again.
             EXPECT_EQ(server.count("GET", blobPath(b.get(renamed + "/lyrics.md"))), 0u);
             EXPECT_EQ(server.count("GET", blobPath(b.get(renamed + "/parts/Bass.mid"))), 0u);
             // Both paths are reported as changed, the one that disappeared and the one that took
             // its place.
             const auto changed = b.calls->allChanged();
             EXPECT_NE(std::find(changed.begin(), changed.end(), song), changed.end());
             EXPECT_NE(std::find(changed.begin(), changed.end(), renamed), changed.end());
         }},
        {"deletes follow",
         [&] {
             a.remove("Set Lists/Gig.setlist");
             a.remove(renamed + "/takes/Take One.m4a");
         },
         [&] {
             // Each of these folders lost its last file, so the folder itself has to go too.
             EXPECT_FALSE(b.has("Set Lists"));
             EXPECT_FALSE(b.has(renamed + "/takes"));
         }},
    };

    // Five passes let a conflict settle: the studio uploads, the laptop merges, the studio
    // follows, the laptop has another pass for kept copies, and the studio receives them.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Copies kept by a merge go up in the pass after it.
        for (SyncDevice* d : {&a, &b, &a, &b, &a})
            EXPECT_EQ(sync(*d).phase, SyncPhase::idle);
        step.check();
        // Has to come after the check, since the first step expects the recording to be still
        // empty. Once both devices have fetched the audio, their trees can be compared in full.
        a.sync->fetchRecordings("");
        b.sync->fetchRecordings("");
        EXPECT_EQ(a.tree(), b.tree());
        EXPECT_TRUE(b.sync->info().refused.empty());
    }
}

// The names differ only in case. The studio syncs first and so settles the spelling; the laptop's
// file is refused, though its pass still ends idle.
TEST_F(ConvergenceTest, TheSecondSpellingOfANameIsRefusedAsACaseClash) {
    a.put(song + "/Notes.md", "studio notes\n");
    b.put(song + "/notes.md", "laptop notes\n");
    EXPECT_EQ(sync(a).phase, SyncPhase::idle);
    const SyncStatusInfo info = sync(b);
    EXPECT_EQ(info.phase, SyncPhase::idle);
    EXPECT_EQ(info.refused,
              (std::map<std::string, std::string>{{song + "/notes.md", "case-clash"}}));
    EXPECT_EQ(b.get(song + "/Notes.md"), "studio notes\n");
    EXPECT_EQ(server.file(song + "/notes.md"), std::nullopt);
    // The refused file stays on the pending list together with the name it clashes with, so the
    // clash is still known after the pass.
    const auto pending = b.notes().loadPending();
    ASSERT_TRUE(pending.contains(song + "/notes.md"));
    EXPECT_EQ(pending.at(song + "/notes.md").clash, song + "/Notes.md");

    // Refused for a clash, it is tried again in the next pass.
    server.clearRequests();
    EXPECT_EQ(sync(b).refused.size(), 1u);
    // Exactly one commit shows that the pending file was offered to the service again, not merely
    // reported from the stored list.
    EXPECT_EQ(server.count("POST", "/api/sync/commit"), 1u);
}

}  // namespace
}  // namespace cadrillo
