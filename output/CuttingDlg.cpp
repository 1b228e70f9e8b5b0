/*
 * Builds a window with an endless progress bar and turns the button, Esc and the close box into
 * one and the same request, a flag set in the driver; the window stays open until the running
 * action closes it.
 */
#include "output/CuttingDlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "output/CutterDevice.h"

CCuttingDlg::CCuttingDlg(CCutterDevice* driver, QWidget* parent)
    : QDialog(parent)
    , m_driver(driver ? driver : &g_CutterDevice)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Cutting"));
    setModal(false);
    // A 1 left by an earlier cancelled job would otherwise still stand when the next one runs.
    m_driver->m_cancel = 0;

    auto* processing = new QLabel(QStringLiteral("processing....."), this);
    auto* hint = new QLabel(QStringLiteral("Press Cancel to Abort!"), this);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QString::number(kProgress));
    // Equal limits of 0 make Qt show a busy indicator instead of a percentage.
    m_pProgress->setRange(0, 0);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("2"));
    connect(m_pCancel, &QPushButton::clicked, this, &CCuttingDlg::OnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(processing);
    layout->addWidget(m_pProgress);
    auto* row = new QHBoxLayout;
    row->addWidget(hint, 1);
    row->addWidget(m_pCancel);
    layout->addLayout(row);
}

void CCuttingDlg::OnCancel()
{
    // The action that runs sees the flag and closes the dialog itself, once the cutter has the
    // command under way and the end of the job.
    m_driver->m_cancel = 1;
    setWindowTitle(QStringLiteral("Stopping"));
}

void CCuttingDlg::reject()
{
    // QDialog::reject is not called, since it would hide the window while the job still runs.
    OnCancel();
}

void CCuttingDlg::closeEvent(QCloseEvent* event)
{
    OnCancel();
    event->ignore();
}
