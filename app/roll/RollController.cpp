// The controller itself: its companions, its tools and the titles of its menus.

#include "app/roll/RollController.h"

#include "app/roll/RollFields.h"
#include "core/model/UserDefaults.h"

namespace cadrillo {

using namespace RollFields;

namespace {

// Two misses end at the fallback: a key with no stored text, and a text that RollTools::named does
// not know. The constructor therefore has a tool to start with in either case.
RollTool storedTool(const UserDefaults& defaults, std::string_view key, RollTool fallback) {
    const auto text = defaults.data(key);
    if (!text) return fallback;
    return RollTools::named(*text).value_or(fallback);
}

}  // namespace

// Members are built in the order of their declaration, so host_, defaults_ and the two tools are
// set before the first companion receives this half-made controller. RollGesture's constructor
// calls host() at once, so declaring host_ below gesture_ would break it. With nothing stored,
// touch starts with the pencil and other input with the pointer.
RollController::RollController(RollHost& host, UserDefaults& defaults, AppClock& clock, bool touch,
                               QObject* parent)
    : QObject(parent),
      host_(host),
      defaults_(defaults),
      touch_(touch),
      tool_(storedTool(defaults, leftToolKey, touch ? RollTool::pencil : RollTool::pointer)),
      commandTool_(storedTool(defaults, commandToolKey, RollTool::pencil)),
      zoom_(std::make_unique<RollZoom>(*this)),
      snap_(std::make_unique<RollSnap>(*this, defaults)),
      display_(std::make_unique<RollDisplay>(*this, defaults)),
      menus_(std::make_unique<RollMenus>(*this, clock)),
      audition_(std::make_unique<RollAudition>(*this, defaults)),
      gesture_(std::make_unique<RollGesture>(*this)) {
    // A gesture under way holds indexes and notes from the material that has just gone, so it is
    // dropped without a commit. The lane preview is cleared apart, because endInteraction leaves
    // it alone.
    connect(&host_, &RollHost::materialReplaced, this, [this] {
        gesture().cancelInteraction();
        gesture().setLanePreview(std::nullopt);
    });
}

RollController::~RollController() = default;

void RollController::setEditable(bool on) {
    if (assign(editable_, on)) emit editableChanged();
}

// The setting is written before the signal, so a slot on toolsChanged that reads the settings
// finds the new tool.
void RollController::setTool(RollTool tool) {
    defaults_.setData(leftToolKey, enumName(tool));
    if (assign(tool_, tool)) emit toolsChanged();
}

void RollController::setCommandTool(RollTool tool) {
    defaults_.setData(commandToolKey, enumName(tool));
    if (assign(commandTool_, tool)) emit toolsChanged();
}

// An absent value, or a text other than true or false, counts as off.
bool RollController::limitDragging() const {
    return storedBool(defaults_, limitDraggingKey).value_or(false);
}

// One note carries no number: 1 gives "Note", 0 gives "0 Notes" and 3 gives "3 Notes".
std::string RollController::noteCountText(std::int64_t count) {
    return count == 1 ? "Note" : std::to_string(count) + " Notes";
}

std::string RollController::timingTitle(const NoteTiming::Transform& transform) {
    using Kind = NoteTiming::Transform::Kind;
    switch (transform.kind) {
        case Kind::fixedLength:
            return "Fixed Note Length";
        case Kind::maximumLength:
            return "Maximum Note Length";
        case Kind::minimumLength:
            return "Minimum Note Length";
        case Kind::quantizeLength:
            return "Quantize Note Length";
        case Kind::doubleSpeed:
            return "Double Speed";
        case Kind::halfSpeed:
            return "Half Speed";
        case Kind::reversePosition:
            return "Reverse Position";
    }
    // The switch has no default, so a kind without a title ends here with an empty string.
    return {};
}

std::string RollController::velocityTitle(const NoteVelocity::Transform& transform) {
    using Kind = NoteVelocity::Transform::Kind;
    switch (transform.kind) {
        case Kind::fixedVelocity:
            return "Fixed Velocity";
        case Kind::randomVelocity:
            return "Random Velocity";
        case Kind::crescendo:
            return "Crescendo";
        case Kind::exponentialVelocity:
            return "Exponential Velocity";
        case Kind::velocityLimiter:
            return "Velocity Limiter";
        case Kind::humanize:
            return "Humanize";
        case Kind::randomPitch:
            return "Random Pitch";
        case Kind::transposition:
            return "Transposition";
        case Kind::reversePitch:
            return "Reverse Pitch";
    }
    return {};
}

}  // namespace cadrillo
