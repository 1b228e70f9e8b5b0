// The design view's clipboard against other programs on a real X server; the script
// tests/app/clipboard-two-programs.sh starts them under xvfb-run. Elsewhere these tests skip and
// the normal run leaves them out.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "StartedProgram.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "model/AuxObjArray.h"
#include "model/AuxObject.h"
#include "model/CircleSeg.h"
#include "model/GlyphSeg.h"
#include "model/LineSeg.h"
#include "model/RectangleSeg.h"
#include "model/RegularPolygonSeg.h"
#include "model/SegArray.h"
#include "platform/ByteIO.h"
#include "platform/Clipboard.h"
#include "platform/CommandRouter.h"
#include "platform/InputState.h"
#include "platform/MessageBox.h"
#include "resources/CommandIds.h"
#include "text/TextAttr.h"

namespace {

// The longest any single wait may take before the test gives up: a bound against a hang, never
// what the test waits for.
constexpr int kGiveUpMs = 30000;

bool OnX()
{
    return QGuiApplication::platformName() == "xcb";
}

// Runs the event loop until the condition holds (checked whenever the clipboard changes or a
// process ends, and on each pass) or the bound passes; whether it held.
bool RunUntil(const std::function<bool()>& done, QProcess* process = nullptr)
{
    if (done())
        return true;
    QEventLoop loop;
    QClipboard* board = QGuiApplication::clipboard();
    QObject::connect(board, &QClipboard::changed, &loop, [&] {
        if (done())
            loop.quit();
    });
    if (process)
        QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(kGiveUpMs);
    loop.exec();
    return done();
}

std::vector<uint8_t> RecordsOf(const CSegArray& list)
{
    std::vector<uint8_t> bytes;
    list.AppendToBuffer(bytes);
    return bytes;
}

// A text-carrying block whose record no reader here takes; only its text matters.
class TextLikeSeg : public CSeg {
public:
    explicit TextLikeSeg(std::string text)
        : m_text(std::move(text))
    {
        m_kind = SEG_GROUP;
        m_box = CFloatRect(0, 0, 10, 10);
    }
    void GetText(std::string& text) override { text += m_text; }

private:
    std::string m_text;
};

// A design view of a new document, on the route.
class ClipboardUnderX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!OnX())
            GTEST_SKIP() << "needs an X server; clipboard-two-programs.sh runs it";
        ResetKeyStates();
        RegisterPrivateClipboardFormats();
        document.OnNewDocument();
        view.show();
        view.OnInitialUpdate();
        m_previousRoute = CommandRouter::Instance().SetRouteProvider(
            [this] { return std::vector<CCmdTarget*> { &view }; });
        CommandRouter::Instance().RunPosted();
        m_charset = g_DefaultTextAttr.m_Charset;
    }
    void TearDown() override
    {
        if (!OnX())
            return;
        CommandRouter::Instance().SetRouteProvider(m_previousRoute);
        g_DefaultTextAttr.m_Charset = m_charset;
    }
    static bool Execute(int id) { return CommandRouter::Instance().Execute(id); }

    CQUORVINXDoc document;
    CQUORVINXView view { &document };
    CommandRouter::RouteProvider m_previousRoute;
    uint8_t m_charset = 0;
};

std::vector<uint8_t> Blob(uint8_t tag, const std::vector<uint8_t>& records, uint32_t statedLength = 0)
{
    std::vector<uint8_t> blob(records.size() + 6, 0);
    blob[0] = tag;
    std::copy(records.begin(), records.end(), blob.begin() + 5);
    blob.back() = 0xFE;
    StoreU32(blob.data() + 1, statedLength ? statedLength : static_cast<uint32_t>(blob.size()));
    return blob;
}

} // namespace

TEST_F(ClipboardUnderX, OtherProgramsReadTheTextOfCopiedBlocks)
{
    g_DefaultTextAttr.m_Charset = 134;
    auto* seg = new TextLikeSeg("Sign \xD6\xD0\xCE\xC4");
    document.AddSeg(seg);
    view.m_segTracker.SelectSeg(seg);
    ASSERT_TRUE(Execute(ID_EDIT_COPY));
    for (const char* target : { "UTF8_STRING", "text/plain" }) {
        QProcess xclip;
        xclip.start("xclip", { "-o", "-selection", "clipboard", "-t", target });
        ASSERT_TRUE(xclip.waitForStarted()) << target;
        // Our side answers from the event loop while xclip asks.
        ASSERT_TRUE(RunUntil([&] { return xclip.state() == QProcess::NotRunning; }, &xclip)) << target;
        EXPECT_EQ(xclip.exitCode(), 0) << target << ": " << xclip.readAllStandardError().toStdString();
        EXPECT_EQ(xclip.readAllStandardOutput().toStdString(), "Sign \u4E2D\u6587") << target;
    }
}

// A blob under our formats from any other program: a damaged one pastes nothing, and the
// program runs on (the sanitizer build runs this too).
TEST_F(ClipboardUnderX, DamagedBlobsFromAnotherProgramPasteNothing)
{
    const std::vector<uint8_t> zeroLengthRecord { '$', 0, 0, 0, 0, SEG_LINE, 0, 0 };
    const std::vector<uint8_t> overlongRecord { '$', 0xFF, 0xFF, 0xFF, 0x7F, SEG_LINE, 0, 0 };
    const std::vector<uint8_t> areaRecord { 'B', 0, 0, 0, 0 };
    // Good records with damage after them: nothing of them is pasted either.
    CLineSeg line;
    line.m_end = { 5, 5 };
    line.RecalcBox();
    std::vector<uint8_t> lineThenDamage;
    line.AppendRecord(lineThenDamage);
    lineThenDamage.insert(lineThenDamage.end(), zeroLengthRecord.begin(), zeroLengthRecord.end());
    CAuxObjArray areaList;
    areaList.Add(std::make_unique<COutArea>(10, 20, 30, 40));
    MemoryHandle areaBlob;
    const uint32_t areaTotal = areaList.WriteToMemory(areaBlob);
    std::vector<uint8_t> areaThenDamage(areaBlob->Data() + kAuxBlobHeader, areaBlob->Data() + areaTotal - 1);
    areaThenDamage.push_back('B');
    const struct {
        const char* what;
        bool areas;
        std::vector<uint8_t> blob;
    } cases[] = {
        { "block buffer longer than its data", false, Blob(kSegBufferTag, {}, 0x7FFFFFFF) },
        { "block record of length 0", false, Blob(kSegBufferTag, zeroLengthRecord) },
        { "block record past the end", false, Blob(kSegBufferTag, overlongRecord) },
        { "area blob longer than its data", true, Blob(kAuxBlobStart, {}, 0x7FFFFFFF) },
        { "area record of length 0", true, Blob(kAuxBlobStart, areaRecord) },
        { "a good block record, then damage", false, Blob(kSegBufferTag, lineThenDamage) },
        { "a good area record, then damage", true, Blob(kAuxBlobStart, areaThenDamage) },
    };
    QClipboard* board = QGuiApplication::clipboard();
    for (const auto& c : cases) {
        const ClipboardFormat format = c.areas ? g_ClipboardFormats.objMulti : g_ClipboardFormats.segMulti;
        ASSERT_TRUE(Execute(c.areas ? ID_TOOL_SELECT_OUTAREA : ID_TOOL_SELECT)) << c.what;
        // Ours first, so that the change to xclip's is seen.
        ASSERT_TRUE(SetClipboardData({ { CF_TEXT, { 'x', 0 } } })) << c.what;
        QProcess xclip;
        xclip.start("xclip",
            { "-i", "-quiet", "-selection", "clipboard", "-t",
                QString::fromStdString(ClipboardMimeType(format)) });
        ASSERT_TRUE(xclip.waitForStarted()) << c.what;
        xclip.write(reinterpret_cast<const char*>(c.blob.data()), static_cast<qint64>(c.blob.size()));
        xclip.closeWriteChannel();
        ASSERT_TRUE(RunUntil(
            [&] { return !board->ownsClipboard() || xclip.state() == QProcess::NotRunning; }, &xclip))
            << c.what;
        ASSERT_EQ(xclip.state(), QProcess::Running)
            << c.what << ": " << xclip.readAllStandardError().toStdString();
        ASSERT_TRUE(IsClipboardFormatAvailable(format)) << c.what;
        MessageBoxCapture boxes;
        ASSERT_TRUE(Execute(ID_EDIT_PASTE)) << c.what;
        EXPECT_EQ(document.GetSegArray().GetSize(), 0) << c.what;
        EXPECT_EQ(document.GetOutAreaList().GetSize(), 0) << c.what;
        // Damaged block buffers are told by the block reader; area blobs pass quietly.
        EXPECT_EQ(boxes.Shown().size(), c.areas ? 0u : 1u) << c.what;
        xclip.kill();
        xclip.waitForFinished();
    }
}

// The two halves of a copy from one running program to another; clipboard-two-programs.sh runs
// them as two processes with QVX_PEER_DIR naming a folder they share.
class ClipboardPeer : public StartedProgram {
protected:
    void SetUp() override
    {
        m_dir = std::getenv("QVX_PEER_DIR") ? std::getenv("QVX_PEER_DIR") : "";
        if (!OnX() || m_dir.empty())
            GTEST_SKIP() << "one half of clipboard-two-programs.sh";
        StartedProgram::SetUp();
    }
    CQUORVINXView* View()
    {
        CQUORVINXView* view = GetActiveDesignView();
        EXPECT_NE(view, nullptr);
        return view;
    }
    std::string m_dir;
};

TEST_F(ClipboardPeer, Copy)
{
    CQUORVINXView* view = View();
    ASSERT_NE(view, nullptr);
    CQUORVINXDoc* document = view->GetDocument();
    auto* line = new CLineSeg;
    line->m_start = { 10, 20 };
    line->m_end = { 70, 45 };
    line->RecalcBox();
    auto* rect = new CRectangleSeg;
    rect->m_rect = CFloatRect(5, 6, 45, 36);
    rect->m_ratioX = 0.25f;
    rect->m_box = rect->m_rect;
    auto* circle = new CCircleSeg;
    circle->m_rect = CFloatRect(0, 0, 80, 40);
    circle->m_box = circle->m_rect;
    auto* polygon = new CRightPolygonSeg;
    polygon->m_centre = { 50, 60 };
    polygon->m_outerRadius = 30;
    polygon->m_sides = 7;
    auto* glyph = new CGlyphSeg;
    glyph->AddRectangle(100, 100, 140, 120);
    glyph->AddEnd();
    for (CSeg* seg : std::initializer_list<CSeg*> { line, rect, circle, polygon, glyph })
        document->AddSeg(seg);
    ASSERT_TRUE(Execute(ID_EDIT_SELECT_ALL));
    ASSERT_TRUE(Execute(ID_EDIT_COPY));
    QClipboard* board = QGuiApplication::clipboard();
    ASSERT_TRUE(board->ownsClipboard());

    // The records, then the sign for the other half to paste; written whole before it shows.
    const std::vector<uint8_t> records = RecordsOf(document->GetSegArray());
    QFile out(QString::fromStdString(m_dir + "/copied.part"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(records.data()), static_cast<qint64>(records.size()));
    out.close();
    ASSERT_TRUE(out.rename(QString::fromStdString(m_dir + "/copied.bin")));

    // The other half takes the clipboard over once it has pasted.
    EXPECT_TRUE(RunUntil([&] { return !board->ownsClipboard(); }))
        << "the other program never took the clipboard";
}

TEST_F(ClipboardPeer, Paste)
{
    CQUORVINXView* view = View();
    ASSERT_NE(view, nullptr);
    CQUORVINXDoc* document = view->GetDocument();
    QFile in(QString::fromStdString(m_dir + "/copied.bin"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray copied = in.readAll();
    ASSERT_EQ(document->GetSegArray().GetSize(), 0);
    ASSERT_TRUE(IsClipboardFormatAvailable(g_ClipboardFormats.segMulti));
    ASSERT_TRUE(Execute(ID_EDIT_PASTE));
    EXPECT_EQ(document->GetSegArray().GetSize(), 5);
    const std::vector<uint8_t> pasted = RecordsOf(document->GetSegArray());
    EXPECT_EQ(pasted, std::vector<uint8_t>(copied.begin(), copied.end()));
    // Taking the clipboard tells the first program it may end.
    ASSERT_TRUE(SetClipboardData({ { CF_TEXT, { 'd', 'o', 'n', 'e', 0 } } }));
}
