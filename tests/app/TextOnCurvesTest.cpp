// Lettering on curves in the started program: "QUORVINX 中文" typed with the text tool (Latin
// letters as keys, the Chinese through the input method) is laid on an arc, and a second copy
// along a wave path. The window grab, kept beside the build's other test pictures, shows ink in
// every character's box and nowhere far from the text, and the characters follow the curve:
// their centres lie on the arc's circle, and on the wave they rise and fall with it.

#include <gtest/gtest.h>

#include <QImage>
#include <QInputMethodEvent>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "StartedProgram.h"
#include "app/QUORVINXView.h"
#include "model/GlyphSeg.h"
#include "model/OutlinePoint.h"
#include "model/SegArray.h"
#include "platform/CommandRouter.h"
#include "resources/CommandIds.h"
#include "text/ArcLayout.h"
#include "text/CharBox.h"
#include "text/PathLayout.h"
#include "text/TextLayout.h"
#include "text/TextSeg.h"

namespace {

constexpr char32_t kTyped[] = U"QUORVINX 中文";

std::string ArtefactPath(const std::string& name)
{
    const std::string folder = QVX_BINARY_DIR "/tests/artefacts/";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return (ec ? ::testing::TempDir() : folder) + name;
}

class TextOnCurves : public StartedProgram {
protected:
    void SetUp() override
    {
        // A simplified-Chinese keyboard: input-method characters become GB2312 codes.
        const char* locale = std::getenv("LC_ALL");
        m_hadLocale = locale != nullptr;
        m_savedLocale = locale ? locale : "";
        setenv("LC_ALL", "zh_CN.UTF-8", 1);
        StartedProgram::SetUp();
        m_view = Frame()->GetActiveView();
        ASSERT_NE(m_view, nullptr);
        CFloatRect shown(0, 0, 480, 330);
        m_view->ZoomToRect(&shown);
        Settle();
    }
    void TearDown() override
    {
        StartedProgram::TearDown();
        if (m_hadLocale)
            setenv("LC_ALL", m_savedLocale.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    static void Settle()
    {
        QApplication::processEvents();
        CommandRouter::Instance().RunPosted();
    }
    QPoint Pixel(float x, float y) const
    {
        FloatPoint p { x, y };
        DevicePoint d;
        m_view->GetViewMatrix()->TransformToIntPoint(p, &d);
        return QPoint(d.x, d.y);
    }
    QImage Grab() const
    {
        m_view->Invalidate(false);
        return m_view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Types the sign with the text tool at a page point and ends the editing.
    CTextSeg* TypeSign(float x, float y)
    {
        EXPECT_TRUE(Execute(ID_TOOL_TEXT));
        Settle();
        QTest::mouseClick(m_view, Qt::LeftButton, {}, Pixel(x, y));
        auto* text = dynamic_cast<CTextSeg*>(m_view->m_editSeg);
        if (!text)
            return nullptr;
        QTest::keyClicks(m_view, "QUORVINX ");
        QInputMethodEvent input;
        input.setCommitString(QString::fromUtf8("中文"));
        QApplication::sendEvent(m_view, &input);
        // The typing asked for a relayout: wait for it on events.
        for (int i = 0; i < 1000 && text->m_relayoutAnchor >= 0; ++i)
            QTest::qWait(10);
        EXPECT_LT(text->m_relayoutAnchor, 0);
        EXPECT_TRUE(Execute(ID_TOOL_SELECT));
        Settle();
        return text;
    }
    void SelectOnly(std::initializer_list<CSeg*> segs)
    {
        for (CSeg* seg : m_view->GetDocument()->GetSegArray())
            seg->m_selected = 0;
        for (CSeg* seg : segs)
            seg->m_selected = 1;
        m_view->m_segTracker.Recalc(nullptr);
    }
    static std::vector<CCharBox*> Chars(CTextSeg* text)
    {
        std::vector<CCharBox*> chars;
        for (int i = 0; i < text->Boxes().GetSize(); ++i) {
            if (text->Boxes()[i]->IsCharBox())
                chars.push_back(static_cast<CCharBox*>(text->Boxes()[i]));
        }
        return chars;
    }
    QRect PixelRect(const CFloatRect& r, int grow) const
    {
        const QPoint a = Pixel(r.left, r.top), b = Pixel(r.right, r.bottom);
        return QRect(QPoint(std::min(a.x(), b.x()) - grow, std::min(a.y(), b.y()) - grow),
            QPoint(std::max(a.x(), b.x()) + grow, std::max(a.y(), b.y()) + grow));
    }
    // Pixels of the picture that differ from the empty page inside (or outside) a rectangle.
    static int Changed(const QImage& picture, const QImage& empty, const QRect& r, bool inside)
    {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (r.contains(x, y) == inside && picture.pixel(x, y) != empty.pixel(x, y))
                    ++n;
            }
        }
        return n;
    }
    // Every character but the blank shows ink in its box.
    void ExpectInkInEveryCharacter(CTextSeg* text, const QImage& picture, const QImage& empty)
    {
        const std::vector<CCharBox*> chars = Chars(text);
        ASSERT_EQ(chars.size(), std::size(kTyped) - 1);
        for (size_t i = 0; i < chars.size(); ++i) {
            if (kTyped[i] != U' ')
                EXPECT_GT(Changed(picture, empty, PixelRect(chars[i]->m_Box, 0), true), 10) << "character " << i;
        }
    }
    static FloatPoint Centre(const CCharBox* c)
    {
        return { (c->m_Box.left + c->m_Box.right) / 2, (c->m_Box.top + c->m_Box.bottom) / 2 };
    }

    CQUORVINXView* m_view = nullptr;
    bool m_hadLocale = false;
    std::string m_savedLocale;
};

TEST_F(TextOnCurves, SignOnAnArcAndAlongAWave)
{
    const QImage empty = Grab();

    // On an arc: the arc command lays the text from its box over the top of a circle.
    CTextSeg* arcText = TypeSign(40, 70);
    ASSERT_NE(arcText, nullptr);
    SelectOnly({ arcText });
    ASSERT_TRUE(Execute(ID_ARC_TEXT));
    Settle();
    auto* arc = dynamic_cast<CArcLayout*>(arcText->GetLayout());
    ASSERT_NE(arc, nullptr);
    ASSERT_GT(arc->m_Radius, 0);
    std::vector<CCharBox*> chars = Chars(arcText);
    // Each character's centre keeps one distance from the circle's centre (the cells are turned
    // about it), and the middle of the sign stands higher than its ends.
    std::vector<double> distances;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (kTyped[i] == U' ')
            continue;
        const FloatPoint c = Centre(chars[i]);
        distances.push_back(std::hypot(c.x - arc->m_CenterX, c.y - arc->m_CenterY));
    }
    const auto [low, high] = std::minmax_element(distances.begin(), distances.end());
    EXPECT_LT(*high - *low, 0.35 * chars[0]->m_Height) << "centres off the circle";
    const float ends = std::max(Centre(chars.front()).y, Centre(chars.back()).y);
    EXPECT_LT(Centre(chars[chars.size() / 2]).y, ends - 1) << "the middle does not rise";

    // Along a wave: two cubic humps, one up and one down, below the arc.
    auto* wave = new CGlyphSeg;
    wave->AddPoint(20, 160, OF_MOVE);
    wave->AddPoint(60, 120, OF_CONTROL);
    wave->AddPoint(100, 120, OF_CONTROL);
    wave->AddPoint(140, 160, OF_ONCURVE);
    wave->AddPoint(180, 200, OF_CONTROL);
    wave->AddPoint(220, 200, OF_CONTROL);
    wave->AddPoint(260, 160, OF_OPEN_POINT);
    wave->AddEnd();
    m_view->GetDocument()->AddSeg(wave);
    CTextSeg* waveText = TypeSign(250, 20);
    ASSERT_NE(waveText, nullptr);
    SelectOnly({ waveText, wave });
    ASSERT_TRUE(Execute(ID_LINE_TEXT));
    Settle();
    auto* path = dynamic_cast<CPathLayout*>(waveText->GetLayout());
    ASSERT_NE(path, nullptr);
    chars = Chars(waveText);
    // The characters climb the first hump and go down into the second: the highest centre lies
    // over the first hump (x below 140), the lowest over the second.
    const auto top = std::min_element(
        chars.begin(), chars.end(), [](auto* a, auto* b) { return Centre(a).y < Centre(b).y; });
    const auto bottom = std::max_element(
        chars.begin(), chars.end(), [](auto* a, auto* b) { return Centre(a).y < Centre(b).y; });
    EXPECT_LT(Centre(*top).x, 140);
    EXPECT_GT(Centre(*bottom).x, 140);
    EXPECT_GT(Centre(*bottom).y - Centre(*top).y, 15);

    SelectOnly({});
    const QImage picture = Grab();
    const std::string artefact = ArtefactPath("text-on-curves.png");
    EXPECT_TRUE(picture.save(QString::fromStdString(artefact), "PNG"));
    std::printf("text on curves picture: %s\n", artefact.c_str());
    ExpectInkInEveryCharacter(arcText, picture, empty);
    ExpectInkInEveryCharacter(waveText, picture, empty);
    // No ink stands far from the two texts.
    const QRect a = PixelRect(arcText->m_box, 6), b = PixelRect(waveText->m_box, 6);
    int away = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (!a.contains(x, y) && !b.contains(x, y) && picture.pixel(x, y) != empty.pixel(x, y))
                ++away;
        }
    }
    EXPECT_LT(away, 20) << "ink away from the text";
}

} // namespace
