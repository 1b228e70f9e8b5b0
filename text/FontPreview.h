#pragma once
// The sample window of the font panel (template 288): a small borderless window with a white
// ground that shows a line of sample characters in one font. The font panel puts the font
// under the highlight of its font-name list into the window's attribute record and shows the
// window beside the open list. The sample is drawn through the program's device context into
// the window's own image, which the window then shows.

#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"
#include "text/TextAttr.h"

class DeviceContext;

class CFontPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 288;

    // A floating window of the parent's (it stands beside a dropped list), hidden.
    explicit CFontPreview(QWidget* parent = nullptr);
    ~CFontPreview() override;

    // The font the sample is drawn in: the record's character set and the font type and font
    // id of that set's language slot. Every field starts at zero.
    CTextAttr& Attr() { return m_Attr; }
    // The character set whose sample is shown.
    uint8_t m_Charset = 0;
    // 0 shows the sample of the character set, anything else shows nothing.
    uint16_t m_Sample = 0;

    // Draws the sample again into the image and shows it.
    void Redraw();
    // What the window shows: the sample as last drawn.
    const Bitmap& Image() const { return m_image; }

    // Draws a sample line at (5, character height + 5): the given text, or without one the
    // sample of the character set; at most 16 characters. A double-byte character missing its
    // trail byte takes 0xA1. May change the record's character set.
    static void DrawSample(DeviceContext& dc, int charset, CTextAttr& attr, const std::string* text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CTextAttr m_Attr;
    Bitmap m_image;
};
