#include "text/FontPreview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <memory>
#include <vector>

#include "model/Geometry.h"
#include "platform/DeviceContext.h"
#include "text/CharBox.h"

namespace {

// Characters a sample line shows at most.
constexpr int kSampleLength = 16;

// The sample of a character set, and the set the record takes for it (-1: none).
struct Sample {
    std::string text;
    int recordCharset;
};

Sample SampleOf(int charset)
{
    switch (charset) {
    case 0: return { "Brantwell!", -1 };
    // Shift-JIS and Big5 fonts show no sample.
    case 128: return { "", 128 };
    case 136: return { "", 136 };
    case 129: return { "\xB8\xF0\xB5\xA5\xBA\xB8\xB5\xE4", -1 };
    // Full-width comma, enumeration comma, full stop, colon and semicolon of the symbol rows.
    case kGbSymbolCharset: return { "\xA3\xAC\xA1\xA2\xA1\xA3\xA3\xBA\xA3\xBB", kGbSymbolCharset };
    // Seven characters of a classic calligraphy sample.
    case 134: return { "\xD3\xC0\xBA\xCD\xBE\xC5\xC4\xEA\xCB\xEA\xD4\xDA\xB9\xEF", 134 };
    // Lower- and upper-case pairs of seven Cyrillic letters (code page 1251).
    case 204: return { "\xF4\xD4\xE8\xC8\xF1\xD1\xE2\xC2\xF3\xD3\xE0\xC0\xEF\xCF", -1 };
    // Thai letters and vowels (code page 874).
    case 222: return { "\xC8\xCB\xC3\xF1\xBD\xE2\xB7\xC5\xD6\xD0\xB9\xFA\xC4\xE0\xD3", -1 };
    default: return { "AgeOther", -1 };
    }
}

bool IsTwoByteSet(int charset)
{
    return charset == 129 || charset == kGbSymbolCharset || charset == 134;
}

} // namespace

CFontPreview::CFontPreview(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QString::number(kTemplateId));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // 120 by 24 dialog units of the panel's font.
    resize(180, 39);
    hide();
}

CFontPreview::~CFontPreview() = default;

void CFontPreview::DrawSample(DeviceContext& dc, int charset, CTextAttr& attr, const std::string* text)
{
    std::string sample;
    if (text) {
        sample = *text;
    } else {
        Sample chosen = SampleOf(charset);
        sample = std::move(chosen.text);
        if (chosen.recordCharset >= 0)
            attr.SetCharset(chosen.recordCharset);
    }
    float penX = 5;
    const float penY = attr.m_Height + 5;
    std::vector<std::unique_ptr<CCharBox>> boxes;
    const bool twoBytes = IsTwoByteSet(charset);
    for (size_t i = 0; i < sample.size() && boxes.size() < kSampleLength; ++i) {
        const auto lead = static_cast<uint8_t>(sample[i]);
        if (lead == 0)
            break;
        uint16_t code = lead;
        if (twoBytes) {
            const uint8_t trail = i + 1 < sample.size() ? static_cast<uint8_t>(sample[++i]) : 0xA1;
            code = static_cast<uint16_t>(lead << 8 | trail);
        }
        auto box = std::make_unique<CCharBox>(charset, code, attr);
        box->m_OriginX = penX;
        box->m_OriginY = penY;
        penX += box->GetAdvance(0);
        boxes.push_back(std::move(box));
    }
    const CMatrix identity;
    for (auto& box : boxes)
        box->DrawPreview(dc, &identity, 0);
}

void CFontPreview::Redraw()
{
    m_image.Resize(std::max(width(), 1), std::max(height(), 1));
    m_image.Fill(0xFFFFFF);
    if (m_Sample == 0) {
        DeviceContext dc(m_image);
        DrawSample(dc, m_Charset, m_Attr, nullptr);
    }
    update();
}

void CFontPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The glyphs fill the window: their size follows its smaller side.
    const float size = 0.8f * static_cast<float>(std::min(width(), height()));
    m_Attr.m_Width = size;
    m_Attr.m_Height = size;
    Redraw();
}

void CFontPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_image.IsNull())
        painter.drawImage(0, 0, m_image.Image());
    painter.setPen(Qt::gray);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
