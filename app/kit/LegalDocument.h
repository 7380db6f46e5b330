#pragma once

// The legal texts the application ships, and the view that shows one. The library
// window provides that view; until it does, the document's Markdown is shown as it is.

#include <QString>

#include <array>
#include <functional>
#include <string_view>

class QWidget;

namespace cadrillo {

enum class LegalDocument { privacy, terms, acknowledgements };

inline constexpr std::array<LegalDocument, 3> allLegalDocuments{
    LegalDocument::privacy, LegalDocument::terms, LegalDocument::acknowledgements};

// The resource name: "PrivacyPolicy", "TermsOfUse", "Acknowledgements".
std::string_view resourceName(LegalDocument document);

using LegalDocumentViewFactory = std::function<QWidget*(LegalDocument document, QWidget* parent)>;
void setLegalDocumentViewFactory(LegalDocumentViewFactory factory);
// The registered view of the document, or the plain one.
QWidget* makeLegalDocumentView(LegalDocument document, QWidget* parent);

}  // namespace cadrillo
