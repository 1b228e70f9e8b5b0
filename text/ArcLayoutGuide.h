#pragma once
// What the arc and arch layouts share below their classes: the guide the characters run along
// (an arc of a circle, or the straight base of a flat arch), the walk that places the
// characters on it, angle arithmetic that stays bounded for any finite angle, and the values
// of the layout bars. Only the arc, arch and path layouts include this.

#include <cstdint>
#include <string>

#include "model/Geometry.h"

class CPageControls;
class CTextLayout;

namespace arcguide {

constexpr float kPi = 3.1415926f;
constexpr float kTwoPi = 6.283185f;

// An angle moved by whole turns into [0, 2 pi); a value that is not finite is returned as is.
float WrapAngle(float a);
// The end angle raised by whole turns until it is not below the start (the sweep then lies
// in [0, 2 pi) when it was negative). Any finite pair takes the same few steps.
float RaiseEndAngle(float start, float end);
// Angles far outside a few turns (a damaged record) are brought into [0, 2 pi) first; then
// the end is raised as above.
void BringAnglesIntoRange(float& start, float& end);

struct Guide {
    // A flat arch: the characters run along the straight line from `from` to `to`.
    bool straight = false;
    FloatPoint from { 0, 0 };
    FloatPoint to { 0, 0 };
    // Otherwise the arc of the circle from the start to the end angle (end not below start).
    float centreX = 0;
    float centreY = 0;
    float radius = 0;
    float start = 0;
    float end = 0;

    // The point of the circle at an angle (the centre where that is not finite).
    FloatPoint PointAt(float angle) const;
    // The length of the guide: the sweep times the radius, or the line's length.
    float Length() const;
    // The point at a distance along the guide from its beginning (the start angle), or from its
    // other end walking back when backward.
    FloatPoint PointAlong(double distance, bool backward) const;
    // The turn of a character standing at an origin on the guide: its top away from the centre,
    // upright on a straight guide.
    float TurnAt(float x, float y) const;
};

// The placement the arc and the arch share: every character of the layout's list gets its
// origin on the guide, one after another from the guide's beginning (or its other end when
// backward), spread over the whole guide with fill; the pending-redraw bit is set on each.
// Returns the largest character height met.
float PlaceAlongGuide(CTextLayout& layout, const Guide& guide, bool backward, bool fill);

// A value shown on a layout bar ("%.1f").
std::string FormatPageValue(float v);
// A value typed into a layout bar: its leading number, 0 when there is none. False for a value
// that is no finite float (it is not taken).
bool ReadPageValue(const CPageControls& page, int id, float& value);

} // namespace arcguide
