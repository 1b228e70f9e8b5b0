/*
 * Turns the options a scanner reports into controls for mode, resolution and area, and turns the
 * user's choices back into name and value pairs for the device. The dialog's constructor fills the
 * controls and disables those the device gives no usable option for; later methods read that
 * enabled state to decide what to send. The four edge spin boxes are the one store of the chosen
 * area: the preview writes them through SetArea during a drag and reads them through Area when it
 * paints. A changed edge repaints the preview, so typing and dragging stay in step.
 */
#include "library/ScanOptionsDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const char* const kEdgeNames[4] = { "tl-x", "tl-y", "br-x", "br-y" };
const char* const kEdgeLabels[4] = { "Left (mm):", "Top (mm):", "Right (mm):", "Bottom (mm):" };

// An option that cannot be set counts as absent, so its control ends up disabled and it is never
// sent. The pointer leads into the caller's vector and holds only while that vector is unchanged.
const ScanOption* Find(const std::vector<ScanOption>& options, const std::string& name)
{
    for (const ScanOption& option : options)
        if (option.name == name && option.settable)
            return &option;
    return nullptr;
}

bool Has(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// False for a missing option and for an empty list. The exact comparison works because the values
// asked for, 1 and 8, are whole numbers that a double holds exactly.
bool HasNumber(const ScanOption* option, double value)
{
    return option
        && std::find(option->numbers.begin(), option->numbers.end(), value) != option->numbers.end();
}

// The first of the names the device's list holds; empty when none.
std::string FirstOf(const ScanOption& mode, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (Has(mode.strings, name))
            return name;
    return {};
}

std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

} // namespace

// Matches the device's own mode names against known spellings, and keeps the device's spelling for
// sending. A device with the modes Gray and Color and the depths 1, 8 and 16 gives three entries:
// Gray at depth 1 as line art, Gray at 8 and Color at 8. The mode pair must stay first in each
// entry: the dialog's constructor compares settings[0], and the device takes settings in this
// order.
std::vector<ScanMode> ScanModesOf(const std::vector<ScanOption>& options)
{
    std::vector<ScanMode> modes;
    const ScanOption* mode = Find(options, "mode");
    const ScanOption* depth = Find(options, "depth");
    if (!mode)
        return modes;
    // Line art: the device's own two-colour mode, else grey at one bit where the depth allows.
    const std::string lineart = FirstOf(*mode, { "Lineart", "LineArt", "Binary", "Halftone" });
    const std::string grey = FirstOf(*mode, { "Gray", "Grey", "Grayscale" });
    const std::string colour = FirstOf(*mode, { "Color", "Colour", "RGB" });
    if (!lineart.empty())
        modes.push_back({ "Line art", { { "mode", lineart } } });
    else if (!grey.empty() && HasNumber(depth, 1))
        modes.push_back({ "Line art", { { "mode", grey }, { "depth", "1" } } });
    if (!grey.empty()) {
        ScanMode m { "Grey", { { "mode", grey } } };
        // Without a listed depth of 8 no depth is sent, and the device keeps the one it has.
        if (HasNumber(depth, 8))
            m.settings.emplace_back("depth", "8");
        modes.push_back(m);
    }
    if (!colour.empty()) {
        ScanMode m { "Colour", { { "mode", colour } } };
        if (HasNumber(depth, 8))
            m.settings.emplace_back("depth", "8");
        modes.push_back(m);
    }
    return modes;
}

CScanOptionsDlg::CScanOptionsDlg(const std::vector<ScanOption>& options, Previewer previewer, QWidget* parent)
    : QDialog(parent)
    , m_options(options)
    , m_modes(ScanModesOf(options))
    , m_previewer(std::move(previewer))
{
    setObjectName(QStringLiteral("ScanOptions"));
    setWindowTitle(QStringLiteral("Scanner"));
    auto* layout = new QHBoxLayout(this);
    m_preview = new CScanPreview(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setMinimumSize(240, 240);
    layout->addWidget(m_preview, 1);
    auto* side = new QVBoxLayout;
    layout->addLayout(side);
    auto* form = new QFormLayout;
    side->addLayout(form);

    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("mode"));
    const ScanOption* modeOption = Find(options, "mode");
    int current = 0;
    // The last match wins. Where line art is made from grey at one bit, both entries carry the
    // same mode name, and the grey one is shown.
    for (size_t i = 0; i < m_modes.size(); ++i) {
        m_mode->addItem(QString::fromStdString(m_modes[i].label));
        // The device's present mode is shown first chosen.
        if (modeOption && m_modes[i].settings[0].second == modeOption->text)
            current = int(i);
    }
    m_mode->setCurrentIndex(current);
    m_mode->setEnabled(!m_modes.empty());
    form->addRow(QStringLiteral("Mode:"), m_mode);

    m_resolution = new QSpinBox(this);
    m_resolution->setObjectName(QStringLiteral("resolution"));
    m_resolution->setSuffix(QStringLiteral(" dpi"));
    if (const ScanOption* resolution = Find(options, "resolution")) {
        if (resolution->hasRange) {
            // Rounded inwards so that no whole number offered lies outside the device's range:
            // 50.5 to 1200.9 becomes 51 to 1200.
            m_resolution->setRange(int(std::ceil(resolution->min)), int(std::floor(resolution->max)));
        } else if (!resolution->numbers.empty()) {
            for (double value : resolution->numbers)
                m_resolutions.push_back(int(value));
            std::sort(m_resolutions.begin(), m_resolutions.end());
            // The spin box still accepts values between the listed ones; Settings moves them to a
            // listed one. Sorting first makes front and back the lowest and highest.
            m_resolution->setRange(m_resolutions.front(), m_resolutions.back());
        }
        m_resolution->setValue(int(std::lround(resolution->value)));
    } else {
        m_resolution->setEnabled(false);
    }
    form->addRow(QStringLiteral("Resolution:"), m_resolution);

    double low[4] = { 0, 0, 0, 0 }, high[4] = { 0, 0, 0, 0 }, value[4] = { 0, 0, 0, 0 };
    bool area = true;
    for (int i = 0; i < 4; ++i) {
        const ScanOption* edge = Find(options, kEdgeNames[i]);
        // One missing edge, or one without a range, turns the whole area off: all four boxes are
        // disabled and m_full stays empty, which the preview and OnPreview test for.
        area = area && edge && edge->hasRange;
        if (edge) {
            low[i] = edge->min;
            high[i] = edge->max;
            value[i] = edge->value;
        }
    }
    // The largest area runs from the lowest left and top to the highest right and bottom; the
    // other four limits only bound their own spin boxes.
    m_full = area ? QRectF(QPointF(low[0], low[1]), QPointF(high[2], high[3])) : QRectF();
    for (int i = 0; i < 4; ++i) {
        m_edges[i] = new QDoubleSpinBox(this);
        m_edges[i]->setObjectName(QString::fromLatin1(kEdgeNames[i]));
        m_edges[i]->setDecimals(1);
        m_edges[i]->setRange(low[i], high[i]);
        m_edges[i]->setValue(value[i]);
        m_edges[i]->setEnabled(area);
        form->addRow(QString::fromLatin1(kEdgeLabels[i]), m_edges[i]);
        // Needs m_preview, which is why the preview is created before the edges. Connecting after
        // setValue keeps the initial values from asking for repaints.
        connect(m_edges[i], &QDoubleSpinBox::valueChanged, m_preview, qOverload<>(&QWidget::update));
    }

    auto* previewButton = new QPushButton(QStringLiteral("Preview"), this);
    previewButton->setObjectName(QStringLiteral("preview-scan"));
    // In a dialog Qt makes push buttons auto-default, so Enter could otherwise start a preview
    // scan.
    previewButton->setAutoDefault(false);
    previewButton->setEnabled(bool(m_previewer) && area);
    connect(previewButton, &QPushButton::clicked, this, &CScanOptionsDlg::OnPreview);
    side->addWidget(previewButton);
    side->addStretch();
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Scan"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("1"));
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    side->addWidget(buttons);
}

// The spin boxes do not restrain each other, so left may exceed right. Normalizing swaps them:
// left 100 and right 40 give an area from 40 to 100.
QRectF CScanOptionsDlg::Area() const
{
    return QRectF(
        QPointF(m_edges[0]->value(), m_edges[1]->value()), QPointF(m_edges[2]->value(), m_edges[3]->value()))
        .normalized();
}

// Takes corners in any order and cuts the area to what the device scans. An empty result, as from
// a click without a drag, leaves the chosen area as it was.
void CScanOptionsDlg::SetArea(const QRectF& area)
{
    const QRectF r = area.normalized().intersected(m_full);
    if (r.isEmpty())
        return;
    m_edges[0]->setValue(r.left());
    m_edges[1]->setValue(r.top());
    m_edges[2]->setValue(r.right());
    m_edges[3]->setValue(r.bottom());
}

ScanSettings CScanOptionsDlg::Settings() const
{
    ScanSettings settings;
    // This assigns the whole list, so it has to come before the resolution and the edges are
    // appended.
    if (!m_modes.empty() && m_mode->currentIndex() >= 0)
        settings = m_modes[size_t(m_mode->currentIndex())].settings;
    if (m_resolution->isEnabled()) {
        int dpi = m_resolution->value();
        // A device with a list of resolutions takes the nearest of them.
        if (!m_resolutions.empty())
            dpi = *std::min_element(m_resolutions.begin(), m_resolutions.end(),
                [dpi](int a, int b) { return std::abs(a - dpi) < std::abs(b - dpi); });
        settings.emplace_back("resolution", std::to_string(dpi));
    }
    // The four boxes are enabled together, so the first answers for all.
    if (m_edges[0]->isEnabled()) {
        const QRectF area = Area();
        const double edges[4] = { area.left(), area.top(), area.right(), area.bottom() };
        for (int i = 0; i < 4; ++i)
            settings.emplace_back(kEdgeNames[i], Number(edges[i]));
    }
    return settings;
}

// Builds its own settings instead of calling Settings, as only the mode is taken from the user's
// choice. The previewer runs within this call, and a null image leaves the earlier picture in
// place.
void CScanOptionsDlg::OnPreview()
{
    if (!m_previewer || m_full.isEmpty())
        return;
    ScanSettings settings;
    if (!m_modes.empty() && m_mode->currentIndex() >= 0)
        settings = m_modes[size_t(m_mode->currentIndex())].settings;
    // The whole area at a low resolution: enough for the preview's size, quick to scan.
    if (m_resolution->isEnabled()) {
        // 30 dpi is used where the range allows it; a range of 75 to 600 gives 75. A device with a
        // list gets its lowest entry instead.
        int dpi = std::clamp(30, m_resolution->minimum(), m_resolution->maximum());
        if (!m_resolutions.empty())
            dpi = m_resolutions.front();
        settings.emplace_back("resolution", std::to_string(dpi));
    }
    const double edges[4] = { m_full.left(), m_full.top(), m_full.right(), m_full.bottom() };
    for (int i = 0; i < 4; ++i)
        settings.emplace_back(kEdgeNames[i], Number(edges[i]));
    const QImage picture = m_previewer(settings);
    if (!picture.isNull())
        m_preview->SetPicture(picture);
}

CScanPreview::CScanPreview(CScanOptionsDlg* dialog)
    : QWidget(dialog)
    , m_dialog(dialog)
{
    setCursor(Qt::CrossCursor);
}

void CScanPreview::SetPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

QRectF CScanPreview::Frame() const
{
    // The whole area fitted into the widget, its shape kept.
    const QRectF full = m_dialog->FullArea();
    if (full.isEmpty())
        return QRectF(rect());
    // The smaller scale makes both sides fit, with one pixel left free around for the outline. An
    // area of 200 by 300 mm in a widget of 242 by 242 has the scales 1.2 and 0.8, so the frame is
    // 160 by 240.
    const double s = std::min((width() - 2) / full.width(), (height() - 2) / full.height());
    return QRectF(1, 1, full.width() * s, full.height() * s);
}

QPointF CScanPreview::ToWidget(const QPointF& mm) const
{
    const QRectF full = m_dialog->FullArea(), frame = Frame();
    if (full.isEmpty())
        return frame.topLeft();
    return frame.topLeft()
        + QPointF((mm.x() - full.left()) * frame.width() / full.width(),
            (mm.y() - full.top()) * frame.height() / full.height());
}

// The inverse of ToWidget. With that frame of 160 by 240 for 200 by 300 mm from the origin, the
// point (81, 121) gives 100 and 150 mm. Points outside the frame give positions outside the area,
// which SetArea cuts off.
QPointF CScanPreview::ToArea(const QPointF& point) const
{
    const QRectF full = m_dialog->FullArea(), frame = Frame();
    if (frame.isEmpty())
        return full.topLeft();
    return full.topLeft()
        + QPointF((point.x() - frame.left()) * full.width() / frame.width(),
            (point.y() - frame.top()) * full.height() / frame.height());
}

void CScanPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF frame = Frame();
    painter.fillRect(frame, Qt::white);
    if (!m_picture.isNull())
        painter.drawImage(frame, m_picture);
    painter.setPen(Qt::gray);
    painter.drawRect(frame);
    const QRectF area = m_dialog->Area();
    painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
    painter.drawRect(QRectF(ToWidget(area.topLeft()), ToWidget(area.bottomRight())));
}

void CScanPreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Kept in millimetres rather than pixels, so the starting corner holds even if the frame
    // changes size during the drag.
    m_start = ToArea(event->position());
    m_dragging = true;
}

void CScanPreview::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        m_dialog->SetArea(QRectF(m_start, ToArea(event->position())));
}

void CScanPreview::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button does not end the drag.
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    m_dialog->SetArea(QRectF(m_start, ToArea(event->position())));
}
