#pragma once

// The part timing panel of a song part's roll: the part's quantize settings, gate time and
// expression, which the parts model applies to every note from where it was played. The
// panel edits its own copy and hands each finished setting to the controller as one
// command; the host's stored settings are the truth, read again whenever the quantize
// settings or the expression change.

#include <QWidget>

#include "core/model/GateTime.h"
#include "core/model/PartExpression.h"
#include "core/model/QuantizeSettings.h"

class QButtonGroup;
class QComboBox;
class QLabel;

namespace cadrillo {

class CommitSlider;
class RollController;
class Stepper;

class PartTimingInspector : public QWidget {
    Q_OBJECT

  public:
    enum class GateKind { off, fix, percent, legato };

    explicit PartTimingInspector(RollController& roll, QWidget* parent = nullptr);

    const QuantizeSettings& draft() const { return draft_; }
    GateKind gateKind() const { return gateKind_; }
    double gatePercent() const { return gatePercent_; }
    const PartExpression& expression() const { return expression_; }

    // "±0", "+5", "-12".
    static QString signedText(std::int64_t value);
    // The grids the menu offers after "Off": straight, then swung eighths and sixteenths.
    static std::vector<QuantizeGrid> menuGrids();

    QComboBox* gridMenu() const { return gridMenu_; }
    QButtonGroup* mode() const { return mode_; }
    CommitSlider* strength() const { return strength_; }
    CommitSlider* swing() const { return swing_; }
    Stepper* range() const { return range_; }
    Stepper* flam() const { return flam_; }
    QButtonGroup* gate() const { return gate_; }
    CommitSlider* gatePercentSlider() const { return gatePercentSlider_; }
    Stepper* velocity() const { return velocity_; }
    QComboBox* dynamics() const { return dynamics_; }
    Stepper* transpose() const { return transpose_; }
    QWidget* quantizeSection() const { return quantizeSection_; }
    QWidget* gateSection() const { return gateSection_; }
    QWidget* expressionSection() const { return expressionSection_; }

    // The host's settings into the panel.
    void load();

  private:
    void sendQuantize();
    void sendGate();
    void sendExpression();
    void refreshControls();

    RollController& roll_;
    QuantizeSettings draft_;
    GateKind gateKind_ = GateKind::off;
    double gatePercent_ = 100;
    PartExpression expression_;
    bool showing_ = false;

    QWidget* quantizeSection_;
    QWidget* gateSection_;
    QWidget* expressionSection_;
    QComboBox* gridMenu_;
    QButtonGroup* mode_;
    CommitSlider* strength_;
    CommitSlider* swing_;
    Stepper* range_;
    Stepper* flam_;
    QButtonGroup* gate_;
    CommitSlider* gatePercentSlider_;
    Stepper* velocity_;
    QComboBox* dynamics_;
    Stepper* transpose_;
};

}  // namespace cadrillo
