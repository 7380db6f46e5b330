/*
 * Drives the sync client through reading the change feed, asking for missing content, uploading,
 * downloading and committing, and checks its results together with the requests it made. Most
 * tests talk to the loopback server, signed in beforehand, and script a reply where they need a
 * particular failure. The tests of large and oddly answered uploads use a recording transport
 * instead. Outcomes fall into groups a caller must treat differently: offline may be tried again,
 * signedOut needs a sign-in, and a refusal carries a status and a reason.
 */
#include <gtest/gtest.h>

#include <deque>

#include "core/cloud/SyncClient.h"
#include "core/cloud/tests/CloudFixture.h"
#include "core/sync/SyncHash.h"

namespace cadrillo {
namespace {

using testsupport::CloudTestServer;

// Gives back the whole error, so that a test can compare status and reason as well as the kind. A
// call that throws nothing is recorded as a failure, and badDownload is returned merely to have a
// value. Other exceptions, such as Cancelled, pass through.
template <class Call>
SyncError syncErrorOf(Call call) {
    try {
        call();
    } catch (const SyncError& error) {
        return error;
    }
    ADD_FAILURE() << "no SyncError was thrown";
    return SyncError::badDownload();
}

// Hashes the decimal text of the number, so a file with the content "7" on the server has the hash
// hashNumber(7).
std::string hashNumber(int n) {
    return syncHash(std::to_string(n));
}

class SyncClientTest : public testsupport::CloudFixture {
  protected:
    void SetUp() override { signIn(); }
    std::shared_ptr<const SyncTransport> transport = std::make_shared<CloudAPI>(api);
    SyncClient client{transport};
};

TEST_F(SyncClientTest, ReadsTheFeedPageAfterPage) {
    // With 500 changes to a page, 1002 files take three requests, for 500, 500 and 2 changes.
    for (int i = 0; i < 1002; ++i)
        server.addRemote("S.cwso/n" + std::to_string(i) + ".md", "x");
    const SyncClient::Feed all = client.changes(0);
    EXPECT_EQ(all.changes.size(), 1002u);
    EXPECT_EQ(all.seq, 1002);
    EXPECT_EQ(all.changes.back().file.path, "S.cwso/n1001.md");
    EXPECT_EQ(all.changes.back().updatedAt, 1.7e9 + 1002);
    const auto requests = server.requests();
    // An assertion and not an expectation, because the lines below index into the list.
    ASSERT_EQ(requests.size(), 3u);
    // The second request continues from the last position of the first page.
    EXPECT_EQ(requests[1].query.at("since"), "500");
    EXPECT_EQ(requests[2].query.at("limit"), "500");

    // Nothing is newer than 1002, so the page is empty and the position stays where it was, still
    // usable for the next call.
    const SyncClient::Feed none = client.changes(1002);
    EXPECT_TRUE(none.changes.empty());
    EXPECT_EQ(none.seq, 1002);
}

TEST_F(SyncClientTest, AFeedPositionThatDoesNotMoveOnStopsWithAnError) {
    server.addRemote("a.md", "x");
    server.setRepeatSeq(true);
    EXPECT_EQ(syncErrorOf([&] { client.changes(0); }), SyncError::refused(200, "bad-reply"));
    // Asking again from an unchanged position could go on forever. The count of one shows that the
    // client gives up at the first such page.
    EXPECT_EQ(server.count("GET", "/api/sync/changes"), 1u);
}

TEST_F(SyncClientTest, FeedPagesThatDoNotReadAreRefused) {
    struct Case {
        std::string body;
        // The position expected from a readable page, or nullopt where the page must be refused.
        std::optional<std::int64_t> seq;
    };
    // An absent, null or false "more" ends the reading. One unreadable change refuses the whole
    // page, such as the one without a path or the one whose updatedAt is text. Skipping it would
    // move the position past a change the caller never saw.
    const Case cases[] = {
        {R"({"changes":[],"seq":4})", 4},
        {R"({"changes":[],"seq":4,"more":null})", 4},
        {R"({"changes":[],"seq":4,"more":false,"x":1})", 4},
        {R"({"changes":[{"version":1,"size":1,"kind":"text","deleted":false,"seq":4}],"seq":4})",
         std::nullopt},
        {R"({"changes":[{"path":"a","version":1,"size":1,"kind":"text","deleted":false,"seq":4,
             "updatedAt":"now"}],"seq":4})",
         std::nullopt},
        {R"({"seq":4})", std::nullopt},
        {R"({"changes":[],"seq":"4"})", std::nullopt},
        {"<html>", std::nullopt},
    };
    for (const auto& c : cases) {
        server.replyWith("/api/sync/changes", 200, c.body);
        if (c.seq)
            EXPECT_EQ(client.changes(0).seq, *c.seq) << c.body;
        else
            EXPECT_EQ(syncErrorOf([&] { client.changes(0); }), SyncError::refused(200, "bad-reply"))
                << c.body;
    }
    server.replyWith("/api/sync/changes", 403, R"({"error":"forbidden"})");
    EXPECT_EQ(syncErrorOf([&] { client.changes(0); }), SyncError::refused(403, "forbidden"));
    // A 200 reply can still be a refusal. This one gives no error name, so the reason becomes
    // "unknown".
    server.replyWith("/api/sync/changes", 200, R"({"ok":false})");
    EXPECT_EQ(syncErrorOf([&] { client.changes(0); }), SyncError::refused(200, "unknown"));
}

TEST_F(SyncClientTest, TransportFailuresMapToOfflineAndSignedOut) {
    // Too many requests and server errors are taken as passing conditions, so they look the same
    // to the caller as a lost connection.
    for (int status : {429, 500, 502, 503}) {
        server.failWith("/api/sync/changes", status);
        EXPECT_EQ(syncErrorOf([&] { client.changes(0); }), SyncError::offline()) << status;
    }
    server.drop("/api/sync/changes");
    EXPECT_EQ(syncErrorOf([&] { client.changes(0); }), SyncError::offline());
    // The stop is requested before the call begins. It surfaces as Cancelled and not as a
    // SyncError, so a caller can tell its own stop from being offline.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(client.changes(0, stop.get_token()), Cancelled);
    // Two 401 replies are lined up, so a second attempt would be turned away as well. The result
    // must be signedOut and not offline, since waiting does not help.
    server.failWith("/api/sync/changes", 401, 2);
    EXPECT_EQ(syncErrorOf([&] { client.changes(0); }), SyncError::signedOut());
}

TEST_F(SyncClientTest, AsksForMissingHashesInSortedBatchesOf500) {
    // An empty list is answered without a request.
    EXPECT_TRUE(client.missing({}).empty());
    EXPECT_TRUE(server.requests().empty());

    std::vector<std::string> hashes;
    for (int i = 0; i < 501; ++i)
        hashes.push_back(hashNumber(i));
    // A duplicate: 502 entries hold 501 different hashes, which make batches of 500 and 1. Sending
    // the duplicate too would show as 2 in the second batch.
    hashes.push_back(hashNumber(7));
    server.addRemote("held.md", "7");
    const auto missing = client.missing(hashes);
    // Of the 501 different hashes the server holds one, the content "7", which leaves 500.
    EXPECT_EQ(missing.size(), 500u);
    EXPECT_FALSE(missing.contains(hashNumber(7)));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The parsed bodies are kept in variables because the array pointers below point into them.
    const JSONValue firstBody = JSONValue::parse(requests[0].body);
    const JSONValue secondBody = JSONValue::parse(requests[1].body);
    const auto* first = firstBody.find("hashes")->asArray();
    const auto* second = secondBody.find("hashes")->asArray();
    ASSERT_EQ(first->size(), 500u);
    ASSERT_EQ(second->size(), 1u);
    std::vector<std::string> sent;
    for (const auto* batch : {first, second})
        for (const auto& h : *batch)
            sent.push_back(*h.asString());
    // The order is checked across both batches joined together, so the hashes must be sorted
    // before they are split.
    EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));

    // A reply that does not hold the list is no answer: never "nothing missing".
    for (const std::string body :
         {R"({"missing":"everything"})", R"({"missing":[1]})", "{}", R"({"missing":[)", ""}) {
        server.replyWith("/api/sync/missing", 200, body);
        EXPECT_EQ(syncErrorOf([&] { client.missing({hashNumber(1)}); }), SyncError::offline())
            << body;
    }
    // So is a stored upload's reply cut short.
    server.replyWith("/api/sync/blob/", 200, R"({"ok":tr)");
    EXPECT_EQ(syncErrorOf([&] { client.upload(syncHash("x"), "x"); }), SyncError::offline());
}

TEST_F(SyncClientTest, UploadsInOneRequestOrInPartsAndTheServiceChecksTheBytes) {
    // A single request may hold up to 1000 bytes, and larger content goes in parts of 400. Small
    // limits let the boundaries be tested with little data.
    const SyncClient small(transport, 1000, 400);
    // Exactly at the limit, so it still goes in one request. The content below is one byte longer
    // and is split into 400, 400 and 201.
    const std::string single(1000, 's');
    EXPECT_EQ(small.upload(syncHash(single), single), std::nullopt);
    EXPECT_EQ(server.blob(syncHash(single)), single);
    EXPECT_EQ(server.count("PUT", "/api/sync/blob/" + syncHash(single)), 1u);

    std::string parted(1001, 'p');
    // The last byte differs from the rest, so a lost or misplaced tail would change the stored
    // content.
    parted[1000] = 'q';
    EXPECT_EQ(small.upload(syncHash(parted), parted), std::nullopt);
    EXPECT_EQ(server.blob(syncHash(parted)), parted);
    std::vector<std::size_t> partSizes;
    // Searching backwards from position 0 tests whether the path starts with this text. Together
    // with PUT it picks out the requests that carry parts.
    for (const auto& r : server.requests())
        if (r.method == "PUT" && r.path.rfind("/api/sync/upload/", 0) == 0)
            partSizes.push_back(r.bodySize);
    EXPECT_EQ(partSizes, (std::vector<std::size_t>{400, 400, 201}));
    EXPECT_EQ(server.openUploads(), 0u);

    // Content the service already holds costs one request.
    server.clearRequests();
    EXPECT_EQ(small.upload(syncHash(parted), parted), std::nullopt);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(SyncClientTest, AFailingPartAbandonsTheUpload) {
    // Twelve bytes in parts of 4 make three parts, so the failure of part 2 falls in the middle of
    // the upload.
    const SyncClient small(transport, 10, 4);
    const std::string data = "0123456789ab";
    server.failWith("/api/sync/upload/up1/2", 500);
    EXPECT_EQ(syncErrorOf([&] { small.upload(syncHash(data), data); }), SyncError::offline());
    // The parts already sent would otherwise stay behind in an open upload on the service.
    EXPECT_EQ(server.count("DELETE", "/api/sync/upload/up1"), 1u);
    EXPECT_EQ(server.openUploads(), 0u);

    // The abandon failing too changes nothing of the error.
    server.failWith("/api/sync/upload/up2/2", 500);
    server.failWith("/api/sync/upload/up2", 500);
    EXPECT_EQ(syncErrorOf([&] { small.upload(syncHash(data), data); }), SyncError::offline());
    // One DELETE, although it failed: abandoning is attempted once and not repeated.
    EXPECT_EQ(server.count("DELETE", "/api/sync/upload/up2"), 1u);

    // A completion the service refuses is abandoned as well.
    server.replyWith("/api/sync/upload/up3/complete", 400, R"({"error":"bad-parts"})");
    // Here the refusal has a name the client can read, so it comes through as refused and not as
    // offline.
    EXPECT_EQ(syncErrorOf([&] { small.upload(syncHash(data), data); }),
              SyncError::refused(400, "bad-parts"));
    EXPECT_EQ(server.count("DELETE", "/api/sync/upload/up3"), 1u);
}

TEST_F(SyncClientTest, RefusalsForSpaceAndSize) {
    const std::string data = "some bytes";
    struct Case {
        std::string body;
        std::string reason;
    };
    // A 413 is returned as a reason and not thrown. "space" is reported when the body says so; an
    // unfamiliar name or an unreadable body falls back to "too-big".
    const Case cases[] = {{R"({"error":"space"})", "space"},
                          {R"({"error":"too-big"})", "too-big"},
                          {R"({"error":"other"})", "too-big"},
                          {"<html>", "too-big"}};
    for (const auto& c : cases) {
        server.replyWith("/api/sync/blob/", 413, c.body);
        EXPECT_EQ(client.upload(syncHash(data), data), c.reason) << c.body;
    }
    // Ten bytes do not fit into the three left. The client with a limit of 4 sends them in parts,
    // the other in one request, and both must report the same reason.
    server.setSpaceLeft(3);
    const SyncClient small(transport, 4, 2);
    EXPECT_EQ(small.upload(syncHash(data), data), "space");
    EXPECT_EQ(client.upload(syncHash(data), data), "space");
    // A wrong hash is no matter of space or size, so this refusal is thrown, unlike the ones
    // above.
    server.replyWith("/api/sync/blob/", 400, R"({"error":"hash-mismatch"})");
    EXPECT_EQ(syncErrorOf([&] { client.upload(syncHash("other"), data); }),
              SyncError::refused(400, "hash-mismatch"));
}

TEST_F(SyncClientTest, HashesGoIntoAURLOnlyWhenWellFormed) {
    // A hash must be 64 lower-case hex digits before it becomes part of a path. The fourth value
    // has the right length, 60 letters and 4 more characters, but contains an escaped slash, so
    // checking the length alone would not do.
    for (const std::string& bad : {std::string(64, 'A'), std::string(63, 'a'), std::string("../x"),
                                   std::string(60, 'a') + "%2F.", std::string()}) {
        // Status 0 stands for a refusal by the client itself, before a request is made; the empty
        // request log below confirms it.
        EXPECT_EQ(syncErrorOf([&] { client.blob(bad); }), SyncError::refused(0, "bad-hash"));
        EXPECT_EQ(syncErrorOf([&] { client.upload(bad, "x"); }), SyncError::refused(0, "bad-hash"));
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(SyncClient::isHash(syncHash("x")));
}

TEST_F(SyncClientTest, DownloadsBlobsAsTheyCame) {
    // The length is given because the content starts with a zero byte, where a C string would end.
    const std::string bytes("\0\x01binary\xff", 9);
    server.addRemote("a.bin", bytes, "other");
    EXPECT_EQ(client.blob(syncHash(bytes)), bytes);
    EXPECT_EQ(syncErrorOf([&] { client.blob(syncHash("absent")); }),
              SyncError::refused(404, "not-found"));
    // The body is not JSON, so no reason can be read from it, but the status is kept.
    server.replyWith("/api/sync/blob/", 404, "gone");
    EXPECT_EQ(syncErrorOf([&] { client.blob(syncHash("absent")); }),
              SyncError::refused(404, "unknown"));
}

TEST_F(SyncClientTest, CommitRepliesBecomeOutcomes) {
    struct Case {
        int status;
        std::string body;
        SyncCommit outcome;
    };
    const RemoteFile current{"a.md", 3, "h", 1, "text", false, 9};
    // A conflict stays a conflict when its current file is null, absent or unreadable; just the
    // file is left out. In the same way the last row keeps its reason and drops a path that is not
    // text.
    const Case cases[] = {
        {200, R"({"ok":true,"version":7})", {SyncCommit::Ok{7}}},
        {409, R"({"error":"conflict","current":null})", {SyncCommit::Conflict{}}},
        {409, R"({"error":"conflict"})", {SyncCommit::Conflict{}}},
        {409,
         R"({"error":"conflict","current":{"path":"a.md","version":3,"hash":"h","size":1,"kind":"text","deleted":false,"seq":9}})",
         {SyncCommit::Conflict{current}}},
        {409, R"({"error":"conflict","current":{"path":"a.md"}})", {SyncCommit::Conflict{}}},
        {409,
         R"({"error":"case-clash","path":"A.md"})",
         {SyncCommit::Refused{"case-clash", "A.md"}}},
        {400, R"({"error":"bad-path","path":7})", {SyncCommit::Refused{"bad-path", std::nullopt}}},
    };
    for (const auto& c : cases) {
        server.replyWith("/api/sync/commit", c.status, c.body);
        EXPECT_EQ(client.commit("a.md", 2, "h", 1, "text", false), c.outcome) << c.body;
    }
    server.failWith("/api/sync/commit", 500);
    EXPECT_EQ(syncErrorOf([&] { client.commit("a.md", 2, "h", 1, "text", false); }),
              SyncError::offline());
    // A refusal is final only when its body names it; a reply damaged on its way is tried
    // again.
    const std::pair<int, std::string> damaged[] = {
        {200, R"({"ok":true})"}, {200, R"({"ok":true,"vers)"}, {404, ""}, {404, "<html>"},
        {409, R"({"err)"},       {400, R"({"error":7})"}};
    // An ok without a version counts as damaged too, because the caller would not learn which
    // version to base its next commit on.
    for (const auto& [status, body] : damaged) {
        server.replyWith("/api/sync/commit", status, body);
        EXPECT_EQ(syncErrorOf([&] { client.commit("a.md", 2, "h", 1, "text", false); }),
                  SyncError::offline())
            << status << " " << body;
    }
}

TEST_F(SyncClientTest, CommitsAgainstTheServiceCheckTheBase) {
    const std::string bytes = "lyrics";
    const std::string hash = syncHash(bytes);
    // No base version means the file is expected to be new. The content has not been uploaded yet,
    // so the service refuses to refer to it.
    EXPECT_EQ(client.commit("S.cwso/lyrics.md", std::nullopt, hash, 6, "text", false),
              (SyncCommit{SyncCommit::Refused{"not-found", std::nullopt}}));
    ASSERT_EQ(client.upload(hash, bytes), std::nullopt);
    EXPECT_EQ(client.commit("S.cwso/lyrics.md", std::nullopt, hash, 6, "text", false),
              (SyncCommit{SyncCommit::Ok{1}}));
    // The same commit again is stale, because version 1 now exists. The conflict brings the
    // server's record along, so the caller sees what it collided with.
    const auto stale = client.commit("S.cwso/lyrics.md", std::nullopt, hash, 6, "text", false);
    EXPECT_EQ(stale, (SyncCommit{SyncCommit::Conflict{server.file("S.cwso/lyrics.md")}}));
    // A path that differs in case alone is refused, and the reply names the path already in use.
    EXPECT_EQ(client.commit("s.cwso/Lyrics.md", std::nullopt, hash, 6, "text", false),
              (SyncCommit{SyncCommit::Refused{"case-clash", "S.cwso/lyrics.md"}}));
    // A deletion is a commit on version 1 with no hash and size 0. It makes version 2 and does not
    // erase the file's record.
    EXPECT_EQ(client.commit("S.cwso/lyrics.md", 1, std::nullopt, 0, "text", true),
              (SyncCommit{SyncCommit::Ok{2}}));
    const auto sent = JSONValue::parse(server.requests().back().body);
    // The missing hash goes out as an explicit null.
    EXPECT_TRUE(sent.find("hash")->isNull());
    EXPECT_EQ(*sent.find("base"), JSONValue(1));
    const auto feed = client.changes(0);
    // Two entries for the two accepted commits; the refused and conflicting ones left nothing in
    // the feed.
    ASSERT_EQ(feed.changes.size(), 2u);
    EXPECT_TRUE(feed.changes.back().file.deleted);
}

// Records what the client sends and answers as the service would, without a network:
// large contents stay in this process.
class RecordingTransport : public SyncTransport {
  public:
    // Keeps the size of a body and not its bytes, so recording parts of 50 MB costs no copies.
    struct Sent {
        std::string method;
        std::string path;
        std::size_t size;
    };
    // Mutable because send is const in the interface, yet here it has to record requests and use
    // up replies.
    mutable std::vector<Sent> sent;
    mutable std::deque<CloudReply> replies;

    CloudReply send(const std::string& method, const std::string& path,
                    const std::optional<std::string>& body, const std::optional<std::string>&,
                    std::stop_token) const override {
        sent.push_back({method, path, body ? body->size() : 0});
        // Once the scripted replies are used up, this one answer has the fields a part needs and
        // also serves as a plain ok for a stored blob or a completion.
        if (replies.empty()) return {R"({"ok":true,"partNumber":1,"etag":"e"})", 200};
        CloudReply reply = replies.front();
        replies.pop_front();
        return reply;
    }
};

TEST(SyncClientParts, ContentAboveTheSingleLimitGoesInPartsOfTheConfiguredSize) {
    const auto transport = std::make_shared<RecordingTransport>();
    const SyncClient client(transport);
    // The hash does not belong to the content. That is enough here, since nothing on this path
    // compares the two.
    const std::string hash = syncHash("stand-in");

    // Just the opening reply needs scripting, for its upload ID; the default answer covers the
    // rest.
    transport->replies = {{R"({"uploadId":"U"})", 200}};
    // 120,000,000 bytes make parts of 50, 50 and 20 million. With the opening and the completion
    // that is five requests.
    const std::string large(120'000'000, 'x');
    EXPECT_EQ(client.upload(hash, large), std::nullopt);
    ASSERT_EQ(transport->sent.size(), 5u);
    EXPECT_EQ(transport->sent[0].path, "api/sync/upload");
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(transport->sent[i].path, "api/sync/upload/U/" + std::to_string(i));
    EXPECT_EQ(transport->sent[1].size, 50'000'000u);
    EXPECT_EQ(transport->sent[2].size, 50'000'000u);
    EXPECT_EQ(transport->sent[3].size, 20'000'000u);
    EXPECT_EQ(transport->sent[4].path, "api/sync/upload/U/complete");

    transport->sent.clear();
    // Exactly 90,000,000 bytes is the largest content that still goes in one request.
    EXPECT_EQ(client.upload(hash, std::string_view(large).substr(0, 90'000'000)), std::nullopt);
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0].method, "PUT");
    EXPECT_EQ(transport->sent[0].size, 90'000'000u);

    transport->sent.clear();
    transport->replies = {{R"({"uploadId":"V"})", 200}};
    // One byte over the limit gives parts of 50,000,000 and 40,000,001 bytes, so four requests in
    // all.
    EXPECT_EQ(client.upload(hash, std::string_view(large).substr(0, 90'000'001)), std::nullopt);
    EXPECT_EQ(transport->sent.size(), 4u);
}

TEST(SyncClientParts, PartRecordsEchoTheServiceValues) {
    const auto transport = std::make_shared<RecordingTransport>();
    const SyncClient client(transport, 2, 2);
    // The limit of 2 splits "abc" into "ab" and "c". The four replies answer the opening, the two
    // parts and the completion in that order.
    transport->replies = {{R"({"uploadId":"U"})", 200},
                          {R"({"partNumber":"one","etag":{"x":1}})", 200},
                          {R"({"partNumber":2})", 200},
                          {R"({"ok":true})", 200}};
    std::string completion;
    // Wraps the recording transport to catch the completion's body, since the recorder itself
    // keeps only sizes.
    class Capturing : public SyncTransport {
      public:
        Capturing(std::shared_ptr<RecordingTransport> inner, std::string& body)
            : inner_(std::move(inner)), body_(body) {}
        CloudReply send(const std::string& method, const std::string& path,
                        const std::optional<std::string>& body,
                        const std::optional<std::string>& type,
                        std::stop_token stop) const override {
            if (path.ends_with("/complete")) body_ = *body;
            return inner_->send(method, path, body, type, stop);
        }

      private:
        std::shared_ptr<RecordingTransport> inner_;
        // Refers to the test's own string, which is declared earlier and so outlives the client
        // that holds this transport.
        std::string& body_;
    };
    const SyncClient capturing(std::make_shared<Capturing>(transport, completion), 2, 2);
    EXPECT_EQ(capturing.upload(syncHash("abc"), "abc"), std::nullopt);
    // Whatever the service sent for a part goes back unchanged, even a number as text or an object
    // as etag. A missing etag is sent as null.
    EXPECT_EQ(JSONValue::parse(completion),
              JSONValue::parse(R"({"parts":[{"etag":{"x":1},"partNumber":"one"},
                                            {"etag":null,"partNumber":2}]})"));
}

}  // namespace
}  // namespace cadrillo
