#pragma once

// A roll host's part settings: part timing, expression and controller lanes, which only a
// song's part offers. A host without part settings answers none and ignores their changes
// (RollPartSettings::none). Changes are announced by the host's settingsChanged and
// controllersChanged. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "core/model/ControllerEvent.h"
#include "core/model/GateTime.h"
#include "core/model/PartExpression.h"
#include "core/model/PartNote.h"
#include "core/model/QuantizeSettings.h"

namespace cadrillo {

class RollPartSettings {
  public:
    virtual ~RollPartSettings() = default;

    // Whether the material is a song's part, which offers part timing, expression and
    // controller lanes.
    virtual bool isSongPart() const = 0;
    virtual std::optional<QuantizeSettings> quantizeSettings() const = 0;
    virtual std::optional<GateTime> gateTime() const = 0;
    virtual std::optional<PartExpression> expression() const = 0;
    virtual const std::vector<ControllerEvent>& controllers() const = 0;
    virtual void quantize(const std::optional<QuantizeSettings>& settings) = 0;
    virtual void applyGateTime(const std::optional<GateTime>& gate) = 0;
    virtual void applyExpression(const std::optional<PartExpression>& expression) = 0;
    // The events (and, when given, the notes) as one undo step under the name.
    virtual void commitControllers(const std::vector<ControllerEvent>& events,
                                   const std::optional<std::vector<PartNote>>& notes,
                                   const std::string& name) = 0;

    // The settings of material that is not a song's part: none, and no change is taken.
    static RollPartSettings& none();
};

}  // namespace cadrillo
