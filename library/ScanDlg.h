#pragma once
// The Scan dialog (dialog 222, command 40161): pick a scanner from the device list, scan, see
// the picture, save it as a BMP file or trace it into an outline block added to the document.

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/Dib.h"
#include "library/ScanSession.h"

class CQUORVINXView;
class CSeg;
class QFrame;
class QImage;
class QProgressBar;
class QPushButton;

// Control numbers of the dialog.
constexpr int IDC_SCAN_PICTURE = 1158;
constexpr int IDC_SCAN_SELECT = 40160;
constexpr int IDC_SCAN_SCAN = 40159;
constexpr int IDC_SCAN_SAVE = 1394;
constexpr int IDC_SCAN_VECTOR = 1;
constexpr int IDC_SCAN_CANCEL = 2;
// The progress of a scan under the picture frame.
constexpr const char* kScanProgressName = "progress";

// The size a w x h scan is drawn at in a frame of W x H pixels: its own when it fits, else
// shrunk by the smaller ratio, whole pixels.
void ScanDrawSize(int frameWidth, int frameHeight, int width, int height, int& drawWidth, int& drawHeight);

class CScanDlg : public QDialog, public CScanSession {
    Q_OBJECT
public:
    // The view the traced block goes to (or none); the scanner library (none: SANE).
    CScanDlg(CQUORVINXView* view, std::unique_ptr<CScanBackend> backend, QWidget* parent = nullptr);
    ~CScanDlg() override;

    void OnInitDialog();
    void OnSelectSource();
    void OnScan();
    void OnSave();
    // Vector: traces the held scan into the view's document (grey and colour scans through the
    // two-colour threshold, see TraceScan); the dialog closes on success.
    void OnOK();
    // CANCEL: stops a scan that is running, else closes the dialog.
    void OnCancel();

    // True while a scan is read; the window answers meanwhile and CANCEL stops it.
    bool Scanning() const { return m_scanning; }
    QProgressBar* Progress() const { return m_progress; }

    const CDib& Scan() const { return m_scan; }
    bool HasScan() const { return !m_scan.IsNull(); }
    QFrame* Picture() const { return m_picture; }

    // The outline of the scan's ink as a Glyph block in the picture's pixel coordinates (y = 0
    // at the top), or none: no Vector library, one colour only. A grey or colour scan is first
    // made two-coloured: ink where red + green + blue is at most "VECTOR" / "BlackThreshold"
    // (512), as the screen-area trace judges brightness, and that dark side is traced. A 1-bit
    // scan's ink is the colour fewer pixels have.
    static std::unique_ptr<CSeg> TraceScan(const QImage& picture, QWidget* dialog);
    // The two-colour picture of a scan: index 1 (black) for ink, 0 (white) for paper.
    static QImage ThresholdScan(const QImage& picture, int threshold);

protected:
    void OnImage(std::vector<uint8_t> dib) override;
    void OnError(int step) override;
    void reject() override;
    void accept() override;

private:
    void PaintPicture();
    friend class CScanPicture;
    // Reads the image of a transfer on a worker thread while this thread's events go on.
    ScanStatus RunTransfer(std::vector<uint8_t>& dib);
    // A low-resolution scan of the whole area for the options dialog's preview.
    QImage PreviewScan(const std::vector<std::pair<std::string, std::string>>& settings);
    void EnableButtons();

    CQUORVINXView* m_view;
    CDib m_scan;
    QFrame* m_picture = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_scanButton = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_vector = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_progress = nullptr;
    bool m_scanning = false;
    // Closing the window during a scan stops the scan first.
    bool m_closeAfterScan = false;
    std::atomic<bool> m_stop { false };
};

// The command on the view: runs the dialog modally; 1 when a block was added, else -1.
int OnScan(CQUORVINXView& view);
// Adds the Scan command to every design view; call once before the first window opens.
void RegisterScanCommand();

// Seams for other front ends and tests; each setter returns the previous one.
// The scanner library the command's dialog uses (none: SANE).
using ScanBackendFactory = std::function<std::unique_ptr<CScanBackend>()>;
ScanBackendFactory SetScanBackendFactory(ScanBackendFactory factory);
// Asks for the BMP file to write in the given folder; empty when cancelled.
using ScanFileAsker = std::function<std::string(QWidget* parent, const std::string& folder)>;
ScanFileAsker SetScanFileAsker(ScanFileAsker asker);
// Traces one 0/1 mask (rows bottom row first) into a block in pixel coordinates with y = 0 at
// the top; none: the Vector library.
using ScanMaskTracer = std::function<std::unique_ptr<CSeg>(
    const std::vector<uint8_t>& mask, int width, int height, QWidget* window)>;
ScanMaskTracer SetScanMaskTracer(ScanMaskTracer tracer);
