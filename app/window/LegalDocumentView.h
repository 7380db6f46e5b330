#pragma once

// A legal text the application ships, read-only in a scrolling view: its Markdown lines
// as headings, subheadings, bullets and paragraphs; the acknowledgements end with the
// licences of what the application installs beside itself, each in a group that opens.

#include <QScrollArea>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/LegalDocument.h"

namespace cadrillo {

class LegalDocumentView : public QScrollArea {
    Q_OBJECT

  public:
    struct Licence {
        QString name;
        // The licence's text file, under the resources folder unless absolute.
        std::filesystem::path file;
    };
    // What the setup installs: the fonts, the SoundFont and the note model.
    static const std::vector<Licence>& licences();

    explicit LegalDocumentView(LegalDocument document,
                               std::optional<std::filesystem::path> resources = std::nullopt,
                               QWidget* parent = nullptr);

    // The document's lines that are not blank, as read; "This page couldn't be found."
    // when its resource is missing or not UTF-8.
    static std::vector<QString> lines(LegalDocument document,
                                      const std::optional<std::filesystem::path>& resources);
    static QString licenceText(const std::filesystem::path& file,
                               const std::optional<std::filesystem::path>& resources);

    // The widgets of the shown lines, in order.
    const std::vector<QWidget*>& shownLines() const { return shown_; }

  private:
    std::vector<QWidget*> shown_;
};

}  // namespace cadrillo
