#pragma once

// What a song page card holds for the file it shows: its text, the failure to show,
// or word that the file is still on its way from the cloud sync.

#include <string>
#include <utility>

namespace cadrillo {

class SectionLoad {
  public:
    enum class Kind { loaded, failed, arriving };

    // The file's text; empty when the file does not exist.
    static SectionLoad loaded(std::string text) {
        return SectionLoad(Kind::loaded, std::move(text));
    }
    // Reading failed; the text is the message shown.
    static SectionLoad failed(std::string message) {
        return SectionLoad(Kind::failed, std::move(message));
    }
    static SectionLoad arriving() { return SectionLoad(Kind::arriving, {}); }

    Kind kind() const { return kind_; }
    bool isLoaded() const { return kind_ == Kind::loaded; }
    // The text of `loaded` or the message of `failed`; empty for `arriving`.
    const std::string& text() const { return text_; }

    friend bool operator==(const SectionLoad&, const SectionLoad&) = default;

  private:
    SectionLoad(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

}  // namespace cadrillo
