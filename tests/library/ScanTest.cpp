// Scanning: the session's states against a scripted scanner, images from SANE's own test
// device (through a private configuration that enables only it) judged by ImageMagick, and the
// Scan dialog in a started program: errors, cancels, saving and tracing into the document.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/QUORVINXView.h"
#include "app/StartedProgram.h"
#include "library/ScanDlg.h"
#include "library/ScanOptionsDlg.h"
#include "library/ScanSession.h"
#include "model/GlyphSeg.h"
#include "model/SegArray.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"

namespace fs = std::filesystem;

namespace {

// What the scripted scanner did and will do; shared with the test after the session owns it.
struct FakeScript {
    bool initFails = false;
    bool openFails = false;
    bool optionFails = false;
    // What Read answers after the frame's bytes: Eof, or an error or a cancel in place of them.
    ScanStatus readEnd = ScanStatus::Eof;
    ScanFrame frame;
    std::vector<uint8_t> bytes;
    std::vector<ScanDevice> devices { { "fake:0", "Acme", "One", "flatbed" },
        { "fake:1", "Acme", "Two", "sheetfed" } };
    // Calls in order.
    std::vector<std::string> calls;
};

class FakeBackend : public CScanBackend {
public:
    explicit FakeBackend(std::shared_ptr<FakeScript> script)
        : m_s(std::move(script))
    {
    }
    bool Init(std::string& error) override
    {
        m_s->calls.push_back("init");
        error = "no library";
        return !m_s->initFails;
    }
    void Exit() override { m_s->calls.push_back("exit"); }
    bool ListDevices(std::vector<ScanDevice>& devices, std::string&) override
    {
        devices = m_s->devices;
        return true;
    }
    bool Open(const std::string& device, std::string& error) override
    {
        m_s->calls.push_back("open " + device);
        error = "device busy";
        return !m_s->openFails;
    }
    void Close() override { m_s->calls.push_back("close"); }
    bool SetOption(const std::string& name, const std::string& value, std::string& error) override
    {
        m_s->calls.push_back(name + "=" + value);
        error = "bad option";
        return !m_s->optionFails;
    }
    ScanStatus Start(ScanFrame& frame, std::string&) override
    {
        m_s->calls.push_back("start");
        frame = m_s->frame;
        m_at = 0;
        return ScanStatus::Good;
    }
    ScanStatus Read(uint8_t* buffer, size_t max, size_t& got, std::string& error) override
    {
        got = 0;
        if (m_s->readEnd != ScanStatus::Eof) {
            error = "paper jam";
            return m_s->readEnd;
        }
        if (m_at >= m_s->bytes.size())
            return ScanStatus::Eof;
        got = std::min(max, m_s->bytes.size() - m_at);
        std::copy_n(m_s->bytes.begin() + std::ptrdiff_t(m_at), got, buffer);
        m_at += got;
        return ScanStatus::Good;
    }
    void Cancel() override { m_s->calls.push_back("cancel"); }

private:
    std::shared_ptr<FakeScript> m_s;
    size_t m_at = 0;
};

// A 1-bit scan of w x h pixels, SANE's way (a set bit is black, top line first), black where
// ink(x, y) says.
template <typename Ink> void LineArt(FakeScript& s, int w, int h, Ink ink)
{
    s.frame = { SCAN_FRAME_GRAY, true, (w + 7) / 8, w, h, 1 };
    s.bytes.assign(size_t(s.frame.bytesPerLine) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink(x, y))
                s.bytes[size_t(y) * s.frame.bytesPerLine + x / 8] |= uint8_t(0x80 >> (x % 8));
}

// A session that records what its hooks saw.
class RecordingSession : public CScanSession {
public:
    using CScanSession::CScanSession;
    std::vector<int> states;
    std::vector<int> errors;
    std::vector<std::vector<uint8_t>> images;

protected:
    void OnStateChange(int state) override { states.push_back(state); }
    void OnError(int step) override { errors.push_back(step); }
    void OnImage(std::vector<uint8_t> dib) override { images.push_back(std::move(dib)); }
};

BitmapInfoHeader HeaderOf(const std::vector<uint8_t>& dib)
{
    BitmapInfoHeader header {};
    if (dib.size() >= sizeof header)
        std::memcpy(&header, dib.data(), sizeof header);
    return header;
}

} // namespace

// A scan runs 1 -> 5, transfers through 6 and 7, and a close request brings it back to 3;
// stepping down ends with the library closed.
TEST(ScanSession, ScanRunsThroughTheStatesAndBack)
{
    auto script = std::make_shared<FakeScript>();
    LineArt(*script, 8, 2, [](int x, int) { return x < 4; });
    RecordingSession session(std::make_unique<FakeBackend>(script));
    session.SelectDevice("fake:1");
    session.SetOption("resolution", "300");
    ASSERT_TRUE(session.Acquire());
    EXPECT_EQ(session.GetState(), 5);
    ASSERT_TRUE(session.TransferReady());
    ASSERT_TRUE(session.CloseRequest());
    EXPECT_EQ(session.GetState(), 3);
    EXPECT_EQ(session.states, (std::vector<int> { 2, 3, 4, 5, 6, 7, 5, 5, 4, 3 }));
    EXPECT_TRUE(session.errors.empty());
    ASSERT_EQ(session.images.size(), 1u);
    const BitmapInfoHeader header = HeaderOf(session.images[0]);
    EXPECT_EQ(header.width, 8);
    EXPECT_EQ(header.height, 2);
    EXPECT_EQ(header.bitCount, 1);
    ASSERT_TRUE(session.DropToState(1));
    EXPECT_EQ(script->calls,
        (std::vector<std::string> {
            "init", "open fake:1", "resolution=300", "start", "cancel", "close", "exit" }));
}

// Each failing step is reported with its number and leaves the session where it began; a
// failing or cancelled transfer hands no image over and leaves the device ready.
TEST(ScanSession, FailuresAreReportedAndStepBack)
{
    struct Case {
        const char* name;
        void (*setUp)(FakeScript&);
        int startState;
        int error;
        int endState;
    } cases[] = {
        { "library", [](FakeScript& s) { s.initFails = true; }, 1, CScanSession::StepManager, 1 },
        { "no device", [](FakeScript& s) { s.devices.clear(); }, 3, CScanSession::StepSource, 3 },
        { "device", [](FakeScript& s) { s.openFails = true; }, 3, CScanSession::StepSource, 3 },
        { "option", [](FakeScript& s) { s.optionFails = true; }, 1, CScanSession::StepEnable, 1 },
        { "transfer", [](FakeScript& s) { s.readEnd = ScanStatus::Error; }, 3, CScanSession::StepTransfer,
            5 },
        { "cancel", [](FakeScript& s) { s.readEnd = ScanStatus::Cancelled; }, 3, CScanSession::StepCancelled,
            5 },
        { "bad frame", [](FakeScript& s) { s.frame.depth = 4; }, 3, CScanSession::StepTransfer, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = std::make_shared<FakeScript>();
        LineArt(*script, 8, 2, [](int, int) { return true; });
        c.setUp(*script);
        RecordingSession session(std::make_unique<FakeBackend>(script));
        session.SetOption("mode", "Lineart");
        if (c.startState == 3)
            ASSERT_TRUE(session.OpenSourceManager());
        if (session.Acquire())
            session.TransferReady();
        EXPECT_EQ(session.errors, std::vector<int> { c.error });
        EXPECT_TRUE(session.images.empty());
        EXPECT_EQ(session.GetState(), c.endState);
    }
}

// Frames become DIBs bottom row first: line art keeps one bit with black as colour 0, gray
// keeps 8 bits (16-bit samples their high byte), colour 24 bits in blue-green-red order, from
// one frame or three; frames that do not fit are refused.
TEST(ScanSession, FramesBecomeBottomUpDibs)
{
    const uint16_t g16[2] = { 0x1234, 0xABCD };
    std::vector<uint8_t> gray16(4);
    std::memcpy(gray16.data(), g16, 4);
    struct Case {
        const char* name;
        std::vector<std::pair<ScanFrame, std::vector<uint8_t>>> frames;
        int bits;
        std::vector<uint8_t> pixels; // the first stored row's bytes (the bottom line)
    } cases[] = {
        { "line art", { { { SCAN_FRAME_GRAY, true, 1, 3, 2, 1 }, { 0xA0, 0x60 } } }, 1, { 0x80, 0, 0, 0 } },
        { "gray", { { { SCAN_FRAME_GRAY, true, 2, 2, 2, 8 }, { 1, 2, 3, 4 } } }, 8, { 3, 4, 0, 0 } },
        { "gray 16", { { { SCAN_FRAME_GRAY, true, 4, 2, 1, 16 }, gray16 } }, 8, { 0x12, 0xAB, 0, 0 } },
        { "colour", { { { SCAN_FRAME_RGB, true, 3, 1, 1, 8 }, { 10, 20, 30 } } }, 24, { 30, 20, 10, 0 } },
        { "three frames",
            { { { SCAN_FRAME_RED, false, 1, 1, 1, 8 }, { 10 } },
                { { SCAN_FRAME_GREEN, false, 1, 1, 1, 8 }, { 20 } },
                { { SCAN_FRAME_BLUE, true, 1, 1, 1, 8 }, { 30 } } },
            24, { 30, 20, 10, 0 } },
        { "short line", { { { SCAN_FRAME_GRAY, true, 1, 3, 1, 8 }, { 1 } } }, 0, {} },
        { "odd depth", { { { SCAN_FRAME_GRAY, true, 2, 3, 1, 4 }, { 1, 2 } } }, 0, {} },
        { "one colour of three", { { { SCAN_FRAME_RED, true, 1, 1, 1, 8 }, { 10 } } }, 0, {} },
        { "no lines", { { { SCAN_FRAME_GRAY, true, 4, 4, 2, 8 }, { 1, 2 } } }, 0, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::vector<uint8_t> dib = MakeScanDib(c.frames, error);
        if (!c.bits) {
            EXPECT_TRUE(dib.empty());
            EXPECT_FALSE(error.empty());
            continue;
        }
        const BitmapInfoHeader header = HeaderOf(dib);
        ASSERT_EQ(header.bitCount, c.bits);
        const size_t colours = c.bits == 1 ? 2 : c.bits == 8 ? 256 : 0;
        const size_t at = sizeof header + 4 * colours;
        ASSERT_GE(dib.size(), at + 4);
        EXPECT_EQ(
            std::vector<uint8_t>(dib.begin() + std::ptrdiff_t(at), dib.begin() + std::ptrdiff_t(at + 4)),
            c.pixels);
        if (c.bits == 1) // colour 0 black, colour 1 white
            EXPECT_EQ(std::vector<uint8_t>(dib.begin() + 40, dib.begin() + 48),
                (std::vector<uint8_t> { 0, 0, 0, 0, 255, 255, 255, 0 }));
    }
}

TEST(ScanSession, DrawnSizeFitsTheFrame)
{
    struct Case {
        int frameW, frameH, w, h, drawW, drawH;
    } cases[] = { { 300, 200, 2000, 1000, 300, 150 }, { 300, 200, 100, 50, 100, 50 },
        { 300, 200, 600, 100, 300, 50 }, { 300, 200, 300, 400, 150, 200 } };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        ScanDrawSize(c.frameW, c.frameH, c.w, c.h, w, h);
        EXPECT_EQ(w, c.drawW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.drawH) << c.w << "x" << c.h;
    }
}

namespace {

// SANE's test device through a configuration that names only its backend.
class SaneTestDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SANE unloads its backends at sane_exit; kept mapped, what the test backend leaves
        // allocated is reported under its own name (tests/lsan.supp) rather than as unknown.
        static void* const backend
            = dlopen(QVX_SANE_BACKEND_DIR "/libsane-test.so.1", RTLD_LAZY | RTLD_NODELETE);
        (void)backend;
        m_dir = fs::path(std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp") / "sane-config";
        fs::create_directories(m_dir);
        std::ofstream(m_dir / "dll.conf") << "test\n";
        const char* previous = std::getenv("SANE_CONFIG_DIR");
        m_previous = previous ? previous : "";
        m_had = previous != nullptr;
        setenv("SANE_CONFIG_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_had)
            setenv("SANE_CONFIG_DIR", m_previous.c_str(), 1);
        else
            unsetenv("SANE_CONFIG_DIR");
    }
    fs::path m_dir;
    std::string m_previous;
    bool m_had = false;
};

std::string Identify(const std::string& path)
{
    const std::string command = "identify -format '%w %h' '" + path + "' 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

} // namespace

// The test device's scan of 1 x 0.5 inches at 100 dpi arrives with the size the device gives it
// (98 x 51) and the depth its mode gives, and is saved as a BMP that ImageMagick reads at that
// size.
TEST_F(SaneTestDevice, ScanArrivesAndIsSavedAsBmp)
{
    struct Case {
        const char* mode;
        const char* depth;
        bool threePass;
        int bits;
    } cases[] = { { "Gray", "1", false, 1 }, { "Gray", "8", false, 8 }, { "Gray", "16", false, 8 },
        { "Color", "8", false, 24 }, { "Color", "16", false, 24 }, { "Color", "8", true, 24 } };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.depth + (c.threePass ? " three-pass" : ""));
        RecordingSession session(CreateSaneBackend());
        ASSERT_TRUE(session.OpenSourceManager()) << session.LastError();
        ASSERT_FALSE(session.Devices().empty());
        EXPECT_EQ(session.Devices()[0].name.rfind("test:", 0), 0u);
        session.SetOption("mode", c.mode);
        session.SetOption("depth", c.depth);
        if (c.threePass)
            session.SetOption("three-pass", "yes");
        session.SetOption("test-picture", "Color pattern");
        session.SetOption("resolution", "100");
        session.SetOption("br-x", "25.4");
        session.SetOption("br-y", "12.7");
        ASSERT_TRUE(session.Acquire()) << session.LastError();
        ASSERT_TRUE(session.TransferReady());
        EXPECT_TRUE(session.errors.empty()) << session.LastError();
        ASSERT_EQ(session.images.size(), 1u);
        const BitmapInfoHeader header = HeaderOf(session.images[0]);
        EXPECT_EQ(header.width, 98);
        EXPECT_EQ(header.height, 51);
        EXPECT_EQ(header.bitCount, c.bits);
        EXPECT_EQ(session.GetState(), 5);
        ASSERT_TRUE(session.DropToState(1));

        // Well past 50 bytes: the name is kept whole.
        const std::string path = (m_dir
            / ("a-scanned-picture-with-a-rather-long-file-name-number-" + std::to_string(++n) + ".BMP"))
                                     .string();
        CDib dib;
        dib.Assign(session.images[0].data(), session.images[0].size());
        ASSERT_EQ(dib.SaveBmp(path), 1);
        EXPECT_EQ(Identify(path), "98 51");
    }
}

namespace {

// The traced outline of a mask as the tracing library gives it: a rectangle around its ones,
// in the picture's pixels with y = 0 at the top.
std::unique_ptr<CSeg> TraceBox(const std::vector<uint8_t>& mask, int width, int height, QWidget*)
{
    int x1 = width, y1 = height, x2 = -1, y2 = -1;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            if (mask[size_t(row) * width + x]) {
                const int y = height - 1 - row; // mask rows are bottom row first
                x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
            }
    if (x2 < 0)
        return nullptr;
    auto block = std::make_unique<CGlyphSeg>();
    block->AddRectangle(float(x1), float(y1), float(x2 + 1), float(y2 + 1));
    return block;
}

void RegisterScanOnce()
{
    static bool registered = false;
    if (!registered)
        RegisterScanCommand();
    registered = true;
}

class ScanDialog : public StartedProgram {
protected:
    void SetUp() override
    {
        RegisterScanOnce();
        StartedProgram::SetUp();
        m_script = std::make_shared<FakeScript>();
        SetScanBackendFactory([this] { return std::make_unique<FakeBackend>(m_script); });
        SetScanMaskTracer(&TraceBox);
    }
    void TearDown() override
    {
        SetScanBackendFactory({});
        SetScanMaskTracer({});
        SetScanFileAsker({});
        StartedProgram::TearDown();
    }
    static CQUORVINXView* View() { return App()->Documents().back()->GetView(); }
    static CSegArray& Segs() { return View()->GetDocument()->GetSegArray(); }
    static QPushButton* Button(QDialog& dialog, int id)
    {
        return dialog.findChild<QPushButton*>(QString::number(id));
    }
    // Runs the Scan command; the script presses the dialog's buttons.
    int RunScan(const std::function<int(QDialog&)>& script)
    {
        DialogScriptScope scope([&](QDialog& dialog) {
            if (dialog.objectName() != "222")
                return int(QDialog::Rejected);
            return script(dialog);
        });
        m_before = m_capture->Shown().size();
        return OnScan(*View());
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (size_t i = m_before; i < m_capture->Shown().size(); ++i)
            texts.push_back(m_capture->Shown()[i].text);
        return texts;
    }

    std::shared_ptr<FakeScript> m_script;
    size_t m_before = 0;
};

} // namespace

// A scanner error and a cancel are reported, keep the Vector button off and leave the
// document as it was.
TEST_F(ScanDialog, ErrorAndCancelAreReportedAndChangeNothing)
{
    struct Case {
        ScanStatus readEnd;
        const char* message;
    } cases[] = { { ScanStatus::Error, "A TWAIN error occurred.\npaper jam" },
        { ScanStatus::Cancelled, "The scan was cancelled." } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        LineArt(*m_script, 16, 8, [](int x, int) { return x < 4; });
        m_script->readEnd = c.readEnd;
        const int before = Segs().GetSize();
        View()->GetDocument()->SetModifiedFlag(false);
        const int result = RunScan([&](QDialog& dialog) {
            EXPECT_TRUE(Button(dialog, IDC_SCAN_SCAN)->isEnabled());
            Button(dialog, IDC_SCAN_SCAN)->click();
            EXPECT_FALSE(Button(dialog, IDC_SCAN_VECTOR)->isEnabled());
            EXPECT_FALSE(Button(dialog, IDC_SCAN_SAVE)->isEnabled());
            // The dialog stays usable for another try.
            EXPECT_TRUE(Button(dialog, IDC_SCAN_SCAN)->isEnabled());
            Button(dialog, IDC_SCAN_VECTOR)->click();
            return dialog.result();
        });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(Messages(), std::vector<std::string> { c.message });
        EXPECT_EQ(Segs().GetSize(), before);
        EXPECT_FALSE(View()->GetDocument()->IsModified());
    }
}

// A scan whose first pixel is ink traces the ink, not the paper; the block is scaled so that
// its longer side covers 150 screen pixels and placed at the page point under the view's
// client point (50, 50), in one undo step.
TEST_F(ScanDialog, TracedScanIsTheInkPlacedAtTheViewPoint)
{
    // 40 x 20, inked 10 x 10 in the bottom-left corner: the DIB's first pixel.
    LineArt(*m_script, 40, 20, [](int x, int y) { return x < 10 && y >= 10; });
    const int before = Segs().GetSize();
    const int result = RunScan([&](QDialog& dialog) {
        Button(dialog, IDC_SCAN_SCAN)->click();
        EXPECT_TRUE(Button(dialog, IDC_SCAN_SAVE)->isEnabled());
        EXPECT_TRUE(Button(dialog, IDC_SCAN_VECTOR)->isEnabled());
        Button(dialog, IDC_SCAN_VECTOR)->click();
        return dialog.result();
    });
    EXPECT_EQ(result, 1);
    ASSERT_EQ(Segs().GetSize(), before + 1);
    CSeg* block = Segs().GetAt(Segs().GetSize() - 1);
    FloatPoint at { 50, 50 };
    const std::unique_ptr<CMatrix> inverse(View()->GetViewMatrix()->Inverse());
    inverse->TransformPoint(at);
    const float f = float(View()->GetScale() * 150 / 40);
    const CFloatRect& box = block->m_box;
    EXPECT_NEAR(box.left, at.x, 1e-3);
    EXPECT_NEAR(box.top, at.y + 10 * f, 1e-3);
    EXPECT_NEAR(box.right, at.x + 10 * f, 1e-3);
    EXPECT_NEAR(box.bottom, at.y + 20 * f, 1e-3);
    EXPECT_TRUE(View()->GetDocument()->IsModified());
    View()->OnEditUndo();
    EXPECT_EQ(Segs().GetSize(), before);
}

// The same scan through the real tracing library (found through the library search path): the
// ink square comes back as one outline over the same box, within a pixel's width.
TEST_F(ScanDialog, ScanTracedByTheTracingLibrary)
{
    SetScanMaskTracer({});
    LineArt(*m_script, 40, 20, [](int x, int y) { return x < 10 && y >= 10; });
    const int before = Segs().GetSize();
    const int result = RunScan([&](QDialog& dialog) {
        Button(dialog, IDC_SCAN_SCAN)->click();
        Button(dialog, IDC_SCAN_VECTOR)->click();
        return dialog.result();
    });
    EXPECT_EQ(result, 1);
    ASSERT_EQ(Segs().GetSize(), before + 1) << (Messages().empty() ? "" : Messages().back());
    FloatPoint at { 50, 50 };
    const std::unique_ptr<CMatrix> inverse(View()->GetViewMatrix()->Inverse());
    inverse->TransformPoint(at);
    const float f = float(View()->GetScale() * 150 / 40);
    const CFloatRect& box = Segs().GetAt(Segs().GetSize() - 1)->m_box;
    EXPECT_NEAR(box.left, at.x, f);
    EXPECT_NEAR(box.top, at.y + 10 * f, f);
    EXPECT_NEAR(box.right, at.x + 10 * f, f);
    EXPECT_NEAR(box.bottom, at.y + 20 * f, f);
}

// A gray scan shows, can be saved under a long name (the folder is remembered), and can be
// traced (through the two-colour threshold).
TEST_F(ScanDialog, GrayScanIsShownAndSaved)
{
    m_script->frame = { SCAN_FRAME_GRAY, true, 30, 30, 12, 8 };
    m_script->bytes.assign(30 * 12, 0x80);
    const fs::path folder = fs::path(m_folders.Home()) / "scans";
    fs::create_directories(folder);
    // A name well past 50 bytes is kept whole.
    const std::string path = (folder / "a-gray-scan-saved-under-a-name-longer-than-fifty-bytes.BMP").string();
    SetScanFileAsker([&](QWidget*, const std::string&) { return path; });
    RunScan([&](QDialog& dialog) {
        Button(dialog, IDC_SCAN_SCAN)->click();
        EXPECT_TRUE(Button(dialog, IDC_SCAN_SAVE)->isEnabled());
        EXPECT_TRUE(Button(dialog, IDC_SCAN_VECTOR)->isEnabled());
        // Drawn at its own size inside the frame's border.
        const QImage shown = dynamic_cast<CScanDlg&>(dialog).Picture()->grab().toImage();
        EXPECT_EQ(shown.pixel(1, 1), qRgb(0x80, 0x80, 0x80));
        EXPECT_EQ(shown.pixel(30, 12), qRgb(0x80, 0x80, 0x80));
        EXPECT_NE(shown.pixel(31, 13), qRgb(0x80, 0x80, 0x80));
        Button(dialog, IDC_SCAN_SAVE)->click();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(Identify(path), "30 12");
    EXPECT_EQ(g_Profile.GetString("SystemParam", "Image"), folder.string() + "/");
    EXPECT_TRUE(Messages().empty());
}

// The device list: the chosen device is the one scanned with, and a cancelled choice leaves
// the dialog as it was.
TEST_F(ScanDialog, ChosenDeviceIsScanned)
{
    LineArt(*m_script, 8, 8, [](int x, int) { return x < 2; });
    for (bool choose : { false, true }) {
        RunScan([&](QDialog& dialog) {
            auto* scan = dynamic_cast<CScanDlg*>(&dialog);
            DialogScriptScope chooser([&](QDialog& list) {
                auto* devices = list.findChild<QListWidget*>("list");
                EXPECT_EQ(devices->count(), 2);
                devices->setCurrentRow(1);
                return int(choose ? QDialog::Accepted : QDialog::Rejected);
            });
            Button(dialog, IDC_SCAN_SELECT)->click();
            EXPECT_EQ(scan->GetState(), 3);
            EXPECT_TRUE(Button(dialog, IDC_SCAN_SELECT)->isEnabled());
            EXPECT_TRUE(Button(dialog, IDC_SCAN_SCAN)->isEnabled());
            Button(dialog, IDC_SCAN_SCAN)->click();
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(m_script->calls.size() > 1 ? std::count(
                      m_script->calls.begin(), m_script->calls.end(), choose ? "open fake:1" : "open fake:0")
                                             : 0,
            1);
        m_script->calls.clear();
    }
}

namespace {

// The Scan dialog on SANE's test device.
class SaneScanDialog : public StartedProgram {
protected:
    void SetUp() override
    {
        static void* const backend
            = dlopen(QVX_SANE_BACKEND_DIR "/libsane-test.so.1", RTLD_LAZY | RTLD_NODELETE);
        (void)backend;
        RegisterScanOnce();
        StartedProgram::SetUp();
        // SANE keeps the first configuration folder it is given for the whole process: every
        // test here uses the same one; the device's own switches are set as options.
        m_dir = fs::path(std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp") / "sane-config";
        fs::create_directories(m_dir);
        std::ofstream(m_dir / "dll.conf") << "test\n";
        const char* previous = std::getenv("SANE_CONFIG_DIR");
        m_had = previous != nullptr;
        m_previous = previous ? previous : "";
        setenv("SANE_CONFIG_DIR", m_dir.c_str(), 1);
        SetScanBackendFactory({});
        SetScanMaskTracer({});
    }
    void TearDown() override
    {
        if (m_had)
            setenv("SANE_CONFIG_DIR", m_previous.c_str(), 1);
        else
            unsetenv("SANE_CONFIG_DIR");
        StartedProgram::TearDown();
    }
    static CQUORVINXView* View() { return App()->Documents().back()->GetView(); }
    static QPushButton* Button(QDialog& dialog, int id)
    {
        return dialog.findChild<QPushButton*>(QString::number(id));
    }
    int RunScan(const std::function<int(CScanDlg&)>& script)
    {
        DialogScriptScope scope([&](QDialog& dialog) {
            auto* scan = dynamic_cast<CScanDlg*>(&dialog);
            return scan ? script(*scan) : int(QDialog::Rejected);
        });
        m_before = m_capture->Shown().size();
        return OnScan(*View());
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (size_t i = m_before; i < m_capture->Shown().size(); ++i)
            texts.push_back(m_capture->Shown()[i].text);
        return texts;
    }
    // Runs a command line; its exit code.
    static int Run(const std::string& command) { return std::system(command.c_str()); }

    fs::path m_dir;
    std::string m_previous;
    bool m_had = false;
    size_t m_before = 0;
};

// The options dialog's answers for a scan: mode, resolution and area (left, top, right, bottom
// in millimetres), set through its controls after a preview and a drag over it.
struct ScanChoice {
    QString mode;
    int dpi;
    double area[4];
};

void ChooseInOptions(CScanOptionsDlg& options, const ScanChoice& choice)
{
    std::vector<std::string> modes;
    for (int i = 0; i < options.Mode()->count(); ++i)
        modes.push_back(options.Mode()->itemText(i).toStdString());
    EXPECT_EQ(modes, (std::vector<std::string> { "Line art", "Grey", "Colour" }));
    options.Mode()->setCurrentText(choice.mode);
    // The preview shows the whole area; a drag over it chooses the area.
    QTest::mouseClick(options.findChild<QPushButton*>("preview-scan"), Qt::LeftButton);
    EXPECT_FALSE(options.Preview()->Picture().isNull());
    CScanPreview* preview = options.Preview();
    const QPoint from = preview->ToWidget({ choice.area[0], choice.area[1] }).toPoint();
    const QPoint to = preview->ToWidget({ choice.area[2], choice.area[3] }).toPoint();
    QTest::mousePress(preview, Qt::LeftButton, {}, from);
    QTest::mouseMove(preview, to);
    QTest::mouseRelease(preview, Qt::LeftButton, {}, to);
    // A widget pixel is about a millimetre of the device's 200 mm.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(options.Edge(i)->value(), choice.area[i], 2.0) << i;
    for (int i = 0; i < 4; ++i)
        options.Edge(i)->setValue(choice.area[i]);
    options.Resolution()->setValue(choice.dpi);
}

// The grey level picture of a PNM or BMP file, as ImageMagick's convert writes it.
QImage GreyOf(const std::string& path)
{
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_Grayscale8);
}

// The painter path of a traced block's outline in its own coordinates.
QPainterPath PathOf(const CGlyphSeg& glyph)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const OutlinePoint* p = glyph.Points();
    for (int i = 0; p && i < glyph.Count(); ++i) {
        if (!IsGeometry(p[i].flag))
            continue;
        const QPointF here(p[i].x, p[i].y);
        if (p[i].flag & OF_START) {
            path.moveTo(here);
        } else if (IsOnCurve(p[i].flag)) {
            path.lineTo(here);
        } else if (i + 2 < glyph.Count()) {
            path.cubicTo(here, QPointF(p[i + 1].x, p[i + 1].y), QPointF(p[i + 2].x, p[i + 2].y));
            i += 2;
        }
        if (p[i].flag & OF_CLOSE)
            path.closeSubpath();
    }
    return path;
}

} // namespace

// Grey at 150 dpi over a chosen area, through the options dialog the Scan button opens: the
// picture has the size and the grey levels scanimage gets from the same device and settings.
TEST_F(SaneScanDialog, GreyAreaAt150DpiGivesThatPicture)
{
    if (Run("command -v scanimage >/dev/null") != 0)
        GTEST_SKIP() << "scanimage is not installed (Debian package sane-utils)";
    const ScanChoice choice { "Grey", 150, { 10, 20, 61, 46 } };
    const std::string ours = (m_dir / "ours.bmp").string(), theirs = (m_dir / "theirs.pgm").string();
    RunScan([&](CScanDlg& dialog) {
        DialogScriptScope options([&](QDialog& d) {
            auto* o = dynamic_cast<CScanOptionsDlg*>(&d);
            if (!o)
                return int(QDialog::Rejected);
            ChooseInOptions(*o, choice);
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(Button(dialog, IDC_SCAN_SCAN)->isEnabled());
        dialog.SetOption("test-picture", "Grid");
        QTest::mouseClick(Button(dialog, IDC_SCAN_SCAN), Qt::LeftButton);
        EXPECT_TRUE(dialog.HasScan());
        EXPECT_TRUE(Button(dialog, IDC_SCAN_VECTOR)->isEnabled());
        CDib held = dialog.Scan();
        EXPECT_EQ(held.SaveBmp(ours), 1);
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    ASSERT_EQ(Run("SANE_CONFIG_DIR='" + m_dir.string()
                  + "' scanimage -d test:0 --mode Gray --depth 8 --resolution 150 --test-picture Grid "
                    "-l 10 -t 20 -x 51 -y 26 --format=pnm > '"
                  + theirs + "'"),
        0);
    const QImage a = GreyOf(ours), b = GreyOf(theirs);
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(a.size(), b.size());
    EXPECT_NEAR(a.width(), 51 / 25.4 * 150, 2);
    EXPECT_NEAR(a.height(), 26 / 25.4 * 150, 2);
    EXPECT_TRUE(a == b) << "the grey levels differ";
    // Eight bits a pixel, as a grey scan keeps them.
    std::ifstream in(ours, std::ios::binary);
    std::vector<char> bytes(30);
    in.read(bytes.data(), 30);
    EXPECT_EQ(bytes[28], 8);
}

// Cancel during a slow scan ends it; all the while the window answers: a timer of the test keeps
// ticking, and the progress bar moves.
TEST_F(SaneScanDialog, CancelStopsASlowScanWhileTheWindowAnswers)
{
    int ticks = 0, ticksWhileScanning = 0;
    bool cancelled = false;
    RunScan([&](CScanDlg& dialog) {
        DialogScriptScope options([&](QDialog& d) {
            // The whole area at 300 dpi: 5.6 MB.
            if (auto* o = dynamic_cast<CScanOptionsDlg*>(&d)) {
                o->Resolution()->setValue(300);
                for (int i = 0; i < 4; ++i)
                    o->Edge(i)->setValue(i < 2 ? o->Edge(i)->minimum() : o->Edge(i)->maximum());
            }
            return int(QDialog::Accepted);
        });
        // The device's own switches make it slow: it waits 0.2 s before each block it sends,
        // and hands the bytes over a kilobyte at a time.
        for (auto [name, value] : { std::pair { "read-limit", "yes" }, { "read-limit-size", "1000" },
                 { "read-delay", "yes" }, { "read-delay-duration", "200000" } })
            dialog.SetOption(name, value);
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            if (!dialog.Scanning())
                return;
            ++ticksWhileScanning;
            // Other buttons wait; CANCEL stops the scan once it is under way.
            EXPECT_FALSE(Button(dialog, IDC_SCAN_SCAN)->isEnabled());
            if (!cancelled && dialog.Progress()->value() > 0 && ticksWhileScanning > 3) {
                cancelled = true;
                QTest::mouseClick(Button(dialog, IDC_SCAN_CANCEL), Qt::LeftButton);
            }
        });
        timer.start(0);
        QTest::mouseClick(Button(dialog, IDC_SCAN_SCAN), Qt::LeftButton);
        timer.stop();
        EXPECT_TRUE(cancelled);
        EXPECT_FALSE(dialog.Scanning());
        EXPECT_FALSE(dialog.HasScan());
        // Ready for another scan.
        EXPECT_TRUE(Button(dialog, IDC_SCAN_SCAN)->isEnabled());
        return int(QDialog::Rejected);
    });
    EXPECT_GT(ticksWhileScanning, 3);
    EXPECT_EQ(Messages(), std::vector<std::string> { "The scan was cancelled." });
}

// A grey scan traced through the threshold: the outline covers what potrace's own command
// traces on the same thresholded bitmap with the same parameters, and Vector places it.
TEST_F(SaneScanDialog, GreyScanTracedMatchesPotraceOnTheThresholdedBitmap)
{
    if (Run("command -v potrace >/dev/null") != 0)
        GTEST_SKIP() << "potrace's command is not installed (Debian package potrace)";
    const ScanChoice choice { "Grey", 150, { 0, 0, 80, 60 } };
    QImage scanned;
    std::unique_ptr<CSeg> traced;
    const int before = View()->GetDocument()->GetSegArray().GetSize();
    const int result = RunScan([&](CScanDlg& dialog) {
        DialogScriptScope options([&](QDialog& d) {
            auto* o = dynamic_cast<CScanOptionsDlg*>(&d);
            if (!o)
                return int(QDialog::Rejected);
            ChooseInOptions(*o, choice);
            return int(QDialog::Accepted);
        });
        dialog.SetOption("test-picture", "Grid");
        QTest::mouseClick(Button(dialog, IDC_SCAN_SCAN), Qt::LeftButton);
        scanned = dialog.Scan().CreateBitmap();
        traced = CScanDlg::TraceScan(scanned, nullptr);
        EXPECT_TRUE(Button(dialog, IDC_SCAN_VECTOR)->isEnabled());
        QTest::mouseClick(Button(dialog, IDC_SCAN_VECTOR), Qt::LeftButton);
        return dialog.result();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(View()->GetDocument()->GetSegArray().GetSize(), before + 1);
    ASSERT_FALSE(scanned.isNull());
    EXPECT_TRUE(scanned.allGray());
    auto* glyph = dynamic_cast<CGlyphSeg*>(traced.get());
    ASSERT_NE(glyph, nullptr);

    const QImage mono = CScanDlg::ThresholdScan(scanned, 512);
    const std::string pbm = (m_dir / "scan.pbm").string(), pgm = (m_dir / "potrace.pgm").string();
    {
        std::ofstream out(pbm, std::ios::binary);
        out << "P4\n" << mono.width() << ' ' << mono.height() << '\n';
        for (int y = 0; y < mono.height(); ++y)
            out.write(reinterpret_cast<const char*>(mono.constScanLine(y)), (mono.width() + 7) / 8);
    }
    // The program's default preset: speckles of one pixel dropped, corners at 1, tolerance 0.2;
    // rendered with a linear gamma, as ours is, so half-covered pixels count alike.
    ASSERT_EQ(Run("potrace -g -G 1 -t 1 -a 1 -O 0.2 -o '" + pgm + "' '" + pbm + "'"), 0);
    const QImage theirs = GreyOf(pgm);
    ASSERT_EQ(theirs.size(), mono.size());
    QImage ours(mono.size(), QImage::Format_Grayscale8);
    ours.fill(255);
    {
        QPainter painter(&ours);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(PathOf(*glyph), Qt::black);
    }
    long both = 0, either = 0, ink = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const bool a = ours.constScanLine(y)[x] < 128, b = theirs.constScanLine(y)[x] < 128;
            both += a && b;
            either += a || b;
            ink += mono.pixelIndex(x, y) == 1;
        }
    ASSERT_GT(ink, 0);
    ASSERT_LT(ink, long(ours.width()) * ours.height());
    ASSERT_GT(either, 0);
    EXPECT_GE(double(both) / double(either), 0.97)
        << both << " of " << either << ", ink " << ink << " " << PathOf(*glyph).boundingRect().width() << " "
        << PathOf(*glyph).boundingRect().height();
}
