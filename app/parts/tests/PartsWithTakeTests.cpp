#include <gtest/gtest.h>

#include "app/metronome/MetronomeModel.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsWithTake.h"
#include "app/testing/AppModelFixture.h"
#include "core/library/SongNode.h"

namespace cadrillo {
namespace {

class PartsLinked : public testsupport::AppModelTest {};

InstrumentPart part(const std::string& file, std::optional<UUID> madeFrom) {
    InstrumentPart p(UUID::random(), file, file + ".mid");
    if (madeFrom) p.setMadeFrom(PartSource{*madeFrom, "bass", 1});
    return p;
}

// The take's own parts and its stems' parts, in the song's order; not those of another
// take, of a stem of another take, of a part without a source or whose file is gone.
TEST_F(PartsLinked, AreThePartsMadeFromTheTakeOrItsStems) {
    makeModel();
    MetronomeModel metronome(*defaults);
    PartsModel parts(*model, models->records, metronome);

    SongNode song;
    Take take(UUID::random(), "take.m4a", "Take 1", Date());
    Take other(UUID::random(), "other.m4a", "Take 2", Date());
    Take drums(UUID::random(), "drums.m4a", "Take 1 – Drums", Date());
    drums.stemOf = take.id;
    Take otherStem(UUID::random(), "bass.m4a", "Take 2 – Bass", Date());
    otherStem.stemOf = other.id;
    song.meta.takes = {take, other, drums, otherStem};
    song.takeFiles = {"take.m4a", "other.m4a", "drums.m4a", "bass.m4a"};
    song.meta.parts = {part("a", drums.id), part("b", other.id),     part("c", std::nullopt),
                       part("d", take.id),  part("e", otherStem.id), part("gone", take.id)};
    song.partFiles = {"a.mid", "b.mid", "c.mid", "d.mid", "e.mid"};

    std::vector<std::string> titles;
    for (const auto& p : parts.withTake().linkedParts(take, song))
        titles.push_back(p.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"a", "d"}));
    titles.clear();
    for (const auto& p : parts.withTake().linkedParts(drums, song))
        titles.push_back(p.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace cadrillo
