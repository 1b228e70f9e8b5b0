#pragma once
// The Scan dialog (dialog 222, command 40161): pick a scanner from the device list, scan, see
// the picture, save it as a BMP file or trace it into an outline block added to the document.

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/Dib.h"
#include "library/ScanSession.h"

class CQUORVINXView;
class CSeg;
class QFrame;
class QPushButton;

// Control numbers of the dialog.
constexpr int IDC_SCAN_PICTURE = 1158;
constexpr int IDC_SCAN_SELECT = 40160;
constexpr int IDC_SCAN_SCAN = 40159;
constexpr int IDC_SCAN_SAVE = 1394;
constexpr int IDC_SCAN_VECTOR = 1;
constexpr int IDC_SCAN_CANCEL = 2;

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
    // Vector: traces the held 1-bit scan into the view's document; the dialog closes on success.
    void OnOK();
    void OnCancel();

    const CDib& Scan() const { return m_scan; }
    bool HasScan() const { return !m_scan.IsNull(); }
    QFrame* Picture() const { return m_picture; }

    // The outline of the scan's ink as a Glyph block in the picture's pixel coordinates (y = 0
    // at the top), or none: no Vector library, more than two colours (with a beep), one colour.
    static std::unique_ptr<CSeg> TraceScan(const QImage& picture, QWidget* dialog);

protected:
    void OnImage(std::vector<uint8_t> dib) override;
    void OnError(int step) override;
    void reject() override;
    void accept() override;

private:
    void PaintPicture();
    friend class CScanPicture;

    CQUORVINXView* m_view;
    CDib m_scan;
    QFrame* m_picture = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_scanButton = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_vector = nullptr;
    QPushButton* m_cancel = nullptr;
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
