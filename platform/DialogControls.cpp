/*
 * Builds dialog parts from Qt widgets: text fields, the closing button row, paired arrow buttons
 * and an owner-drawn frame. Widgets belong to the parent they are given, while the row functions
 * return layouts without a parent, which the caller must add to its own. Behaviour comes in as
 * callbacks, kept for the widget's life, so whatever they capture must live as long.
 */
#include "platform/DialogControls.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "resources/DialogIds.h"

namespace dlg {

QLineEdit* Edit(QWidget* parent, int id, const QString& text)
{
    auto* edit = Control<QLineEdit>(parent, id);
    edit->setText(text);
    return edit;
}

// Only the cancel button is connected here; either output pointer may be null when the caller
// doesn't need that button.
QHBoxLayout* OkCancel(QDialog* dialog, QPushButton** okOut, const QString& cancelText, QPushButton** cancelOut)
{
    auto* ok = Control<QPushButton>(dialog, IDC_DIALOG_OK, QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = Control<QPushButton>(dialog, IDC_DIALOG_CANCEL, cancelText);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    if (okOut)
        *okOut = ok;
    if (cancelOut)
        *cancelOut = cancel;
    return buttons;
}

UpDown::UpDown(QWidget* parent, int id, std::function<void(int delta)> step, int upDelta)
    : QWidget(parent)
{
    setObjectName(QString::number(id));
    auto* up = new QToolButton(this);
    up->setObjectName(QStringLiteral("up"));
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(this);
    down->setObjectName(QStringLiteral("down"));
    down->setArrowType(Qt::DownArrow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up);
    layout->addWidget(down);
    // Each arrow holds its own copy of the callback. With upDelta -1, up calls step(-1) and down
    // calls step(1).
    connect(up, &QToolButton::clicked, this, [step, upDelta] { step(upDelta); });
    connect(down, &QToolButton::clicked, this, [step, upDelta] { step(-upDelta); });
}

QHBoxLayout* FieldWithArrows(QWidget* field, QWidget* arrows, int stretch)
{
    auto* row = new QHBoxLayout;
    row->addWidget(field, stretch);
    row->addWidget(arrows);
    return row;
}

PreviewFrame::PreviewFrame(
    QWidget* parent, int id, QSize minimum, std::function<void(DeviceContext&, int, int)> draw)
    : QFrame(parent)
    , m_draw(std::move(draw))
{
    if (id != 0)
        setObjectName(QString::number(id));
    setMinimumSize(minimum);
}

// Every paint calls the owner's callback again for the full size, so it must not be empty.
// QFrame's own painting is not called, so no frame border appears.
void PreviewFrame::paintEvent(QPaintEvent*)
{
    Bitmap picture(width(), height());
    {
        // The inner block ends the device context before the picture is copied to the widget.
        DeviceContext dc(picture);
        m_draw(dc, width(), height());
    }
    QPainter painter(this);
    painter.drawImage(0, 0, picture.Image());
}

} // namespace dlg
