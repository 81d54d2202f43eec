// Small dense matrix of doubles for the coordinate transforms and the
// inertial attitude.
//
// Every index and size is checked; misuse throws math::matrix_error with one
// of four fixed texts. Copies are plain values: no matrix ever crosses a
// library boundary, so the storage need not be shared between copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace math {

class matrix_error : public std::logic_error {
  public:
    static constexpr const char* kIndexOutOfRange = "Matrix index out of range!";
    static constexpr const char* kInconsistentSizes =
        "Inconsistent matrix sizes in multiplication!";
    static constexpr const char* kNonSquare = "Inversion of a non-square matrix";
    static constexpr const char* kSingular = "Inversion of a singular matrix";

    explicit matrix_error(const char* text) : std::logic_error(text) {}
    ~matrix_error() override;
};

class matrix {
  public:
    // A rows x columns matrix of zeros.
    matrix(uint64_t rows, uint64_t columns);

    uint64_t Rows() const { return m_rows; }
    uint64_t Columns() const { return m_columns; }

    // Element for writing; throws kIndexOutOfRange outside the matrix.
    double& At(uint64_t row, uint64_t column) {
        if (row >= m_rows || column >= m_columns)
            throw matrix_error(matrix_error::kIndexOutOfRange);
        return Data()[row * m_columns + column];
    }
    // Element value; same range check.
    double GetAt(uint64_t row, uint64_t column) const {
        if (row >= m_rows || column >= m_columns)
            throw matrix_error(matrix_error::kIndexOutOfRange);
        return Data()[row * m_columns + column];
    }

    // this = this x other; throws kInconsistentSizes unless other has as many
    // rows as this matrix has columns (this matrix is then unchanged).
    void MultiplyBy(const matrix& other);
    static matrix Multiply(const matrix& a, const matrix& b);
    matrix Transpose() const;
    // result = inverse of this square matrix by Gauss-Jordan elimination with
    // partial pivoting; only an exact zero counts as a missing pivot. Throws
    // kNonSquare or kSingular and then leaves result unchanged.
    void Inverse(matrix& result) const;
    // New size; the overlapping block keeps its elements, the rest is 0.
    void Resize(uint64_t rows, uint64_t columns);
    // Square of min(rows, columns) holding the unit matrix.
    void SetIdentity();
    // Storage is never shared, so every matrix already holds a private copy.
    void Clone() {}
    // New size (when it differs) and all elements from values, row-major.
    void Assign(uint64_t rows, uint64_t columns, const double* values);
    // Row-major elements, rows x columns of them.
    const double* Elements() const { return Data(); }

    // The product and the inverse on plain row-major arrays, for callers that
    // keep small matrices on the stack; MultiplyBy and Inverse compute
    // through these, so both give the same bits.
    // product (rows x columns) = a (rows x inner) x b (inner x columns), each
    // element summed from 0 in increasing k; product must not be a or b.
    static void MultiplyArrays(const double* a, const double* b, double* product, uint64_t rows,
                               uint64_t inner, uint64_t columns);
    // inverse = the inverse of the n x n matrix in work, whose elements the
    // elimination destroys. False, with inverse undefined, when a column has
    // no non-zero pivot.
    static bool InvertArrays(double* work, double* inverse, uint64_t n);

  private:
    // Row at or below `column` with the largest non-zero magnitude in that
    // column (the first on ties), or -1 when every candidate is exactly 0.
    static int64_t FindPivotRow(const double* a, uint64_t n, uint64_t column);

    // Row-major elements: the transforms' matrices (up to 4 x 4) live inside
    // the object, larger ones on the heap, so that a set-up per ensemble
    // allocates nothing.
    static constexpr uint64_t kInlineElements = 16;
    double* Data() { return m_heap.empty() ? m_inline : m_heap.data(); }
    const double* Data() const { return m_heap.empty() ? m_inline : m_heap.data(); }

    uint64_t m_rows;
    uint64_t m_columns;
    double m_inline[kInlineElements] = {};
    std::vector<double> m_heap;
};

}  // namespace math
