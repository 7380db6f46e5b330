/*
 * Gives the application a Fusion style wrapped in ToneStyle and a palette mixed from the page
 * tone's ink and ground. Qt asks the style for sizes, rectangles and painting; ToneStyle answers
 * for scroll bars, plain drop-downs, titled menu sections and marked tool buttons, and passes the
 * rest on to Fusion, which colours it from the palette. hideMenuIndicator() and the style share no
 * state but a property on the button. When the tone changes the palette is made anew, while the
 * style object stays.
 */
#include "app/kit/DarkScheme.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QStyleOptionMenuItem>
#include <QStyleOptionSlider>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "app/base/ThemeTone.h"
#include "app/kit/Color.h"

namespace cadrillo {

namespace {

// The ink laid over the ground at an opacity, as one opaque colour: palette roles are
// drawn without blending.
QColor inkOver(double opacity) {
    // Each channel goes the given share of the way from ground to ink: with ground 12 and ink 236,
    // an opacity of 0.05 gives 23.2, rounded to 23.
    const QColor ground = Color::ground();
    const QColor ink = Color::ink();
    const auto mix = [opacity](int under, int over) {
        return static_cast<int>(std::lround(under + opacity * (over - under)));
    };
    return QColor(mix(ground.red(), ink.red()), mix(ground.green(), ink.green()),
                  mix(ground.blue(), ink.blue()));
}

// Scroll bars, drop-downs, spin boxes and every control Qt draws itself take the page
// tone's colours, so none shows a lighter default on the dark pages.
QPalette tonePalette() {
    QPalette dark;
    const QColor text = Color::ink();
    const QColor dim = Color::mutedInk();
    dark.setColor(QPalette::Window, Color::ground());
    dark.setColor(QPalette::WindowText, text);
    // The surfaces differ only in their share of ink, so their order of brightness follows the
    // tone: fields lowest, then alternate rows, buttons and tooltips.
    dark.setColor(QPalette::Base, inkOver(0.05));
    dark.setColor(QPalette::AlternateBase, inkOver(0.09));
    dark.setColor(QPalette::ToolTipBase, inkOver(0.14));
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, dim);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, inkOver(0.12));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::BrightText, Qt::white);
    dark.setColor(QPalette::Light, inkOver(0.26));
    dark.setColor(QPalette::Midlight, inkOver(0.19));
    dark.setColor(QPalette::Mid, inkOver(0.1));
    dark.setColor(QPalette::Dark, Color::ground().darker(150));
    dark.setColor(QPalette::Shadow, Qt::black);
    // The selection and link greens are fixed and do not follow the tone.
    dark.setColor(QPalette::Highlight, QColor(57, 160, 40));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(120, 220, 100));
    // setColor() without a group writes the active, inactive and disabled colours alike, so the
    // disabled ones must come after the lines above or they would be overwritten. darker(130)
    // divides the brightness by 1.3: a grey of 142 becomes about 109.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, dim.darker(130));
    return dark;
}

// Fusion's drop-downs are bevelled grey buttons; on the dark pages they are drawn as the
// pages' own fields are: a flat rounded fill with a faint outline and a chevron in ink.
// Fusion draws a menu section's title but sizes the menu by its items only: a section is
// as wide as its title here.
// What hideMenuIndicator sets: false for a button drawn with its panel, true for a bare one.
constexpr const char* menuIndicatorProperty = "cadrilloHiddenMenuIndicator";

// Wraps the style given to its constructor. An override that has nothing to change must call the
// QProxyStyle version by name, which leads to Fusion; a plain call would come back to the override
// itself.
class ToneStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    void drawWithoutIndicator(const QStyleOptionToolButton& tool, QPainter* painter,
                              const QWidget* widget) const {
        // The option belongs to the caller and is const, so the menu flag is taken from a copy.
        // Without that flag the base style draws the button as one that has no menu, and so no
        // arrow.
        QStyleOptionToolButton plain(tool);
        plain.features &= ~QStyleOptionToolButton::HasMenu;
        if (!widget->property(menuIndicatorProperty).toBool()) {
            // Named as QProxyStyle's on purpose: the override would find the property on the
            // widget again and call this method without end.
            QProxyStyle::drawComplexControl(CC_ToolButton, &plain, painter, widget);
            return;
        }
        // Only the label, over the whole button.
        plain.state &= ~(State_MouseOver | State_Sunken | State_On | State_Raised);
        // With the hover, pressed, checked and raised states cleared above, the label looks the
        // same whatever the pointer does.
        drawControl(CE_ToolButtonLabel, &plain, painter, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize sized = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // Only a separator with a title is widened: a title 100 wide asks for at least 124, and a
        // larger width from Fusion stays. The height is left alone.
        if (type == CT_MenuItem && item && item->menuItemType == QStyleOptionMenuItem::Separator &&
            !item->text.isEmpty()) {
            // Room on each side of the title, and for the line drawn after it.
            constexpr int titleInset = 12;
            sized.setWidth(std::max(
                sized.width(), item->fontMetrics.horizontalAdvance(item->text) + 2 * titleInset));
        }
        return sized;
    }

    // A scroll bar is a slim rounded bar over the page, without a track. Its straight part
    // is one opaque fill, which the raster engine does at once; the gradients Fusion draws
    // over a bar's whole height are handed to the thread pool line by line, and held every
    // page's repaint for milliseconds.
    void drawScrollBar(const QStyleOptionSlider& bar, QPainter* painter,
                       const QWidget* widget) const {
        // With nothing to scroll the bar stays blank, although scrollBarRect() then gives a handle
        // as long as the bar.
        if (bar.minimum == bar.maximum) return;
        const QRect slider = subControlRect(CC_ScrollBar, &bar, SC_ScrollBarSlider, widget);
        if (!slider.isValid()) return;
        const bool horizontal = bar.orientation == Qt::Horizontal;
        const bool pressed =
            (bar.state & State_Sunken) && (bar.activeSubControls & SC_ScrollBarSlider);
        const bool hovered = bar.state & State_MouseOver;
        // Pressed wins over hovered. At rest, ground 12 and ink 236 mix to 12 + 224 * 0.32, about
        // 84. Both colours come from the option's palette, so a widget with a palette of its own
        // gets a bar to match.
        const double inkShare = pressed ? 0.55 : hovered ? 0.45 : 0.32;
        const QColor ground = bar.palette.color(QPalette::Window);
        const QColor ink = bar.palette.color(QPalette::WindowText);
        const auto mix = [inkShare](double a, double b) { return a + (b - a) * inkShare; };
        const QColor fill = QColor::fromRgbF(static_cast<float>(mix(ground.redF(), ink.redF())),
                                             static_cast<float>(mix(ground.greenF(), ink.greenF())),
                                             static_cast<float>(mix(ground.blueF(), ink.blueF())));
        constexpr int thickness = 6;
        const int across = horizontal ? slider.height() : slider.width();
        // Centres the bar across its width and leaves an odd pixel on the far side: 13 across
        // gives an inset of 3, 4 left over, and a thickness of exactly 6.
        const int inset = std::max(0, (across - thickness) / 2);
        const QRect pill = horizontal
                               ? slider.adjusted(2, inset, -2, -(across - inset - thickness))
                               : slider.adjusted(inset, 2, -(across - inset - thickness), -2);
        const int length = horizontal ? pill.width() : pill.height();
        // Too short for a straight part between two round ends, so one ellipse fills it.
        if (length <= thickness) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawEllipse(pill);
            painter->restore();
            return;
        }
        // The straight part stops 3 short of each end, and a circle 6 wide closes each side. The
        // circles reach under the straight part by half, which does not show because the fill is
        // opaque.
        const int r = thickness / 2;
        const QRect middle = horizontal ? pill.adjusted(r, 0, -r, 0) : pill.adjusted(0, r, 0, -r);
        painter->fillRect(middle, fill);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        const QSize end(thickness, thickness);
        painter->drawEllipse(QRect(pill.topLeft(), end));
        // QRect's bottomRight() is the last pixel inside the rectangle, so the circle's corner
        // lies thickness - 1 before it, not thickness.
        painter->drawEllipse(QRect(pill.bottomRight() - QPoint(thickness - 1, thickness - 1), end));
        painter->restore();
    }

    // The slim bar has no arrow buttons: its groove is the whole bar, so the handle reaches
    // both ends and no invisible button takes a click.
    QRect scrollBarRect(const QStyleOptionSlider& bar, SubControl part,
                        const QWidget* widget) const {
        const bool horizontal = bar.orientation == Qt::Horizontal;
        const QRect whole = bar.rect;
        const int span = horizontal ? whole.width() : whole.height();
        const auto along = [&](int from, int length) {
            return horizontal ? QRect(whole.left() + from, whole.top(), length, whole.height())
                              : QRect(whole.left(), whole.top() + from, whole.width(), length);
        };
        // Widened to 64 bits, since the range of two int bounds, and the product of span and page
        // step below, can be too large for an int.
        const qint64 range = qint64(bar.maximum) - bar.minimum;
        int handle = span;
        if (range > 0) {
            const int shortest = pixelMetric(PM_ScrollBarSliderMin, &bar, widget);
            // The handle takes the page's share of the whole content: a bar 400 long with a range
            // of 1200 and a page step of 400 gives 400 * 400 / 1600 = 100.
            handle = static_cast<int>(qint64(span) * bar.pageStep / (range + bar.pageStep));
            // The lower limit is itself held to the span, as std::clamp needs its limits in order;
            // a bar shorter than the style's smallest handle is filled by it.
            handle = std::clamp(handle, std::min(shortest, span), span);
        }
        // The handle travels over what it leaves free: with span 400 and handle 100, position 600
        // of 0 to 1200 starts it at 150. The page areas are then 0 to 150 and 250 to 400.
        const int start = sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                  span - handle, bar.upsideDown);
        switch (part) {
            case SC_ScrollBarAddLine:
            case SC_ScrollBarSubLine:
                return {};
            case SC_ScrollBarGroove:
                return whole;
            case SC_ScrollBarSlider:
                return along(start, handle);
            case SC_ScrollBarSubPage:
                return along(0, start);
            case SC_ScrollBarAddPage:
                return along(start + handle, span - start - handle);
            default:
                return {};
        }
    }

    // Qt's scroll bar asks for these same rectangles to place clicks and drags, so what is drawn
    // and what takes the mouse agree.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
            control == CC_ScrollBar && bar)
            return scrollBarRect(*bar, part, widget);
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
            control == CC_ScrollBar && bar) {
            drawScrollBar(*bar, painter, widget);
            return;
        }
        // Asks whether the property is set, not whether it is true: false marks a button that
        // keeps its panel, and a button never marked has no valid value.
        if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
            control == CC_ToolButton && tool && widget &&
            widget->property(menuIndicatorProperty).isValid()) {
            drawWithoutIndicator(*tool, painter, widget);
            return;
        }
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        // An editable drop-down holds a text field, so it stays with Fusion, as does any control
        // not handled above.
        if (control != CC_ComboBox || !combo || combo->editable) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const bool enabled = combo->state & State_Enabled;
        const bool hovered = enabled && (combo->state & State_MouseOver);
        // The focus outline shows only when focus is being moved by keyboard, not after a click.
        const bool focused = enabled && (combo->state & State_HasFocus) &&
                             (combo->state & State_KeyboardFocusChange);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, so that the 1-wide outline, centred on the path, covers whole pixels
        // and stays inside the control.
        const QRectF frame = QRectF(combo->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(frame, 6, 6);
        painter->fillPath(shape, Color::inkTone(hovered ? 0.12 : 0.07));
        painter->setPen(
            QPen(focused ? combo->palette.color(QPalette::Highlight) : Color::cardStroke(), 1));
        painter->drawPath(shape);
        // The arrow's place still comes from Fusion. The chevron about its centre is 7 wide and
        // 3.5 high: a centre of (10, 10) gives (6.5, 8.25), (10, 11.75) and (13.5, 8.25).
        const QRectF arrow = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
        const QPointF middle = arrow.center();
        const double half = 3.5;
        QPainterPath chevron;
        chevron.moveTo(middle.x() - half, middle.y() - half / 2);
        chevron.lineTo(middle.x(), middle.y() + half / 2);
        chevron.lineTo(middle.x() + half, middle.y() - half / 2);
        painter->setPen(QPen(combo->palette.color(enabled ? QPalette::Active : QPalette::Disabled,
                                                  QPalette::ButtonText),
                             1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(chevron);
        painter->restore();
    }
};

}  // namespace

// Setting the property is what marks the button, even when bare is false. The style reads it at
// each paint, so a repaint is asked for here.
void hideMenuIndicator(QToolButton* button, bool bare) {
    button->setProperty(menuIndicatorProperty, bare);
    button->update();
}

void applyDarkScheme(QApplication& application) {
    // The proxy owns the Fusion style and the application owns the proxy. If Fusion can't be made,
    // the current style stays and only the palette changes.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        application.setStyle(new ToneStyle(fusion));
    application.setPalette(tonePalette());
    // A second call for the same application sets style and palette again but does not connect
    // twice. The QPointer clears itself when the application goes, so a later one is connected
    // even at the same address.
    static QPointer<QApplication> following;
    if (following == &application) return;
    following = &application;
    QObject::connect(&ThemeTone::shared(), &ThemeTone::neutralChanged, &application,
                     [] { QApplication::setPalette(tonePalette()); });
}

}  // namespace cadrillo
