/*
 * Runs one HTTP request through libcurl, from start to end, on the calling thread. send() checks
 * the stop token and the URL, sets up a fresh easy handle, lets curl call back into collect() for
 * reply bytes and checkStop() for cancellation, then turns curl's result into a reply or an
 * exception. The options are only read, and each call owns its handle, header list and buffer, so
 * concurrent calls share no changing state here.
 */
#include "core/cloud/CloudSession.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "core/cloud/CloudError.h"
#include "core/cloud/CloudURL.h"
#include "core/model/UserError.h"

namespace cadrillo {

namespace {

// curl's global setup has to be done before easy handles are made; call_once makes sessions built
// on several threads wait for the one run.
void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Collected {
    std::string body;
    std::size_t limit = 0;
};

// The subtraction cannot wrap, because the body never grows past the limit: with a limit of 10 and
// 8 bytes held, 2 more fit, while 3 return 0 and end in a write error.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
    auto* collected = static_cast<Collected*>(target);
    // Taking less than was offered stops the transfer.
    if (size * count > collected->limit - collected->body.size()) return 0;
    collected->body.append(data, size * count);
    return size * count;
}

// A nonzero return makes curl_easy_perform end with CURLE_ABORTED_BY_CALLBACK, which send()
// reports as Cancelled.
int checkStop(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

}  // namespace

CloudSession::CloudSession() : CloudSession(Options{}) {}

CloudSession::CloudSession(Options options) : options_(std::move(options)) {
    initialiseOnce();
}

CloudReply CloudSession::send(const CloudRequest& request, std::stop_token stop) const {
    if (stop.stop_requested()) throw Cancelled();
    // Tokens never travel in the clear: refuse before anything is sent.
    if (!CloudURL::mayCarryTokens(request.url)) throw CloudError::unreachable();

    std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
    if (!easy) throw CloudError::unreachable();
    CURL* h = easy.get();

    curl_slist* raw = nullptr;
    const auto addHeader = [&](const std::string& line) {
        if (curl_slist* next = curl_slist_append(raw, line.c_str())) raw = next;
    };
    for (const auto& [name, value] : request.headers)
        addHeader(name + ": " + value);
    // No "Expect: 100-continue" wait before large bodies, and no form type of curl's own.
    addHeader("Expect:");
    if (!request.headers.contains("Content-Type")) addHeader("Content-Type:");
    // curl stores only the pointer to this list, so the list has to live until the transfer is
    // over.
    std::unique_ptr<curl_slist, ListFree> headers(raw);

    Collected collected{{}, options_.maxReplySize};
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect target would not have passed the mayCarryTokens check above, yet would get the
    // request.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (options_.certificates) curl_easy_setopt(h, CURLOPT_CAINFO, options_.certificates->c_str());
    // Loopback is never reached through a proxy.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.0/8,::1");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options_.connectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.requestTimeout.count()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &collected);
    // Without this curl never calls the progress function, and a stop request would go unnoticed
    // during a transfer.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &checkStop);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &stop);

    if (request.body) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body->size()));
        // curl does not copy these bytes: they stay in the request, which outlives the transfer.
        // The explicit size lets them contain zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    // The override changes only the method's name: a PUT with a body is set up as a POST, a DELETE
    // without one as a GET.
    if (request.method != (request.body ? "POST" : "GET"))
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());

    const CURLcode result = curl_easy_perform(h);
    if (result == CURLE_ABORTED_BY_CALLBACK) throw Cancelled();
    if (result != CURLE_OK) throw CloudError::unreachable();

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return {std::move(collected.body), static_cast<int>(status)};
}

}  // namespace cadrillo
