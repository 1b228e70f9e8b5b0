#pragma once
// The scanner's own dialog: where the user chooses how to scan (mode, resolution and the area,
// drawn over a preview) before the scan starts. Only what the device reports is offered.

#include <QDialog>
#include <QImage>
#include <QRectF>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "library/ScanSession.h"

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class CScanPreview;

// Option settings in the order they go to the device: the mode first (it may change what the
// others allow), then the depth, the resolution and the area.
using ScanSettings = std::vector<std::pair<std::string, std::string>>;

// The modes a user chooses between, as the device's options reach them (a mode name, and a
// depth where the device has one): "Line art", "Grey" and "Colour", those the device has.
struct ScanMode {
    std::string label;
    ScanSettings settings;
};
std::vector<ScanMode> ScanModesOf(const std::vector<ScanOption>& options);

class CScanOptionsDlg : public QDialog {
    Q_OBJECT
public:
    // Scans a preview of the whole area with the given settings; a null image when it fails.
    using Previewer = std::function<QImage(const ScanSettings& settings)>;

    CScanOptionsDlg(const std::vector<ScanOption>& options, Previewer previewer, QWidget* parent = nullptr);

    // The settings chosen, for the device.
    ScanSettings Settings() const;

    QComboBox* Mode() const { return m_mode; }
    QSpinBox* Resolution() const { return m_resolution; }
    // The area's edges in millimetres: left, top, right, bottom.
    QDoubleSpinBox* Edge(int i) const { return m_edges[i]; }
    CScanPreview* Preview() const { return m_preview; }
    void OnPreview();

private:
    friend class CScanPreview;
    // The whole area the device scans, in millimetres.
    QRectF FullArea() const { return m_full; }
    QRectF Area() const;
    void SetArea(const QRectF& area);

    std::vector<ScanOption> m_options;
    std::vector<ScanMode> m_modes;
    Previewer m_previewer;
    QRectF m_full;
    QComboBox* m_mode = nullptr;
    QSpinBox* m_resolution = nullptr;
    QDoubleSpinBox* m_edges[4] = { nullptr, nullptr, nullptr, nullptr };
    CScanPreview* m_preview = nullptr;
    std::vector<int> m_resolutions; // a device's list of resolutions, or empty for a range
};

// The preview: the whole area with the last preview scan, and the chosen area over it, which a
// drag with the left button sets.
class CScanPreview : public QWidget {
    Q_OBJECT
public:
    explicit CScanPreview(CScanOptionsDlg* dialog);
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }
    // The widget point of a page point in millimetres, and back.
    QPointF ToWidget(const QPointF& mm) const;
    QPointF ToArea(const QPointF& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF Frame() const;

    CScanOptionsDlg* m_dialog;
    QImage m_picture;
    QPointF m_start;
    bool m_dragging = false;
};
