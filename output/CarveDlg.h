#pragma once
// The Carve Out dialog: the page drawn filled into a raster and carved row by row on the
// engraver chosen from "Carves.INI", through the chosen port. The last choices live in its
// [CarveInfo] section. While a job runs, OK is the stop button and the window stays alive.

#include <QDialog>

#include <string>

#include "model/Geometry.h"
#include "output/CarveDevice.h"
#include "output/Port.h"

class Bitmap;
class CSegArray;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

class CCarveDlg : public QDialog {
    Q_OBJECT
public:
    // The blocks and the page size (millimetres) of the document to carve; no blocks: a blank
    // page. Builds the controls and fills them (OnInitDialog).
    CCarveDlg(const CSegArray* segs, float pageWidth, float pageHeight, QWidget* parent = nullptr);

    int DoModal();

    void OnInitDialog();
    // Starts the job and closes the dialog when it ends; while a job runs, stops it.
    void OnOK();
    void OnCancel();
    void OnPortSetup();
    void SaveSettings();
    void CarveOut();

    // Page millimetres to raster pixels of the size given (width and height already swapped for
    // a quarter turn): scaled by 1 / pixel size, mirrored left to right about the page's centre,
    // and turned a quarter clockwise so that the whole page lands in the raster.
    static CMatrix PageToPixels(float pixelSize, int width, int height, bool mirror, bool rotate);
    // Draws the blocks, from the last to the first, filled and dark through the matrix: the
    // blocks being moved, images and blocks wholly off the page are left out. The blocks are
    // not changed: each is drawn through a copy, which outside an undo step leaves no record.
    static void DrawPage(
        const CSegArray* segs, float pageWidth, float pageHeight, DeviceContext& dc, const CMatrix& matrix);
    // The page as the job carves it: a white raster of the page at the pixel size (its sides
    // swapped for a quarter turn) with the blocks drawn. False when the raster cannot be made.
    static bool RenderPage(const CSegArray* segs, float pageWidth, float pageHeight, float pixelSize,
        bool mirror, bool rotate, Bitmap& raster);

    bool IsIdle() const { return m_idle != 0; }
    CCarveDevice& Device() { return m_Device; }
    CPort& Port() { return m_Port; }
    QComboBox* DeviceList() const { return m_pDevices; }
    QComboBox* PortList() const { return m_pPorts; }
    QCheckBox* MirrorBox() const { return m_pMirror; }
    QCheckBox* RotateBox() const { return m_pRotate; }
    QProgressBar* Progress() const { return m_pProgress; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }

protected:
    // Escape and the window's close button stop a running job instead of leaving it running
    // behind a closed window.
    void reject() override;

private:
    // Stops the running job: nothing more is carved, the finish command still goes out.
    void Stop();

    const CSegArray* m_segs = nullptr;
    float m_pageWidth = 0;
    float m_pageHeight = 0;
    CIniFile m_Ini { "Carves.INI" };
    CPort m_Port;
    CCarveDevice m_Device;
    // 1 while no job runs; setting it to 1 during a job stops the job.
    int m_idle = 1;
    QComboBox* m_pDevices = nullptr;
    QComboBox* m_pPorts = nullptr;
    QCheckBox* m_pMirror = nullptr;
    QCheckBox* m_pRotate = nullptr;
    QLabel* m_pHeight = nullptr;
    QLabel* m_pWidth = nullptr;
    QPushButton* m_pPortSetup = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
