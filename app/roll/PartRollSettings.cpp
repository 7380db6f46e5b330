/*
 * Passes a part's timing, expression and controller edits on to the parts model, using the host's
 * current part and song. Getters hand over the whole records and changes only the ids. Controllers
 * are the exception on the reading side: they come from the host's copy.
 */
#include "app/roll/PartRollSettings.h"

#include "app/roll/PartRollHost.h"

namespace cadrillo {

std::optional<QuantizeSettings> PartRollSettings::quantizeSettings() const {
    return host_.parts().settings().timing(host_.part(), host_.song()).quantize;
}

std::optional<GateTime> PartRollSettings::gateTime() const {
    return host_.parts().settings().timing(host_.part(), host_.song()).gate;
}

std::optional<PartExpression> PartRollSettings::expression() const {
    return host_.parts().settings().expression(host_.part(), host_.song());
}

// Refers to the list the host replaces whenever it takes the notes again, so it shouldn't be held
// across a change.
const std::vector<ControllerEvent>& PartRollSettings::controllers() const {
    return host_.controllers();
}

void PartRollSettings::quantize(const std::optional<QuantizeSettings>& settings) {
    host_.parts().settings().quantize(settings, host_.part().id, host_.song().id());
}

void PartRollSettings::applyGateTime(const std::optional<GateTime>& gate) {
    host_.parts().settings().applyGateTime(gate, host_.part().id, host_.song().id());
}

void PartRollSettings::applyExpression(const std::optional<PartExpression>& expression) {
    host_.parts().settings().applyExpression(expression, host_.part().id, host_.song().id());
}

// Events and, if given, notes travel in one call under one name, so an edit that touches both
// isn't split in two.
void PartRollSettings::commitControllers(const std::vector<ControllerEvent>& events,
                                         const std::optional<std::vector<PartNote>>& notes,
                                         const std::string& name) {
    host_.parts().applyControllerEdit(events, notes, name, host_.part().id, host_.song().id());
}

}  // namespace cadrillo
