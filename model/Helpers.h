#pragma once
// Small free functions shared by every part of the program: message boxes with fixed titles,
// bitmap blits, duplication of movable memory, string fields and number lists of edit controls,
// the escapes of device command strings, plane geometry, the program's folder and temporary
// files, a rotated font and the character set of the keyboard.
//
// Angles are radians unless a function says degrees. Where an angle is taken from page
// coordinates, y is taken as pointing up (the page's y grows downward), so angles run
// counterclockwise as seen on the screen.

#include <cmath>
#include <cstdint>
#include <string>

#include "model/Geometry.h"
#include "platform/MovableMemory.h"

class Bitmap;
class DeviceContext;
struct Font;

// Message kinds of ShowMessage.
constexpr int MSG_KIND_WARNING = 0x8001;
constexpr int MSG_KIND_ERROR = 0x8002;
// Message codes used when ShowMessage gets no text.
constexpr int MSG_CODE_INVALID = 0x4001;
constexpr int MSG_CODE_PARAMETER = 0x2001;

// Shows an OK message box. Kind 0x8001 is a "Warning" with the information icon, 0x8002 an
// "Error" with the stop icon, anything else has no title and no icon. A text is shown padded
// with five blanks on both sides; without one (null) the message is built from the two codes.
// The owner window is not used: our message boxes are application-modal.
int ShowMessage(const void* owner, int kind, const char* text, int code1 = 0, int code2 = 0);

// Draws the bitmap at its natural size with its top-left corner at (x, y).
void BlitBitmap(DeviceContext& dc, const Bitmap& bitmap, int x, int y, BlitOp op);
// Draws the bitmap stretched to width x height at (x, y).
void StretchBlitBitmap(
    DeviceContext& dc, const Bitmap& bitmap, int x, int y, int width, int height, BlitOp op);

// A zero-filled copy of the block, or none when the source is none or empty.
MemoryHandle DuplicateGlobal(const MovableMemory* handle);

// A bold font turned 90 degrees clockwise (the text runs downward), for the labels of the
// vertical ruler. Width and height ask for the character size; the face defaults to "Arial".
Font NewRotatedFont(const char* face, int width, int height);

// Strings.
// 1 plus the number of separators; with a blank separator a run of blanks counts once.
int CountFields(const std::string& text, char separator);
// The n-th field (from 0) into out and 1; 0 with out empty when the text ends before the field
// begins. With a blank separator a run of blanks separates once, as CountFields counts.
int GetField(const std::string& text, int n, std::string& out, char separator);
// The n-th comma-separated number of a list of digits, '-', '.' and ','; 0 with out untouched
// when the text holds any other character, 0 with out = 0 when the list has fewer fields.
// An empty field yields the number of the field before it.
int GetNumberField(const std::string& text, float& out, int n);
// The position after the first n entries of a comma-separated list: an entry with a sign moves
// the position, any other sets it; an exhausted list repeats its last non-empty entry.
float ParsePositionList(const std::string& text, int n);
// Upper-cases a to z in place; other bytes stay.
void MakeUpper(std::string& text);
// Resolves the escapes of a device command string: \\ \n \r \b (byte 7) and \xHH.
void UnescapeString(const std::string& source, std::string& out);

// Plane geometry.
// x1 <= x <= x2 and y1 <= y <= y2 (the rectangle must be normalised).
bool PointInFloatRect(float x, float y, float x1, float y1, float x2, float y2);
// The same test; extra is not used.
bool PointInFloatRectEx(float x, float y, float extra, float x1, float y1, float x2, float y2);
void NormalizeIntRect(int x1, int y1, int x2, int y2, DeviceRect& out);
// 1 when the two rectangles (normalised first) overlap, touching edges included; out (when
// given) receives the overlap.
int IntersectRects(
    CFloatRect* out, float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2);
// The intersection of the line through (x1, y1), (x2, y2) with the line through (x3, y3),
// (x4, y4); 0 when they are parallel.
int IntersectLines(
    float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, FloatPoint& out);
// Distance of (px, py) from the infinite line through the two points.
float PointLineDistance(float x1, float y1, float x2, float y2, float px, float py);
// The distance by the perpendicular form in double precision, for a line so nearly vertical
// that its slope overflows.
float PerpendicularDistance(float x1, float y1, float x2, float y2, float px, float py);
// The distances of two points from that line, the same as PointLineDistance gives each, for
// the cost of one square root. Inline: the cutter's flattening asks for them at every step.
inline void PointLineDistances(
    float x1, float y1, float x2, float y2, FloatPoint a, FloatPoint b, float& da, float& db)
{
    if (x1 == x2) {
        da = std::fabs(a.x - x2);
        db = std::fabs(b.x - x2);
        return;
    }
    if (y1 == y2) {
        da = std::fabs(a.y - y2);
        db = std::fabs(b.y - y2);
        return;
    }
    const float k = (y1 - y2) / (x1 - x2);
    const float offset = y1 - x1 * k;
    const float root = std::sqrt(k * k + 1);
    da = std::fabs(k * a.x - a.y + offset) / root;
    db = std::fabs(k * b.x - b.y + offset) / root;
    // Where the slope form is not finite, the perpendicular form, as PointLineDistance does.
    if (!std::isfinite(da))
        da = PerpendicularDistance(x1, y1, x2, y2, a.x, a.y);
    if (!std::isfinite(db))
        db = PerpendicularDistance(x1, y1, x2, y2, b.x, b.y);
}
float GetDistance(float x1, float y1, float x2, float y2);
// Direction from the first point to the second in [0, 2pi), y pointing up.
float GetAngle(float x1, float y1, float x2, float y2);
// The angle half way along the counterclockwise sweep from a to b.
float GetMidAngle(float a, float b);
// The range of directions, in degrees, under which the rectangle is seen from (px, py);
// 0 to 360 from inside. end >= start.
void GetRectAngleRange(float x1, float y1, float x2, float y2, float px, float py, float& start, float& end);
// Radius of the circle through three points; centre written when asked for. Collinear points
// (no circle) give radius 100000 and centre (0, 0).
float CircleFrom3Points(float x1, float y1, float x2, float y2, float x3, float y3, FloatPoint* centre);
// The circle through (x1, y2), ((x1 + x2) / 2, y1) and (x2, y2) of a box.
float GetArchCircle(float x1, float y1, float x2, float y2, FloatPoint& centre);

// System.
// The program's folder (see platform/ProgramFolder.h) with its trailing '/'; returns 1.
int GetProgramDir(std::string& out);
// The folder above the program's folder, with its trailing '/'; returns 1.
int GetParentDir(std::string& out);
// Creates a new empty file "<prefix><hex number>.tmp" in the temporary folder; returns the
// number (1 to 0xFFFF) with the full path in out, or 0 when no file could be created.
int MakeTempFileName(const std::string& prefix, std::string& out);
// The Windows language id of the user's keyboard. Linux has no per-thread keyboard layout: the
// language comes from the locale environment (LC_ALL, then LC_CTYPE, then LANG), mapped to
// the language ids the character set table knows; anything else is US English (0x0409).
uint16_t KeyboardLanguageId();
// CharsetOfLanguage of the keyboard's language.
int16_t GetKeyboardCharset();
// The GDI character set of a Windows language id.
int16_t CharsetOfLanguage(uint16_t languageId);
