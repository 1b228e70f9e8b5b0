/*
 * Edits the zoom and baseline ratio that the shared g_WinFontList applies to the system fonts.
 * Construction builds the controls and then loads both fields from the profile; typing or a spin
 * step changes a field's text, which repaints the preview. The preview puts the typed values into
 * g_WinFontList only while it draws, whereas OnOK leaves them there and stores them in the
 * profile. Both read the fields with ReadWholeNumber and check the same limits.
 */
#include "text/BaseLineSettingDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/DesignView.h"
#include "model/Geometry.h"
#include "model/Helpers.h"
#include "platform/DeviceContext.h"
#include "platform/DialogControls.h"
#include "platform/DialogRunner.h"
#include "platform/Profile.h"
#include "text/CharBox.h"
#include "text/FontSettingDlg.h"
#include "text/TextAttr.h"
#include "text/WinFontList.h"

using namespace fontdlg;
using namespace dlg;

namespace {

constexpr const char* kSystemParam = "SystemParam";
// Upper limit on boxes, not bytes: a double-byte character counts once.
constexpr int kPreviewChars = 16;
constexpr float kPreviewSize = 50;
constexpr double kRatioStep = 0.05;
// "中文Page测试" in GB2312.
constexpr unsigned char kSample[] = { 0xD6, 0xD0, 0xCE, 0xC4, 'P', 'a', 'g', 'e', 0xB2, 0xE2, 0xCA, 0xD4 };

// The whole text as a finite number (blanks around it allowed); false for anything else.
bool ReadWholeNumber(const std::string& text, double& value)
{
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return false;
    // std::from_chars takes a minus sign but no plus, so "+0.2" would fail without this skip.
    if (text[first] == '+')
        ++first;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // A lone "+" has nothing left after the skip.
    if (begin >= end)
        return false;
    const auto result = std::from_chars(begin, end, value);
    // The end test refuses trailing text such as "0.2x"; the finite test refuses "inf" and "nan",
    // which from_chars reads as numbers.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// The zoom and baseline ratio of the system fonts for one preview, put back afterwards.
class WinFontValues {
public:
    // The old values are read in the initialiser list, before the body overwrites them.
    WinFontValues(int zoom, float ratio)
        : m_zoom(g_WinFontList.GetZoom())
        , m_ratio(g_WinFontList.GetBaseLineRatio())
    {
        g_WinFontList.SetZoom(zoom);
        g_WinFontList.SetBaseLineRatio(ratio);
    }
    ~WinFontValues()
    {
        g_WinFontList.SetZoom(m_zoom);
        g_WinFontList.SetBaseLineRatio(m_ratio);
    }
    // Not copyable, since a copy's destructor would put the old values back while the first object
    // is still in use.
    WinFontValues(const WinFontValues&) = delete;
    WinFontValues& operator=(const WinFontValues&) = delete;

private:
    int m_zoom;
    float m_ratio;
};

} // namespace

CBaseLineSettingDlg::CBaseLineSettingDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD_BASELINE_SETTING));
    setWindowTitle(QStringLiteral("BaseLine Setting"));
    // Copies 12 bytes into the 16 of m_sample; the zeros left behind them end the string for
    // DrawPreview.
    std::memcpy(m_sample, kSample, sizeof kSample);

    m_pRatio = Edit(this, IDC_BASELINE_RATIO);
    auto* ratioSpin
        = new UpDown(this, IDC_BASELINE_RATIO_SPIN, [this](int delta) { OnDeltaposBaseLine(delta); });
    m_pScale = Edit(this, IDC_BASELINE_SCALE);
    // Keeps typing to digits but also lets the field be empty and sets no range; DrawPreview and
    // OnOK check those.
    m_pScale->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pScale));
    auto* scaleSpin
        = new UpDown(this, IDC_BASELINE_SCALE_SPIN, [this](int delta) { OnDeltaposScale(delta); });
    m_pPreview = new PreviewFrame(this, IDC_BASELINE_PREVIEW, kSampleSize,
        [this](DeviceContext& dc, int w, int h) { DrawPreview(dc, w, h); });
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("EngBaseLine:"), FieldWithArrows(m_pRatio, ratioSpin));
    form->addRow(QStringLiteral("Scale(%):"), FieldWithArrows(m_pScale, scaleSpin));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pPreview);
    layout->addLayout(buttons);

    // The preview is the context object, so the connection ends with it and never calls update()
    // on a destroyed widget.
    connect(m_pRatio, &QLineEdit::textChanged, m_pPreview, [this] { m_pPreview->update(); });
    connect(m_pScale, &QLineEdit::textChanged, m_pPreview, [this] { m_pPreview->update(); });
    connect(ok, &QPushButton::clicked, this, &CBaseLineSettingDlg::OnOK);

    // Comes last because setting the texts fires textChanged, whose handlers need the preview to
    // exist.
    OnInitDialog();
}

int CBaseLineSettingDlg::DoModal()
{
    return RunModalDialog(*this);
}

// A missing profile entry gives 0.20 and 100. Stored values are not checked against the limits
// here: one outside them appears in the field, draws no sample and is refused by OK.
void CBaseLineSettingDlg::OnInitDialog()
{
    const std::string ratio = g_Profile.GetString(kSystemParam, "EnBaseLine", "0.20").substr(0, 30);
    m_ratio = static_cast<float>(ParseNumber(ratio));
    m_pRatio->setText(QString::fromStdString(ratio));
    m_zoom = g_Profile.GetInt(kSystemParam, "EnZoom", 100);
    m_pScale->setText(QString::number(m_zoom));
}

// Steps by 0.05 whatever the size of delta, only its sign counts: "0.20" goes up to 0.25. A step
// that would leave the range is ignored instead of clamped, so at 0.5 the up arrow does nothing.
void CBaseLineSettingDlg::OnDeltaposBaseLine(int delta)
{
    const double value
        = ParseNumber(m_pRatio->text().toStdString(), 20) + (delta > 0 ? -kRatioStep : kRatioStep);
    // In hundredths, so that ten steps from 0 end at 0.5 exactly and not a hair past it.
    const double rounded = std::round(value * 100) / 100;
    if (rounded < kMinBaseLineRatio || rounded > kMaxBaseLineRatio)
        return;
    m_pRatio->setText(QString::fromStdString(FormatNumber(rounded)));
    m_pPreview->update();
}

// Steps by one whole percent from the truncated field value. The result must lie in range, so from
// 49 an up step reaches 50, but from 40 both arrows do nothing until a closer value is typed.
void CBaseLineSettingDlg::OnDeltaposScale(int delta)
{
    const double value = std::trunc(ParseNumber(m_pScale->text().toStdString(), 20)) + (delta > 0 ? -1 : 1);
    if (value < kMinLatinZoom || value > kMaxLatinZoom)
        return;
    m_pScale->setText(QString::number(static_cast<int>(value)));
    m_pPreview->update();
}

void CBaseLineSettingDlg::DrawPreview(DeviceContext& dc, int width, int height)
{
    // Cleared first, so a paint that returns early reports no characters.
    m_previewCount = 0;
    dc.IntersectClipRect(0, 0, width, height);
    // The frame is drawn before the fields are checked; refused values leave an empty box.
    dc.Rectangle(0, 0, width, height);
    dc.RemoveClip();
    double zoom = 0, ratio = 0;
    // Values outside what OK takes are not drawn: a huge zoom would ask for a huge font.
    if (!ReadWholeNumber(m_pScale->text().toStdString(), zoom) || zoom < kMinLatinZoom
        || zoom > kMaxLatinZoom)
        return;
    if (!ReadWholeNumber(m_pRatio->text().toStdString(), ratio) || ratio < kMinBaseLineRatio
        || ratio > kMaxBaseLineRatio)
        return;
    // Has to be a named local: it stays in force until the function returns and so covers both
    // measuring the advances and drawing.
    const WinFontValues values(static_cast<int>(zoom), static_cast<float>(ratio));

    CTextAttr preview = g_DefaultTextAttr;
    preview.m_Width = kPreviewSize;
    preview.m_Height = kPreviewSize;
    std::vector<std::unique_ptr<CCharBox>> boxes;
    float x = 5;
    const float y = 55;
    const size_t length = strnlen(m_sample, sizeof m_sample);
    // Splits the bytes into characters: the 12 sample bytes give 8 boxes, four double-byte and
    // four single-byte.
    for (size_t i = 0; i < length && boxes.size() < kPreviewChars;) {
        uint16_t code = static_cast<uint8_t>(m_sample[i++]);
        if (code >= 0xA0) {
            // Lead byte first: 0xD6 and 0xD0 become 0xD6D0. A lead byte at the very end gets 0xA1
            // as its trail, so nothing past the text is read.
            const uint8_t trail = i < length ? static_cast<uint8_t>(m_sample[i++]) : 0xA1;
            code = static_cast<uint16_t>(code * 256 + trail);
        }
        auto box = std::make_unique<CCharBox>(code, preview);
        box->m_OriginX = x;
        box->m_OriginY = y;
        // The advance places the next box, which makes the spacing follow the zoom being tried.
        x += box->GetAdvance(0);
        boxes.push_back(std::move(box));
    }
    dc.IntersectClipRect(0, 0, width, height);
    const CMatrix identity;
    for (auto& box : boxes)
        box->DrawPreview(dc, &identity, 0);
    dc.RemoveClip();
    m_previewCount = static_cast<int>(boxes.size());
}

// Both fields are checked before anything is stored, so a refusal leaves the members, the font
// list and the profile unchanged and the dialog open.
void CBaseLineSettingDlg::OnOK()
{
    double zoom = 0, ratio = 0;
    if (!ReadWholeNumber(m_pScale->text().toStdString(), zoom) || zoom < kMinLatinZoom
        || zoom > kMaxLatinZoom) {
        ShowMessage(this, MSG_KIND_ERROR, " 50 <= [Scale(%)] <= 200 ");
        return;
    }
    // The same cut text is parsed and later written to the profile, which therefore keeps the
    // user's own spelling of the number.
    const std::string ratioText = m_pRatio->text().toStdString().substr(0, 20);
    if (!ReadWholeNumber(ratioText, ratio) || ratio < kMinBaseLineRatio || ratio > kMaxBaseLineRatio) {
        ShowMessage(this, MSG_KIND_ERROR, " -0.5 <= [EngBaseLine] <= 0.5 ");
        return;
    }
    m_zoom = static_cast<int32_t>(zoom);
    m_ratio = static_cast<float>(ratio);
    g_WinFontList.SetZoom(m_zoom);
    g_WinFontList.SetBaseLineRatio(m_ratio);
    g_Profile.WriteString(kSystemParam, "EnBaseLine", ratioText);
    g_Profile.WriteInt(kSystemParam, "EnZoom", m_zoom);
    accept();
    // Every text is drawn again with the new values.
    if (CDesignViewServices* view = GetActiveDesignViewServices())
        view->Invalidate(false);
}
