/*
 * Builds request URLs and decides which URLs may receive tokens. curl's URL parser splits the
 * texts, so the checks judge scheme, host and user info as curl itself reads them. appending()
 * takes only the origin and the base path from curl and joins the rest by hand, while
 * mayCarryTokens() and isServiceBase() only inspect the parts. Nothing is kept between calls.
 */
#include "core/cloud/CloudURL.h"

#include <curl/curl.h>

#include <memory>

namespace cadrillo::CloudURL {

namespace {

struct URLHandleFree {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using URLHandle = std::unique_ptr<CURLU, URLHandleFree>;

// curl allocates the text it hands out; the destructor releases it on every way out of part(),
// including the failing ones.
struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The byte has to be unsigned so that both halves index the table within 0 to 15: "/" is 0x2F and
// becomes "%2F".
void appendEscape(std::string& out, unsigned char c) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[c >> 4];
    out += digits[c & 15];
}

// A path component as a URL path holds it: unreserved characters, sub-delimiters, ":"
// and "@" stay, so do well-formed escapes; the rest is escaped.
std::string pathComponent(std::string_view text) {
    // "%" is not in this list because it stays only in front of two hex digits: "%41" is kept
    // whole, while "100%" becomes "100%25".
    static constexpr std::string_view kept = "!$&'()*+,;=:@";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isUnreserved(c) || kept.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else if (c == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) &&
                   isHexDigit(text[i + 2])) {
            out += text.substr(i, 3);
            i += 2;
        } else {
            appendEscape(out, c);
        }
    }
    return out;
}

// With flags 0 curl guesses no scheme, so a text such as "example.com/a" gives a null handle.
URLHandle parse(const std::string& url) {
    URLHandle handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return nullptr;
    return handle;
}

std::optional<std::string> part(CURLU* handle, CURLUPart which) {
    CurlText text;
    if (curl_url_get(handle, which, &text.text, 0) != CURLUE_OK || !text.text) return std::nullopt;
    return std::string(text.text);
}

bool isLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8 written as four decimal parts.
    if (host.rfind("127.", 0) != 0) return false;
    int parts = 0;
    std::size_t start = 0;
    // The "<=" lets the empty piece after a trailing dot be seen, so "127.0.0.1." is refused.
    while (start <= host.size()) {
        const std::size_t end = std::min(host.find('.', start), host.size());
        const std::string_view piece(host.data() + start, end - start);
        if (piece.empty() || piece.size() > 3) return false;
        int value = 0;
        for (char c : piece) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return false;
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

}  // namespace

std::string percentEncoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c))
            out += ch;
        else
            appendEscape(out, c);
    }
    return out;
}

std::string escapedBytes(std::string_view text) {
    std::string out;
    out.reserve(3 * text.size());
    for (char ch : text)
        appendEscape(out, static_cast<unsigned char>(ch));
    return out;
}

std::optional<std::string> appending(const std::string& base, std::string_view path,
                                     const std::vector<QueryItem>& items) {
    std::optional<std::string_view> queryText;
    // The query is cut off the path in any case, so its "?" is not escaped as part of a component;
    // its text is used only when there are no items.
    if (const auto mark = path.find('?'); mark != std::string_view::npos) {
        queryText = path.substr(mark + 1);
        path = path.substr(0, mark);
    }
    const URLHandle handle = parse(base);
    if (!handle) return std::nullopt;

    std::string newPath = part(handle.get(), CURLUPART_PATH).value_or("/");
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        // A slash is added only where none stands, so the base "/v1" or "/v1/" with the path
        // "api/sync" or "/api/sync" gives "/v1/api/sync". Empty components collapse the same way.
        if (newPath.empty() || newPath.back() != '/') newPath += '/';
        newPath += pathComponent(path.substr(start, end - start));
        start = end + 1;
    }
    std::optional<std::string> query;
    if (!items.empty()) {
        query.emplace();
        for (const auto& [name, value] : items) {
            // Names and values are escaped separately, so their own "&" and "=" cannot split an
            // item: the name "a b" with the value "1&2" gives "a%20b=1%262".
            if (!query->empty()) *query += '&';
            *query += percentEncoded(name) + '=' + percentEncoded(value);
        }
    } else if (queryText) {
        query = std::string(*queryText);
    }
    // curl gives the origin; path and query are joined here so that their escapes
    // stay exactly as written.
    if (curl_url_set(handle.get(), CURLUPART_PATH, "/", 0) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_QUERY, nullptr, 0) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK)
        return std::nullopt;
    auto origin = part(handle.get(), CURLUPART_URL);
    if (!origin || origin->empty() || origin->back() != '/') return std::nullopt;
    origin->pop_back();
    std::string url = *origin + newPath;
    if (query) url += '?' + *query;
    return url;
}

bool mayCarryTokens(const std::string& url) {
    const URLHandle handle = parse(url);
    if (!handle) return false;
    // User info is refused before the scheme is looked at, so even an https URL with a user name
    // fails.
    if (part(handle.get(), CURLUPART_USER) || part(handle.get(), CURLUPART_PASSWORD)) return false;
    const auto scheme = part(handle.get(), CURLUPART_SCHEME);
    const auto host = part(handle.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty()) return false;
    if (*scheme == "https") return true;
    return *scheme == "http" && isLoopbackHost(*host);
}

bool isServiceBase(const std::string& url) {
    if (!mayCarryTokens(url)) return false;
    const URLHandle handle = parse(url);
    return !part(handle.get(), CURLUPART_QUERY) && !part(handle.get(), CURLUPART_FRAGMENT);
}

}  // namespace cadrillo::CloudURL
