#pragma once

// The Settings window: eight preferences bound straight to their settings keys (a
// change is written the moment the control changes) and the legal documents. It makes
// no model.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string_view>

#include "app/base/SideButtonActions.h"
#include "app/kit/LegalDocument.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace cadrillo {

class Stepper;
class ToggleSwitch;
class UserDefaults;

class SettingsView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int viewWidth = 600;
    static constexpr int viewHeight = 640;
    static constexpr int sheetWidth = 520;
    static constexpr int sheetHeight = 560;
    static constexpr double nudgeLimit = 200;

    static constexpr std::string_view lyricsUseSystemFontKey = "lyricsUseSystemFont";
    static constexpr std::string_view latencyNudgeKey = "recordingLatencyNudgeMs";
    static constexpr std::string_view limitDraggingKey = "pianoRoll.limitDragging";
    static constexpr std::string_view backClickKey = SideButtons::backClickKey;
    static constexpr std::string_view forwardClickKey = SideButtons::forwardClickKey;
    static constexpr std::string_view backWheelKey = SideButtons::backWheelKey;
    static constexpr std::string_view forwardWheelKey = SideButtons::forwardWheelKey;

    explicit SettingsView(UserDefaults& defaults, QWidget* parent = nullptr);

    // "Line-up nudge: " + the value as a whole number toward zero + " ms"; a value that
    // is not a finite number shows as 0.
    static QString nudgeLabel(double milliseconds);

    ToggleSwitch* lyricsSwitch() const { return lyrics_; }
    QLineEdit* deviceNameField() const { return deviceName_; }
    ToggleSwitch* limitDraggingSwitch() const { return limitDragging_; }
    QComboBox* backClickPicker() const { return backClick_; }
    QComboBox* backWheelPicker() const { return backWheel_; }
    QComboBox* forwardClickPicker() const { return forwardClick_; }
    QComboBox* forwardWheelPicker() const { return forwardWheel_; }
    Stepper* nudgeStepper() const { return nudge_; }
    QPushButton* documentButton(LegalDocument document) const;
    const std::optional<LegalDocument>& showingDocument() const { return showingDocument_; }
    QDialog* documentSheet() const { return sheet_; }

    // Shows the document in a sheet over the window (one at a time).
    void showDocument(LegalDocument document);

  private:
    UserDefaults& defaults_;
    ToggleSwitch* lyrics_;
    QLineEdit* deviceName_;
    ToggleSwitch* limitDragging_;
    QComboBox* backClick_;
    QComboBox* backWheel_;
    QComboBox* forwardClick_;
    QComboBox* forwardWheel_;
    Stepper* nudge_;
    QPushButton* documentButtons_[3] = {};
    std::optional<LegalDocument> showingDocument_;
    QPointer<QDialog> sheet_;
};

}  // namespace cadrillo
