/*
 * Finds eigenvalues and eigenvectors of a symmetric 3x3 matrix by repeated plane rotations and
 * puts them in order. diag3By3 comes first and leaves the eigenvalues unsorted; one of the two
 * sorting functions then rearranges values and vectors in place. They differ in more than
 * direction: eigsrt3By3NegRevTP returns the vectors as rows, eigsrt3By3 leaves them as columns.
 */
#include "structure/diag3.h"

#include <cmath>
#include <utility>

namespace vl {

namespace {

constexpr int kMaxSweeps = 50;

// With tau = s / (1 + c), this equals g' = c*g - s*h and h' = s*g + c*h, written as small
// corrections to lose less precision.
inline void rotate(double *a, int i, int j, int k, int l, double s, double tau) {
    const double g = a[3 * i + j], h = a[3 * k + l];
    a[3 * i + j] = g - s * (h + g * tau);
    a[3 * k + l] = h + s * (g - h * tau);
}

// Exchanging two columns flips the sign of the determinant; negating one of them flips it back.
void swapColumns(float *v, int a, int b, bool negateMovedDown) {
    for (int r = 0; r < 3; r++) {
        const float oldA = v[3 * r + a], oldB = v[3 * r + b];
        v[3 * r + a] = negateMovedDown ? -oldB : oldB;
        v[3 * r + b] = oldA;
    }
}

}  // namespace

int diag3By3(const float *matrix, float *values, float *vectors) {
    double a[9], v[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, d[3], b[3], z[3] = {0, 0, 0};
    for (int i = 0; i < 9; i++) a[i] = matrix[i];
    // d holds the running diagonal, b its value at the start of the sweep and z the changes since
    // then. Adding z to b once per sweep limits the build-up of rounding errors.
    for (int i = 0; i < 3; i++) b[i] = d[i] = a[4 * i];

    for (int sweep = 1; sweep <= kMaxSweeps; sweep++) {
        // Works on the upper triangle alone; the elements below the diagonal are not used.
        const double sm = std::fabs(a[1]) + std::fabs(a[2]) + std::fabs(a[5]);
        if (sm == 0.0) {
            for (int i = 0; i < 3; i++) values[i] = static_cast<float>(d[i]);
            for (int i = 0; i < 9; i++) vectors[i] = static_cast<float>(v[i]);
            return 0;
        }
        // The first three sweeps skip small elements: a sum of 0.9 gives a threshold of 0.02.
        const double thresh = sweep < 4 ? 0.2 * sm / 9.0 : 0.0;
        static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (const auto &pair : kPairs) {
            const int p = pair[0], q = pair[1];
            double &apq = a[3 * p + q];
            const double g = 100.0 * std::fabs(apq);
            const auto same = [](double x, double y) {
                return static_cast<float>(std::fabs(x) + y) == static_cast<float>(std::fabs(x));
            };
            // From the fifth sweep on, an element too small to change either diagonal value in
            // single precision is set to zero without a rotation.
            if (sweep > 4 && same(d[p], g) && same(d[q], g)) {
                apq = 0.0;
                continue;
            }
            if (std::fabs(apq) <= thresh) continue;
            double h = d[q] - d[p], t;
            if (same(h, g)) {
                // When h is far larger than apq, this quotient is accurate enough and avoids a
                // huge theta.
                t = apq / h;
            } else {
                const double theta = 0.5 * h / apq;
                // Takes the smaller root, so the angle is at most 45 degrees. For diagonals 2 and
                // 2 with apq 1, theta is 0, t is 1 and the diagonals become 1 and 3.
                t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
                if (theta < 0.0) t = -t;
            }
            const double c = 1.0 / std::sqrt(1.0 + t * t), s = t * c, tau = s / (1.0 + c);
            h = t * apq;
            z[p] -= h;
            z[q] += h;
            d[p] -= h;
            d[q] += h;
            apq = 0.0;
            for (int j = 0; j < p; j++) rotate(a, j, p, j, q, s, tau);
            for (int j = p + 1; j < q; j++) rotate(a, p, j, j, q, s, tau);
            for (int j = q + 1; j < 3; j++) rotate(a, p, j, q, j, s, tau);
            for (int j = 0; j < 3; j++) rotate(v, j, p, j, q, s, tau);
        }
        for (int i = 0; i < 3; i++) {
            b[i] += z[i];
            d[i] = b[i];
            z[i] = 0.0;
        }
    }
    return 1;
}

int eigsrt3By3NegRevTP(float *values, float *vectors) {
    static constexpr int kSteps[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto &step : kSteps) {
        const int lo = step[0], hi = step[1];
        // {3, -1, 2} becomes {-1, 3, 2} and then {-1, 2, 3}.
        if (std::fabs(values[lo]) >= std::fabs(values[hi])) {
            std::swap(values[lo], values[hi]);
            swapColumns(vectors, lo, hi, true);
        }
    }
    for (int r = 0; r < 3; r++)
        for (int c = r + 1; c < 3; c++) std::swap(vectors[3 * r + c], vectors[3 * c + r]);
    return 0;
}

int eigsrt3By3(float *values, float *vectors) {
    int largest = 0;
    for (int i = 1; i < 3; i++)
        if (std::fabs(values[i]) >= std::fabs(values[largest])) largest = i;
    if (largest != 0) {
        std::swap(values[0], values[largest]);
        swapColumns(vectors, 0, largest, false);
    }
    if (std::fabs(values[2]) >= std::fabs(values[1])) {
        std::swap(values[1], values[2]);
        swapColumns(vectors, 1, 2, false);
    }
    return 0;
}

}  // namespace vl
