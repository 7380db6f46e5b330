#pragma once

// The screen of a signed-out account: three ways to sign in (all continue in the
// desktop browser), the folder library instead, and the terms and privacy policy.
// While a sign-in waits for the browser only a spinner, a line and Cancel show.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/kit/LegalDocument.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace cadrillo {

class CloudButton;
class CloudNotice;

class SignInView : public QWidget {
    Q_OBJECT

  public:
    struct Fields {
        std::optional<QString> notice;
        bool signingIn = false;
        std::function<void()> onGoogle;
        std::function<void()> onEmail;
        std::function<void()> onApple;  // none: no Apple button
        bool hasFolderLibrary = false;
        std::function<void()> onUseFolder;  // none: no folder link
        std::function<void()> onCancel;     // none: no Cancel while signing in
    };

    static const QString signingInText;

    explicit SignInView(Fields fields, QWidget* parent = nullptr);

    void setNotice(std::optional<QString> notice);
    void setSigningIn(bool signingIn);
    void setHasFolderLibrary(bool has);

    // The legal document whose sheet is open.
    const std::optional<LegalDocument>& legal() const { return legal_; }
    void setLegal(std::optional<LegalDocument> document);
    QDialog* legalSheet() const { return sheet_; }

    CloudNotice* notice() const { return notice_; }
    CloudButton* button(const QString& title) const;
    QPushButton* folderLink() const { return folderLink_; }
    QPushButton* termsLink() const { return terms_; }
    QPushButton* privacyLink() const { return privacy_; }
    QWidget* idlePage() const { return idle_; }
    QWidget* waitingPage() const { return waiting_; }

  private:
    void buildIdle(QVBoxLayout* layout);
    void buildWaiting(QVBoxLayout* layout);
    void updateFolderTitle();

    Fields fields_;
    std::optional<LegalDocument> legal_;
    QStackedLayout* pages_ = nullptr;
    QWidget* idle_ = nullptr;
    QWidget* waiting_ = nullptr;
    CloudNotice* notice_ = nullptr;
    QWidget* noticeSpace_ = nullptr;
    QPushButton* folderLink_ = nullptr;
    QPushButton* terms_ = nullptr;
    QPushButton* privacy_ = nullptr;
    QPointer<QDialog> sheet_;
};

// A plain text button in the system font (for links under the buttons).
QPushButton* textButton(const QString& title, double size, std::function<QColor()> color,
                        QWidget* parent = nullptr);

}  // namespace cadrillo
