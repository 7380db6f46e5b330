/*
 * Builds a whole legal page as a column of labels, once, in the constructor. The text is read and
 * cut into non-blank lines, and the start of each line decides which kind of label it becomes; the
 * acknowledgements then get a list of licences that fold open. A file that can't be read yields a
 * sentence shown in its place, so the page is built either way. The labels are also gathered into
 * headings and body, which the tone callback at the end uses to colour them.
 */
#include "app/window/LegalDocumentView.h"

#include <QFile>
#include <QLabel>
#include <QStringDecoder>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/base/AppBundle.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo {

namespace {

// Gives nothing both for a file that doesn't open and for bytes that are not valid UTF-8. An empty
// file is no failure: it gives an empty string.
std::optional<QString> readUTF8(const std::filesystem::path& file) {
    QFile opened(QString::fromStdString(file.string()));
    if (!opened.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = opened.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The call returns a proxy, and the decoding runs when that is converted to QString. The type
    // must stay written out: with auto, hasError would be asked before a byte was decoded.
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// With the folder /res, fonts/Anton-OFL.txt becomes /res/fonts/Anton-OFL.txt, while a path under
// /usr stays as it is. With no folder a relative path is returned unchanged and is then looked up
// from the working directory.
std::filesystem::path resolved(const std::filesystem::path& file,
                               const std::optional<std::filesystem::path>& resources) {
    if (file.is_absolute() || !resources) return file;
    return *resources / file;
}

QLabel* textLine(const QString& text, Qt::TextFormat format, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The caller names the format so that QLabel doesn't guess it: in plain text, characters such
    // as < and & show as written.
    label->setTextFormat(format);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    label->setOpenExternalLinks(true);
    return label;
}

// A Markdown line as rich text; a line Markdown makes nothing of shows as written.
QLabel* markdownLine(const QString& line, QWidget* parent) {
    // Each line is parsed in a document of its own, so Markdown that spans several lines is not
    // joined.
    QTextDocument document;
    document.setMarkdown(line, QTextDocument::MarkdownDialectGitHub);
    QString html = document.toHtml();
    if (document.isEmpty()) return textLine(line, Qt::PlainText, systemFont(14), parent);
    return textLine(html, Qt::RichText, systemFont(14), parent);
}

}  // namespace

const std::vector<LegalDocumentView::Licence>& LegalDocumentView::licences() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order here is the order on the page.
    static const std::vector<Licence> all{
        {QStringLiteral("Anton"), "fonts/Anton-OFL.txt"},
        {QStringLiteral("Courier Prime"), "fonts/CourierPrime-OFL.txt"},
        {QStringLiteral("Bravura"), "fonts/bravura/LICENSE.txt"},
        {QStringLiteral("FluidR3 GM SoundFont"), "/usr/share/doc/fluid-soundfont-gm/copyright"},
        {QStringLiteral("Basic Pitch"), "models/basic-pitch/LICENSE"},
    };
    return all;
}

std::vector<QString> LegalDocumentView::lines(
    LegalDocument document, const std::optional<std::filesystem::path>& resources) {
    const std::string name = std::string(resourceName(document)) + ".md";
    // Without a folder nothing is read, and the page shows the sentence below as an ordinary
    // paragraph.
    const auto text = resources ? readUTF8(*resources / name) : std::nullopt;
    if (!text) return {QStringLiteral("This page couldn't be found.")};
    std::vector<QString> kept;
    for (const QString& line : text->split(QChar(u'\n'))) {
        // Blank means only spaces and tabs; a carriage return stays part of its line.
        bool blank = true;
        for (const QChar c : line)
            if (c != u' ' && c != u'\t') blank = false;
        // Lines are kept untrimmed, so an indented "# " is not taken for a heading later. A file
        // of blank lines only gives an empty list, not the sentence above.
        if (!blank) kept.push_back(line);
    }
    return kept;
}

QString LegalDocumentView::licenceText(const std::filesystem::path& file,
                                       const std::optional<std::filesystem::path>& resources) {
    const auto text = readUTF8(resolved(file, resources));
    return text ? *text : QStringLiteral("The license file couldn't be found.");
}

LegalDocumentView::LegalDocumentView(LegalDocument document,
                                     std::optional<std::filesystem::path> resources,
                                     QWidget* parent)
    : QScrollArea(parent) {
    // Settled once here, so the document and the licences are looked up in the same folder.
    if (!resources) resources = AppBundle::resourcesFolder();
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* page = new QWidget;
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(28, 28, 28, 28);
    auto* content = new QWidget(page);
    content->setMaximumWidth(640);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    std::vector<QLabel*> headings;
    std::vector<QLabel*> body;
    for (const QString& line : lines(document, resources)) {
        QLabel* shown;
        // The space is part of the test, so "## Terms" doesn't match here and reaches the next
        // branch as a subheading. Deeper headings such as "### " match neither and go through
        // Markdown as body lines.
        if (line.startsWith(QStringLiteral("# "))) {
            shown = textLine(line.mid(2), Qt::PlainText, Font::title(32), content);
            headings.push_back(shown);
        } else if (line.startsWith(QStringLiteral("## "))) {
            shown = textLine(line.mid(3), Qt::PlainText, systemFont(17, QFont::DemiBold), content);
            shown->setContentsMargins(0, 10, 0, 0);
            headings.push_back(shown);
        } else if (line.startsWith(QStringLiteral("- "))) {
            // The dash is replaced before parsing, so Markdown sees a paragraph and not a list: "-
            // *a* b" is parsed as "•  *a* b".
            shown = markdownLine(QStringLiteral("•  ") + line.mid(2), content);
            body.push_back(shown);
        } else {
            shown = markdownLine(line, content);
            body.push_back(shown);
        }
        // Only the document's own lines are recorded; the licence list below is not part of
        // shownLines().
        shown_.push_back(shown);
        column->addWidget(shown);
    }
    if (document == LegalDocument::acknowledgements) {
        auto* list = new QWidget(content);
        auto* listColumn = new QVBoxLayout(list);
        listColumn->setContentsMargins(0, 0, 0, 0);
        listColumn->setSpacing(8);
        auto* title = textLine(QStringLiteral("Licences"), Qt::PlainText,
                               systemFont(17, QFont::DemiBold), list);
        title->setContentsMargins(0, 10, 0, 0);
        headings.push_back(title);
        listColumn->addWidget(title);
        for (const Licence& licence : licences()) {
            auto* toggle = new QToolButton(list);
            toggle->setText(licence.name);
            toggle->setCheckable(true);
            toggle->setAutoRaise(true);
            toggle->setArrowType(Qt::RightArrow);
            toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            // Every licence is read while the page is built, and its toggle only shows or hides
            // the finished label.
            auto* text = textLine(licenceText(licence.file, resources), Qt::PlainText,
                                  Font::text(Font::caption), list);
            text->setContentsMargins(0, 6, 0, 6);
            // An explicit hide is needed: otherwise the label would appear together with its
            // parent, though its toggle starts unchecked.
            text->hide();
            connect(toggle, &QToolButton::toggled, text, [toggle, text](bool open) {
                text->setVisible(open);
                toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            });
            listColumn->addWidget(toggle);
            listColumn->addWidget(text);
            Color::followTone(toggle, [toggle, text] {
                Color::setTextColor(toggle, Color::mutedInk());
                Color::setTextColor(text, Color::mutedInk());
            });
        }
        column->addWidget(list);
    }
    // Takes up the spare height when the page is shorter than the view, keeping the lines together
    // at the top.
    column->addStretch(1);
    outer->addWidget(content, 1);
    outer->addStretch(0);
    // The page was made without a parent; from here the scroll area owns it and deletes it with
    // all its labels.
    setWidget(page);
    // The two lists are captured by copy because the callback outlives the constructor's local
    // variables.
    Color::followTone(this, [this, page, headings, body] {
        QPalette ground = palette();
        ground.setColor(QPalette::Window, Color::ground());
        setPalette(ground);
        page->setAutoFillBackground(true);
        page->setPalette(ground);
        for (QLabel* heading : headings)
            Color::setTextColor(heading, Color::ink());
        for (QLabel* line : body)
            Color::setTextColor(line, Color::inkTone(0.9));
    });
}

}  // namespace cadrillo
