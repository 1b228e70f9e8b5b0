#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/GlyphSeg.h"
#include "output/CutterDevice.h"

namespace {

class Recorder : public CutterPortWriter {
public:
    bool Write(std::string_view text) override
    {
        all += text;
        return true;
    }
    std::string all;
};

// A drag knife of 0.35 mm at 0.025 mm per step (14 steps) that the driver turns, pointing
// along +y as the knife alignment of a job leaves it.
struct KnifeDriver {
    KnifeDriver(int overcut)
    {
        device.SetPortWriter(&port);
        device.m_commands.MoveTo = "M%d,%d;";
        device.m_commands.LineTo = "L%d,%d;";
        device.m_commands.LineToEx = "X%d,%d;";
        device.m_HardOffset = 0;
        device.m_PenMode = 0;
        device.m_Offset = 0.35f;
        device.m_RS = 0.025f;
        device.m_offsetVector = { 0, 14 };
        device.m_OVERCUT = overcut;
    }
    Recorder port;
    CCutterDevice device;
};

void Square(CGlyphSeg& g)
{
    g.AddRectangle(0, 0, 1000, 1000);
    g.AddEnd();
}

// A right triangle whose closing side turns by 3/4 pi: headings pi/2 and -3/4 pi differ by
// 5/4 pi, which is a turn of 2 pi - 5/4 pi the other way round.
void Triangle(CGlyphSeg& g)
{
    g.AddPoint(0, 0, OF_MOVE);
    g.AddPoint(1000, 0, OF_ONCURVE);
    g.AddPoint(1000, 1000, OF_ONCURVE);
    g.AddPoint(0, 0, OF_CLOSE_POINT);
    g.AddEnd();
}

} // namespace

// Commands receive y first. Each corner sharper than 1.45 radians gets a swivel cut: the corner
// plus the new heading's offset vector; the cut then runs offset by that vector.
TEST(CutterKnife, SwivelPointsAndOverCutOfASquareAndATriangle)
{
    struct Case {
        const char* name;
        void (*shape)(CGlyphSeg&);
        int overcut;
        std::string expected;
        FloatPoint overcutEnd;
    };
    const std::string squareSides = "M14,0;"
                                    "L0,14;L0,1014;" // heading 0: vector (14, 0)
                                    "X14,1000;X1014,1000;" // corner (1000, 0), heading pi/2: (0, 14)
                                    "X1000,986;X1000,-14;" // corner (1000, 1000), heading pi: (-14, 0)
                                    "X986,0;X-14,0;"; // corner (0, 1000), heading -pi/2: (0, -14)
    const std::string triangleSides = "M14,0;"
                                      "L0,14;L0,1014;"
                                      "X14,1000;X1014,1000;"
                                      // heading -3/4 pi: vector (-9.9, -9.9) in whole steps
                                      "X991,991;X-9,-9;";
    const Case cases[] = {
        // The overcut runs 40 steps along the first side, the blade swung at the start point.
        { "square", Square, 40, squareSides + "X0,14;X0,54; ", { 40, 0 } },
        { "triangle", Triangle, 40, triangleSides + "X0,14;X0,54; ", { 40, 0 } },
        // 1500 steps: the whole first side, a swivel at (1000, 0), 500 steps up the second.
        { "square, long overcut", Square, 1500, squareSides + "X0,14;X0,1014;X14,1000;X514,1000; ",
            { 1000, 500 } },
        // Longer than the contour: it goes round once more up to the last point before the
        // closing one and stops there, on its own contour.
        { "triangle, overcut past the end", Triangle, 5000,
            triangleSides + "X0,14;X0,1014;X14,1000;X1014,1000; ", { 1000, 1000 } },
    };
    for (const Case& c : cases) {
        KnifeDriver k(c.overcut);
        CGlyphSeg g;
        c.shape(g);
        g.PlotOutline(k.device);
        EXPECT_EQ(k.port.all, c.expected) << c.name;
        EXPECT_EQ(k.device.m_currentPoint.x, c.overcutEnd.x) << c.name;
        EXPECT_EQ(k.device.m_currentPoint.y, c.overcutEnd.y) << c.name;
    }
}

TEST(CutterKnife, OverCutOfAContourDoesNotReachTheNextOne)
{
    KnifeDriver k(5000);
    k.device.m_HardOffset = 1; // plain cuts show the path itself
    CGlyphSeg g;
    g.AddRectangle(0, 0, 100, 100);
    g.AddRectangle(500, 0, 600, 100);
    g.AddEnd();
    g.PlotOutline(k.device);
    EXPECT_EQ(k.port.all,
        "M0,0;L0,100;X100,100;X100,0;X0,0;X0,100;X100,100;X100,0; "
        "M0,500;L0,600;X100,600;X100,500;X0,500;X0,600;X100,600;X100,500; ");
}
