/*
 * Computes products, inverses, transposes and new shapes of dense row-major matrices. The
 * arithmetic runs in static routines on bare arrays that check no sizes, so the members calling
 * them test the shapes first and throw on a mismatch. MultiplyBy, Inverse and Resize finish a
 * local matrix before moving it into its destination, which therefore keeps its old value when
 * something throws on the way.
 */
#include "core/matrix.h"

#include <cmath>
#include <utility>

namespace math {

matrix_error::~matrix_error() = default;

matrix::matrix(uint64_t rows, uint64_t columns) : m_rows(rows), m_columns(columns) {
    // Data() chooses the storage by whether m_heap is empty, so it must stay empty up to 16
    // elements: 4 x 4 stays inline, 4 x 5 = 20 goes to the heap. The inline array is already
    // zeroed by its initializer.
    if (rows * columns > kInlineElements) m_heap.assign(rows * columns, 0.0);
}

namespace {

// The square product of a fixed size, for the transforms' 3 x 3 and 4 x 4
// matrices: the same sums in the same order, with the loops unrolled.
template <uint64_t N>
void MultiplySquare(const double* a, const double* b, double* product) {
    for (uint64_t i = 0; i < N; ++i) {
        for (uint64_t j = 0; j < N; ++j) {
            double sum = 0.0;
            for (uint64_t k = 0; k < N; ++k) sum += a[i * N + k] * b[k * N + j];
            product[i * N + j] = sum;
        }
    }
}

}  // namespace

void matrix::MultiplyArrays(const double* a, const double* b, double* product, uint64_t rows,
                            uint64_t inner, uint64_t columns) {
    if (rows == inner && inner == columns) {
        if (rows == 3) return MultiplySquare<3>(a, b, product);
        if (rows == 4) return MultiplySquare<4>(a, b, product);
    }
    for (uint64_t i = 0; i < rows; ++i) {
        for (uint64_t j = 0; j < columns; ++j) {
            // Summed from 0 in increasing k: the transforms depend on the order.
            double sum = 0.0;
            // The stride of a is inner, that of b is columns. For 2 x 3 times 3 x 4, element (1,
            // 2) sums a[3 + k] * b[4k + 2] over k = 0..2.
            for (uint64_t k = 0; k < inner; ++k) sum += a[i * inner + k] * b[k * columns + j];
            product[i * columns + j] = sum;
        }
    }
}

void matrix::MultiplyBy(const matrix& other) {
    if (other.m_rows != m_columns) throw matrix_error(matrix_error::kInconsistentSizes);
    // A separate target is needed because the inputs are still read while elements are written; it
    // also lets other be this same matrix.
    matrix product(m_rows, other.m_columns);
    MultiplyArrays(Data(), other.Data(), product.Data(), m_rows, m_columns, other.m_columns);
    *this = std::move(product);
}

matrix matrix::Multiply(const matrix& a, const matrix& b) {
    matrix result(a);
    result.MultiplyBy(b);
    return result;
}

matrix matrix::Transpose() const {
    matrix result(m_columns, m_rows);
    const double* a = Data();
    double* t = result.Data();
    for (uint64_t i = 0; i < m_rows; ++i)
        for (uint64_t j = 0; j < m_columns; ++j) t[j * m_rows + i] = a[i * m_columns + j];
    return result;
}

int64_t matrix::FindPivotRow(const double* a, uint64_t n, uint64_t column) {
    int64_t best = -1;
    double bestValue = 0.0;
    // Rows above column already hold the pivots of earlier steps and must not be chosen again.
    for (uint64_t row = column; row < n; ++row) {
        double v = std::fabs(a[row * n + column]);
        if (v == 0.0) continue;
        // The strict comparison keeps the first of equals: 2, -5, 5 selects the row of -5.
        if (best < 0 || v > bestValue) {
            best = static_cast<int64_t>(row);
            bestValue = v;
        }
    }
    return best;
}

namespace {

// The elimination of InvertArrays; N > 0 fixes the size at N, so that the
// loops have constant bounds.
template <uint64_t N>
bool InvertElimination(double* a, double* rd, uint64_t n,
                       int64_t (*findPivotRow)(const double*, uint64_t, uint64_t)) {
    if constexpr (N > 0) n = N;
    for (uint64_t i = 0; i < n * n; ++i) rd[i] = 0.0;
    for (uint64_t i = 0; i < n; ++i) rd[i * n + i] = 1.0;
    // After step i, columns 0 to i of a are those of the unit matrix. Every row operation is
    // applied to rd too, so rd holds the inverse once a has become the unit matrix.
    for (uint64_t i = 0; i < n; ++i) {
        int64_t p = findPivotRow(a, n, i);
        if (p < 0) return false;
        const uint64_t pr = static_cast<uint64_t>(p);
        if (pr != i) {
            for (uint64_t k = 0; k < n; ++k) {
                std::swap(a[pr * n + k], a[i * n + k]);
                std::swap(rd[pr * n + k], rd[i * n + k]);
            }
        }
        // Copied out because the loop overwrites the pivot itself at k == i; later elements would
        // otherwise be divided by 1.
        const double c = a[i * n + i];
        for (uint64_t k = 0; k < n; ++k) {
            a[i * n + k] /= c;
            rd[i * n + k] /= c;
        }
        // Rows above the pivot are cleared as well, so no back substitution follows.
        for (uint64_t j = 0; j < n; ++j) {
            if (j == i) continue;
            // Saved for the same reason: the subtraction turns this element to zero at k == i
            // while later columns still need the factor.
            const double d = a[j * n + i];
            for (uint64_t k = 0; k < n; ++k) {
                a[j * n + k] -= d * a[i * n + k];
                rd[j * n + k] -= d * rd[i * n + k];
            }
        }
    }
    return true;
}

}  // namespace

bool matrix::InvertArrays(double* a, double* rd, uint64_t n) {
    // The transforms invert these sizes for every ensemble: the same steps,
    // with fixed loop bounds.
    if (n == 3) return InvertElimination<3>(a, rd, n, FindPivotRow);
    if (n == 4) return InvertElimination<4>(a, rd, n, FindPivotRow);
    return InvertElimination<0>(a, rd, n, FindPivotRow);
}

void matrix::Inverse(matrix& result) const {
    if (m_rows != m_columns) throw matrix_error(matrix_error::kNonSquare);
    const uint64_t n = m_rows;
    // The elimination consumes its input, so it works on a copy; result may even be this matrix.
    matrix work(*this);
    matrix r(n, n);
    if (!InvertArrays(work.Data(), r.Data(), n)) throw matrix_error(matrix_error::kSingular);
    result = std::move(r);
}

void matrix::Assign(uint64_t rows, uint64_t columns, const double* values) {
    if (rows != m_rows || columns != m_columns) *this = matrix(rows, columns);
    double* d = Data();
    for (uint64_t i = 0; i < rows * columns; ++i) d[i] = values[i];
}

void matrix::Resize(uint64_t rows, uint64_t columns) {
    if (rows == m_rows && columns == m_columns) return;
    matrix resized(rows, columns);
    // Going from 2 x 3 to 3 x 2 keeps the 2 x 2 corner; element (1, 0) moves from index 3 to index
    // 2.
    const uint64_t keepRows = rows < m_rows ? rows : m_rows;
    const uint64_t keepColumns = columns < m_columns ? columns : m_columns;
    const double* a = Data();
    double* d = resized.Data();
    for (uint64_t i = 0; i < keepRows; ++i)
        for (uint64_t j = 0; j < keepColumns; ++j) d[i * columns + j] = a[i * m_columns + j];
    *this = std::move(resized);
}

void matrix::SetIdentity() {
    const uint64_t n = m_rows < m_columns ? m_rows : m_columns;
    *this = matrix(n, n);
    // Fetched only after the assignment, which can switch between heap and inline storage.
    double* d = Data();
    for (uint64_t i = 0; i < n; ++i) d[i * n + i] = 1.0;
}

}  // namespace math
