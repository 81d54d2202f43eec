/*
 * Checks the matrix type through its public calls: element access, copying, product, transpose,
 * inverse, resizing and identity. Test matrices are filled row by row from a flat list, and the
 * results are compared element by element. Misuse cases are run as callables whose exception text
 * is compared with fixed wording, so changing a message breaks the test. Inverse delivers its
 * answer through an argument, which takes the needed size on success and stays untouched on
 * failure.
 */
#include "core/matrix.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using math::matrix;
using math::matrix_error;

namespace {

// The list is read in row order and must hold at least rows * columns values, because the iterator
// is not checked against its end.
matrix FromRows(uint64_t rows, uint64_t columns, std::initializer_list<double> values) {
    matrix m(rows, columns);
    auto it = values.begin();
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < columns; ++j) m.At(i, j) = *it++;
    return m;
}

// Turns a throw into text that can be compared. Catching by reference keeps the real type for the
// matrix_error check, and the closing text makes a missing throw fail readably. Exceptions outside
// logic_error pass through.
std::string ThrownText(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::logic_error& e) {  // matrix_error is a logic_error
        EXPECT_NE(dynamic_cast<const matrix_error*>(&e), nullptr);
        return e.what();
    }
    return "(nothing thrown)";
}

}  // namespace

TEST(Matrix, NewMatrixHoldsZerosAndCopiesAreIndependent) {
    matrix a(2, 3);
    for (uint64_t i = 0; i < 2; ++i)
        for (uint64_t j = 0; j < 3; ++j) EXPECT_EQ(a.GetAt(i, j), 0.0);
    a.At(1, 2) = 5.0;
    matrix b = a;
    b.At(1, 2) = 7.0;
    matrix c(1, 1);
    // Assignment also takes over the shape, so the 1x1 target becomes 2x3.
    c = b;
    c.At(0, 0) = 1.0;
    EXPECT_EQ(a.GetAt(1, 2), 5.0);
    EXPECT_EQ(b.GetAt(1, 2), 7.0);
    EXPECT_EQ(b.GetAt(0, 0), 0.0);
    EXPECT_EQ(c.Rows(), 2u);
    EXPECT_EQ(c.Columns(), 3u);
}

TEST(Matrix, MisuseThrowsTheFixedTexts) {
    // The first three calls share this matrix by reference. Indices start at 0, so 3 is the first
    // invalid one.
    matrix m3(3, 3);
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"row out of range", [&] { m3.At(3, 0) = 1.0; }, "Matrix index out of range!"},
        {"column out of range", [&] { (void)m3.GetAt(0, 3); }, "Matrix index out of range!"},
        {"3x3 times 4x1", [&] { m3.MultiplyBy(matrix(4, 1)); },
         "Inconsistent matrix sizes in multiplication!"},
        {"static product", [&] { (void)matrix::Multiply(matrix(2, 3), matrix(2, 3)); },
         "Inconsistent matrix sizes in multiplication!"},
        {"3x4 inverse",
         [&] {
             matrix r(1, 1);
             matrix(3, 4).Inverse(r);
         },
         "Inversion of a non-square matrix"},
        {"zero first column",
         [&] {
             matrix r(1, 1);
             // The first column is all zeros, so no row swap can supply a pivot.
             FromRows(3, 3, {0, 1, 2, 0, 3, 4, 0, 5, 7}).Inverse(r);
         },
         "Inversion of a singular matrix"},
        {"dependent rows",
         [&] {
             matrix r(1, 1);
             // The second row is twice the first, so elimination leaves exactly 0 as the last
             // pivot.
             FromRows(2, 2, {1, 2, 2, 4}).Inverse(r);
         },
         "Inversion of a singular matrix"},
    };
    for (const auto& c : cases) EXPECT_EQ(ThrownText(c.call), c.text) << c.what;
    // A failed check leaves the matrices as they were.
    EXPECT_EQ(m3.Rows(), 3u);
    EXPECT_EQ(m3.Columns(), 3u);
    // The value 42 marks the target, so any write before the singular matrix is detected would
    // show.
    matrix result = FromRows(1, 1, {42});
    EXPECT_THROW(FromRows(2, 2, {0, 0, 0, 0}).Inverse(result), matrix_error);
    EXPECT_EQ(result.Rows(), 1u);
    EXPECT_EQ(result.GetAt(0, 0), 42.0);
}

TEST(Matrix, ProductTransposeAndInverse) {
    matrix a = FromRows(2, 3, {1, 2, 3, 4, 5, 6});
    matrix b = FromRows(3, 2, {7, 8, 9, 10, 11, 12});
    matrix p = matrix::Multiply(a, b);
    ASSERT_EQ(p.Rows(), 2u);
    ASSERT_EQ(p.Columns(), 2u);
    // Row 0 times column 0: 1*7 + 2*9 + 3*11 = 58.
    EXPECT_EQ(p.GetAt(0, 0), 58.0);
    EXPECT_EQ(p.GetAt(0, 1), 64.0);
    EXPECT_EQ(p.GetAt(1, 0), 139.0);
    EXPECT_EQ(p.GetAt(1, 1), 154.0);
    EXPECT_EQ(a.GetAt(0, 0), 1.0);  // Multiply leaves its arguments alone

    matrix t = a.Transpose();
    ASSERT_EQ(t.Rows(), 3u);
    EXPECT_EQ(t.GetAt(2, 1), 6.0);
    EXPECT_EQ(t.GetAt(0, 1), 4.0);

    // The exchange matrix needs a row swap and is its own inverse.
    matrix swap = FromRows(2, 2, {0, 1, 1, 0});
    matrix inv(1, 1);
    swap.Inverse(inv);
    EXPECT_EQ(inv.GetAt(0, 0), 0.0);
    EXPECT_EQ(inv.GetAt(0, 1), 1.0);
    EXPECT_EQ(inv.GetAt(1, 0), 1.0);
    EXPECT_EQ(inv.GetAt(1, 1), 0.0);

    // The determinant is 4 and the first cofactor is 3, which gives the 0.75 checked below. The
    // target still holds the 2x2 result above and must grow to 3x3.
    matrix m = FromRows(3, 3, {2, -1, 0, -1, 2, -1, 0, -1, 2});
    m.Inverse(inv);
    matrix unit = matrix::Multiply(m, inv);
    // Elimination here produces fractions such as 2/3 that binary cannot hold exactly, so the
    // product is compared with a tolerance of a few rounding units.
    for (uint64_t i = 0; i < 3; ++i)
        for (uint64_t j = 0; j < 3; ++j) EXPECT_NEAR(unit.GetAt(i, j), i == j ? 1.0 : 0.0, 1e-15);
    EXPECT_EQ(m.GetAt(0, 0), 2.0);  // the inverted matrix keeps its value
    EXPECT_DOUBLE_EQ(inv.GetAt(0, 0), 0.75);
    EXPECT_DOUBLE_EQ(inv.GetAt(1, 1), 1.0);
}

TEST(Matrix, ResizeAndIdentity) {
    matrix m = FromRows(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Elements keep their row and column, not their place in a flat sequence: the 4 stays at (1,
    // 0), and the new row and column are zero.
    m.Resize(4, 4);
    ASSERT_EQ(m.Rows(), 4u);
    ASSERT_EQ(m.Columns(), 4u);
    for (uint64_t i = 0; i < 4; ++i)
        for (uint64_t j = 0; j < 4; ++j)
            EXPECT_EQ(m.GetAt(i, j), i < 3 && j < 3 ? static_cast<double>(i * 3 + j + 1) : 0.0);
    m.Resize(2, 1);
    EXPECT_EQ(m.GetAt(1, 0), 4.0);
    EXPECT_THROW((void)m.GetAt(0, 1), matrix_error);

    matrix r = FromRows(2, 3, {5, 5, 5, 5, 5, 5});
    // The 2x3 matrix loses its third column and becomes 2x2, and the old fives must be overwritten
    // off the diagonal too.
    r.SetIdentity();
    ASSERT_EQ(r.Rows(), 2u);
    ASSERT_EQ(r.Columns(), 2u);
    EXPECT_EQ(r.GetAt(0, 0), 1.0);
    EXPECT_EQ(r.GetAt(0, 1), 0.0);
    EXPECT_EQ(r.GetAt(1, 1), 1.0);
}
