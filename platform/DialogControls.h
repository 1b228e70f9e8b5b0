#pragma once

// The small controls every dialog of the program is built from. Each control's object name is
// its control identifier, so tests find it by id.

#include <QFrame>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class DeviceContext;
class QDialog;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace dlg {

template <typename Widget> Widget* Control(QWidget* parent, int id)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::number(id));
    return widget;
}

// A button, check box or label with its text (UTF-8).
template <typename Widget> Widget* Control(QWidget* parent, int id, const QString& text)
{
    auto* widget = Control<Widget>(parent, id);
    widget->setText(text);
    return widget;
}

template <typename Widget> Widget* Control(QWidget* parent, int id, const char* text)
{
    return Control<Widget>(parent, id, QString::fromUtf8(text));
}

QLineEdit* Edit(QWidget* parent, int id, const QString& text = {});

// OK (the default button) and a cancel button that rejects, at the right of a row. What OK
// does is the dialog's own: connect to *okOut.
QHBoxLayout* OkCancel(QDialog* dialog, QPushButton** okOut, const QString& cancelText = QStringLiteral("CANCEL"),
    QPushButton** cancelOut = nullptr);

// An up-down control. Its arrows report a step as the system control does: the up arrow
// reports upDelta (-1 unless the control's range runs upwards), the down arrow the opposite.
// The owner decides what a step does.
class UpDown : public QWidget {
public:
    UpDown(QWidget* parent, int id, std::function<void(int delta)> step, int upDelta = -1);
};

// A field with its up-down arrows to its right; the field takes the row's spare width when
// stretch is 1.
QHBoxLayout* FieldWithArrows(QWidget* field, QWidget* arrows, int stretch = 0);

// A frame of at least the given size that paints what its owner draws into a device context of
// its size. An id of 0 leaves it unnamed.
class PreviewFrame : public QFrame {
public:
    PreviewFrame(QWidget* parent, int id, QSize minimum,
        std::function<void(DeviceContext&, int width, int height)> draw);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(DeviceContext&, int, int)> m_draw;
};

} // namespace dlg
