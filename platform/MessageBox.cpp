/*
 * Routes each message box to an installed presenter or, without one, to Qt or standard error. The
 * presenter sits in one process-wide slot that SetMessageBoxPresenter swaps. MessageBoxCapture
 * holds that slot from construction to destruction and then puts the previous presenter back, so
 * nested captures must end in reverse order of creation.
 */
#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <cstdio>

namespace {

MessageBoxPresenter& Presenter()
{
    // Built on first use, so the slot is ready even for calls made during static initialisation.
    static MessageBoxPresenter presenter;
    return presenter;
}

int ShowWithQt(const MessageBoxRequest& request)
{
    // Widgets need a QApplication; a plain QCoreApplication also takes the text route.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", request.title.c_str(), request.text.c_str());
        // With nobody to ask, the answer is the accepting one: ID_YES for both yes/no sets,
        // otherwise ID_OK, even where Cancel was offered.
        return request.buttons == MB_BUTTONS_YESNO || request.buttons == MB_BUTTONS_YESNOCANCEL ? ID_YES
                                                                                                : ID_OK;
    }
    QMessageBox box;
    box.setWindowTitle(QString::fromUtf8(request.title));
    box.setText(QString::fromUtf8(request.text));
    switch (request.icon) {
    case MB_ICON_INFORMATION: box.setIcon(QMessageBox::Information); break;
    case MB_ICON_WARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICON_STOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICON_QUESTION: box.setIcon(QMessageBox::Question); break;
    default: break;
    }
    switch (request.buttons) {
    case MB_BUTTONS_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_BUTTONS_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MB_BUTTONS_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    switch (box.exec()) {
    case QMessageBox::Cancel: return ID_CANCEL;
    case QMessageBox::Yes: return ID_YES;
    case QMessageBox::No: return ID_NO;
    default: return ID_OK;
    }
}

} // namespace

int ShowMessageBox(
    const std::string& title, const std::string& text, MessageBoxIcon icon, MessageBoxButtons buttons)
{
    MessageBoxRequest request { title, text, icon, buttons };
    if (Presenter())
        return Presenter()(request);
    return ShowWithQt(request);
}

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
    MessageBoxPresenter previous = std::move(Presenter());
    Presenter() = std::move(presenter);
    return previous;
}

MessageBoxCapture::MessageBoxCapture(int answer)
{
    // The callback holds this, so the capture must stay at its address while installed; copying is
    // disabled in the class.
    m_previous = SetMessageBoxPresenter([this, answer](const MessageBoxRequest& r) {
        m_shown.push_back(r);
        return answer;
    });
}

MessageBoxCapture::~MessageBoxCapture()
{
    SetMessageBoxPresenter(std::move(m_previous));
}

namespace {
int g_beepCount = 0;
}

void MessageBeep(unsigned)
{
    // Counted before the check, so beeps register without a GUI too.
    ++g_beepCount;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

int MessageBeepCount()
{
    return g_beepCount;
}
