#pragma once
// The BaseLine Setting dialog of the design view: how much the Latin characters of the system
// fonts are scaled (percent) and raised (a share of the cell) against double-byte characters,
// with a mixed sample drawn at the values being edited.

#include <QDialog>

#include <cstdint>

class DeviceContext;
class QLineEdit;

namespace dlg {
class PreviewFrame;
}

constexpr int IDD_BASELINE_SETTING = 175;
constexpr int IDC_BASELINE_RATIO = 1215;
constexpr int IDC_BASELINE_RATIO_SPIN = 1217;
constexpr int IDC_BASELINE_SCALE = 1219;
constexpr int IDC_BASELINE_SCALE_SPIN = 1220;
constexpr int IDC_BASELINE_PREVIEW = 1158;

// The values the dialog takes.
constexpr float kMinBaseLineRatio = -0.5f;
constexpr float kMaxBaseLineRatio = 0.5f;
constexpr int kMinLatinZoom = 50;
constexpr int kMaxLatinZoom = 200;

class CBaseLineSettingDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBaseLineSettingDlg(QWidget* parent = nullptr);
    int DoModal();

    void OnInitDialog();
    // Spin steps as the system control reports them (negative: up).
    void OnDeltaposBaseLine(int delta);
    void OnDeltaposScale(int delta);
    void DrawPreview(DeviceContext& dc, int width, int height);
    void OnOK();

    float BaseLineRatio() const { return m_ratio; }
    int Zoom() const { return m_zoom; }
    // Characters the last paint of the sample drew.
    int PreviewCount() const { return m_previewCount; }

private:
    float m_ratio = 0.2f;
    int32_t m_zoom = 100;
    // Two Chinese characters, "Page" and two more (GB2312).
    char m_sample[16] = {};
    int m_previewCount = 0;

    QLineEdit* m_pRatio = nullptr;
    QLineEdit* m_pScale = nullptr;
    dlg::PreviewFrame* m_pPreview = nullptr;
};
