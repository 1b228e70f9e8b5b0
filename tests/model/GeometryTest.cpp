/*
 * Pins down the arithmetic of the affine matrix and the float rectangle, partly with hand-worked
 * numbers and partly by running random cases through Qt's QTransform. Points are row vectors
 * multiplied from the left, with the translation in m31 and m32, so the factor applied first
 * stands first in a product. The matrix makers and Inverse return raw pointers that the caller
 * owns, hence the unique_ptr around each call.
 */
#include <gtest/gtest.h>

#include <QTransform>
#include <cmath>
#include <memory>
#include <random>

#include "model/Geometry.h"
#include "model/OutlinePoint.h"

namespace {

// Copies the coefficients without transposing, which works because QTransform uses the same
// row-vector layout.
QTransform ToQt(const CMatrix& m)
{
    return QTransform(m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33);
}

} // namespace

TEST(CMatrix, IdentityComparesTheAffinePartExactly)
{
    CMatrix m;
    EXPECT_TRUE(m.IsIdentity());
    m.m13 = 1e-30f;
    EXPECT_FALSE(m.IsIdentity());
    CMatrix n;
    // m33 takes no part in the comparison, while m13 above is compared without any tolerance.
    n.m33 = 5;
    EXPECT_TRUE(n.IsIdentity());
}

TEST(CMatrix, RotationByExactAnglesIsExact)
{
    // The box centre is (5, 5). A quarter turn takes the offset (5, 0) to (0, 5), so (10, 5) lands
    // on (5, 10).
    std::unique_ptr<CMatrix> r(MakeRotationMatrix(0, 0, 10, 10, 90));
    FloatPoint p { 10, 5 };
    r->TransformPoint(p);
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_EQ(p.y, 10.0f);

    std::unique_ptr<CMatrix> r270(MakeRotationMatrix(0, 0, 10, 10, 270));
    EXPECT_NE(r270->m11, 0.0f); // computed cosine, not the exact zero
    EXPECT_NEAR(r270->m11, 0.0f, 1e-6);
    EXPECT_NEAR(r270->m12, -1.0f, 1e-6);

    std::unique_ptr<CMatrix> r180(MakeRotationAboutPoint(1, 1, -180));
    EXPECT_EQ(r180->m11, -1.0f);
    EXPECT_EQ(r180->m12, 0.0f);
}

TEST(CMatrix, SingularInverseIsTheAdjugateAndIsReported)
{
    // Arguments run m11, m12, m21, m22, m31, m32, so the determinant is 0 * 2 - 0 * 0 = 0.
    CMatrix m(0, 0, 0, 2, 3, 4); // x scaled to 0
    EXPECT_FALSE(m.IsInvertible());
    std::unique_ptr<CMatrix> inv(m.Inverse());
    EXPECT_EQ(inv->m11, 2.0f); // m22*m33 - m23*m32, undivided
    EXPECT_EQ(m.InverseLength(5), 0.0f);
}

TEST(CMatrix, AgreesWithQTransformOnRandomCases)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> coef(-3, 3), coord(-500, 500), angle(-360, 360);
    for (int i = 0; i < 200; ++i) {
        CMatrix a(coef(rng), coef(rng), coef(rng), coef(rng), coord(rng), coord(rng));
        std::unique_ptr<CMatrix> b(
            MakeRotationMatrix(coord(rng), coord(rng), coord(rng), coord(rng), angle(rng)));
        // Dividing by 8 keeps the skew angles within 45 degrees, where the tangent is at most 1 in
        // size.
        std::unique_ptr<CMatrix> s(
            MakeSkewMatrix(0, 0, coord(rng), coord(rng), angle(rng) / 8, angle(rng) / 8));
        CMatrix prod = a;
        prod *= *b;
        prod *= *s;
        QTransform q = ToQt(a) * ToQt(*b) * ToQt(*s);
        FloatPoint p { coord(rng), coord(rng) };
        QPointF qp = q.map(QPointF(p.x, p.y));
        prod.TransformPoint(p);
        // Float error grows with the coordinates, so the tolerance does too: a result of (300,
        // -200) may be off by 0.501.
        const double tol = 1e-3 * (1 + std::abs(qp.x()) + std::abs(qp.y()));
        EXPECT_NEAR(p.x, qp.x(), tol);
        EXPECT_NEAR(p.y, qp.y(), tol);

        // A determinant near 0 would magnify the rounding in the inverse.
        if (std::abs(a.Determinant()) > 0.1f) {
            std::unique_ptr<CMatrix> inv(a.Inverse());
            QTransform qi = ToQt(a).inverted();
            EXPECT_NEAR(inv->m11, qi.m11(), 1e-3 * (1 + std::abs(qi.m11())));
            EXPECT_NEAR(inv->m32, qi.dy(), 1e-3 * (1 + std::abs(qi.dy())));
            CMatrix id = a;
            id *= *inv;
            EXPECT_NEAR(id.m11, 1, 1e-3);
            EXPECT_NEAR(id.m12, 0, 1e-3);
            EXPECT_NEAR(id.m31, 0, 1e-2);
        }
    }
}

TEST(CMatrix, MirrorAndSkewAboutTheBoxCentre)
{
    std::unique_ptr<CMatrix> m(MakeMirrorMatrix(0, 0, 10, 20, 1, 1));
    FloatPoint p { 2, 3 };
    m->TransformPoint(p);
    EXPECT_EQ(p.x, 8.0f);
    EXPECT_EQ(p.y, 17.0f);
    std::unique_ptr<CMatrix> s(MakeSkewMatrix(0, 0, 10, 10, 45, 0));
    FloatPoint q { 5, 10 };
    s->TransformPoint(q);
    EXPECT_NEAR(q.x, 10.0f, 1e-5); // x + (y - cy) * tan 45
    EXPECT_EQ(q.y, 10.0f);
}

TEST(CMatrix, RectTransformsTwoCornersOrAllFour)
{
    std::unique_ptr<CMatrix> r(MakeRotationAboutPoint(0, 0, 45));
    CFloatRect two(0, 0, 1, 1);
    r->TransformRect(two);
    EXPECT_NEAR(two.left, 0, 1e-6);
    EXPECT_NEAR(two.right, 0, 1e-6); // (1, 1) maps onto the y axis: a degenerate box
    EXPECT_NEAR(two.bottom, std::sqrt(2.0), 1e-6);
    // (1, 0) and (0, 1) map to x = 0.707 and -0.707, which the two-corner version above leaves
    // out.
    CFloatRect all(0, 0, 1, 1);
    r->TransformRectBounds(all, nullptr);
    EXPECT_NEAR(all.left, -std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(all.right, std::sqrt(0.5), 1e-6);

    CMatrix id;
    FloatPoint p { -2.7f, 2.7f };
    DevicePoint dp;
    // Truncation goes toward zero; rounding down would give -3 for -2.7.
    id.TransformToIntPoint(p, &dp);
    EXPECT_EQ(dp, (DevicePoint { -2, 2 }));

    OutlinePoint op { 1, 2, OF_MOVE };
    CMatrix t(1, 0, 0, 1, 10, 20);
    t.TransformOutlinePoint(op);
    EXPECT_EQ(op.x, 11.0f);
    EXPECT_EQ(op.y, 22.0f);
    EXPECT_EQ(op.flag, OF_MOVE);
}

TEST(CFloatRect, ConstrainAndSquare)
{
    // r is width over height in size: 3 and -2 give 1.5, so both sides shrink to 2 and keep their
    // signs.
    struct Case {
        float dx, dy, wantDx, wantDy;
    } cases[] = {
        { 4, -2, 4, 0 }, // r = 2: horizontal
        { 3, -2, 2, -2 }, // in between: both +-min
        { 1, 5, 0, 5 }, // r <= 0.5: vertical
        { 7, 0, 7, 0 }, // zero height counts as horizontal
        { 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        CFloatRect r(10, 10, 10 + c.dx, 10 + c.dy);
        r.Constrain45();
        EXPECT_EQ(r.right - r.left, c.wantDx) << c.dx << "," << c.dy;
        EXPECT_EQ(r.bottom - r.top, c.wantDy) << c.dx << "," << c.dy;
    }
    CFloatRect sq(0, 0, -6, 4);
    sq.MakeSquare();
    EXPECT_EQ(sq, CFloatRect(0, 0, -4, 4));
}

TEST(CFloatRect, WithinOutsideAndSizes)
{
    CFloatRect r(0, 0, 10, 10);
    EXPECT_TRUE(r.IsWithin(0, 0, 10, 10));
    EXPECT_TRUE(r.IsOutside(10, 0, 20, 10)); // touching along an edge counts as outside
    EXPECT_FALSE(r.IsOutside(5, 5, 20, 20));
    CFloatRect n(10, 8, 2, 1);
    EXPECT_EQ(n.Width(), 8.0f);
    n.Normalize();
    EXPECT_EQ(n, CFloatRect(2, 1, 10, 8));
    n.MoveTo(0, 0);
    EXPECT_EQ(n, CFloatRect(0, 0, 8, 7));
    n.Inflate(1, 2);
    EXPECT_EQ(n, CFloatRect(-1, -2, 9, 9));
    // The sign is dropped: left is -1, so right becomes -1 + 3 = 2.
    n.SetWidth(-3);
    EXPECT_EQ(n.right, 2.0f);
}
