/*
 * Builds the view of a legal text. A registered factory makes it if there is one; otherwise a text
 * browser shows the Markdown file that resourceName() names in the bundle's resources folder. The
 * factory is looked up at each call, so views made before it was set stay as they are.
 */
#include "app/kit/LegalDocument.h"

#include <QFile>
#include <QTextBrowser>

#include "app/base/AppBundle.h"

namespace cadrillo {

namespace {

// A static inside the function exists from its first use, whatever the order in which other
// statics start.
LegalDocumentViewFactory& factory() {
    static LegalDocumentViewFactory registered;
    return registered;
}

}  // namespace

std::string_view resourceName(LegalDocument document) {
    switch (document) {
        case LegalDocument::privacy:
            return "PrivacyPolicy";
        case LegalDocument::terms:
            return "TermsOfUse";
        case LegalDocument::acknowledgements:
            return "Acknowledgements";
    }
    return "";
}

void setLegalDocumentViewFactory(LegalDocumentViewFactory made) {
    factory() = std::move(made);
}

QWidget* makeLegalDocumentView(LegalDocument document, QWidget* parent) {
    if (factory()) return factory()(document, parent);
    auto* view = new QTextBrowser(parent);
    view->setOpenExternalLinks(true);
    // Stays as the text when there is no resources folder or the file can't be opened.
    QString text = QStringLiteral("This page couldn't be found.");
    if (const auto resources = AppBundle::resourcesFolder()) {
        const std::string name = std::string(resourceName(document)) + ".md";
        QFile file(QString::fromStdString((*resources / name).string()));
        if (file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.readAll());
    }
    view->setMarkdown(text);
    return view;
}

}  // namespace cadrillo
