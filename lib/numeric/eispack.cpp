/*
 * Computes the eigenvalues of a general complex matrix, held as separate real and imaginary
 * arrays, without eigenvectors. The matrix is balanced, reduced to upper Hessenberg form by
 * unitary reflections and then worked down by shifted QR steps that split off one eigenvalue after
 * another. Each stage overwrites the matrix in place and hands the next one the index range
 * low..igh that is still coupled, so their order is fixed. The same code can run compiled for
 * AVX2, chosen once by a processor test.
 */
#include "numeric/eispack.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace vl {

namespace {

// 1-based column-major access.
struct Mat {
    // nm is the leading dimension, which may exceed the order of the matrix: with nm = 4, element
    // (2, 3) is p[9].
    double *p;
    int nm;
    double &operator()(int r, int c) const { return p[(c - 1) * nm + (r - 1)]; }
};

}  // namespace

// Finds sqrt(a*a + b*b) without squaring the arguments themselves, so large or tiny values do not
// overflow or vanish on the way. The larger magnitude is corrected by factors until the squared
// ratio r no longer changes 4.0 when added: for 3 and 4, p goes from 4 to about 4.986 and then to
// about 5.
double pythag(double a, double b) {
    double p = std::max(std::fabs(a), std::fabs(b));
    if (p == 0.0) return p;
    double r = std::min(std::fabs(a), std::fabs(b)) / p;
    r *= r;
    for (;;) {
        double t = 4.0 + r;
        if (t == 4.0) break;
        double s = r / t;
        double u = 1.0 + 2.0 * s;
        p *= u;
        r = (s / u) * (s / u) * r;
    }
    return p;
}

// Complex division a / b, with both operands first divided by |br| + |bi| so that the squares
// below stay in range. The divisor must not be zero. Operands arrive by value, so the results may
// be stored over the variables that supplied them, as comqr does.
int cdiv(double ar, double ai, double br, double bi, double *cr, double *ci) {
    double s = std::fabs(br) + std::fabs(bi);
    double ars = ar / s, ais = ai / s, brs = br / s, bis = bi / s;
    s = brs * brs + bis * bis;
    *cr = (ars * brs + ais * bis) / s;
    *ci = (ais * brs - ars * bis) / s;
    return 0;
}

// Square root with a real part that is not negative and an imaginary part with the sign of xi.
// Only the larger part comes from the root; the other follows by division, which avoids
// subtracting nearly equal numbers. For -3 + 4i, s is 2, so yi = 2 and yr = 0.5 * (4 / 2) = 1.
int csroot(double xr, double xi, double *yr, double *yi) {
    double tr = xr, ti = xi;
    double s = std::sqrt(0.5 * (pythag(tr, ti) + std::fabs(tr)));
    // Every ordered input sets both parts below; an input that is not a
    // number (no comparison holds) gives one back.
    *yr = *yi = s;
    if (tr >= 0.0) *yr = s;
    if (ti < 0.0) s = -s;
    if (tr <= 0.0) *yi = s;
    if (tr < 0.0) *yr = 0.5 * (ti / *yi);
    if (tr > 0.0) *yi = 0.5 * (ti / *yr);
    return 0;
}

// Balances in two phases: exchanges that push isolated eigenvalues to the ends of the diagonal,
// then scaling of rows k..l against their columns. On return scale holds the exchanged index for
// positions outside low..igh and the scaling factor for those inside.
int cbal(int nm, int n, double *arp, double *aip, int *low, int *igh, double *scale) {
    const Mat ar{arp, nm}, ai{aip, nm};
    const double radix = 16.0, b2 = radix * radix;
    int k = 1, l = n;

    auto exchange = [&](int j, int m) {
        scale[m - 1] = j;
        if (j == m) return;
        // Shorter ranges are enough: below row l the two columns hold zeros, and so do the two
        // rows left of column k.
        for (int i = 1; i <= l; ++i) {
            std::swap(ar(i, j), ar(i, m));
            std::swap(ai(i, j), ai(i, m));
        }
        for (int i = k; i <= n; ++i) {
            std::swap(ar(j, i), ar(m, i));
            std::swap(ai(j, i), ai(m, i));
        }
    };

    // Rows that isolate an eigenvalue go to the bottom.
    bool found = true;
    // The search starts again after every exchange, because shrinking l can isolate another row.
    // An upper triangular matrix is used up this way and returns with low = igh = 1.
    while (found && l >= 1) {
        found = false;
        for (int j = l; j >= 1; --j) {
            bool isolated = true;
            for (int i = 1; i <= l && isolated; ++i)
                if (i != j && (ar(j, i) != 0.0 || ai(j, i) != 0.0)) isolated = false;
            if (isolated) {
                exchange(j, l);
                if (l == 1) {
                    *low = k;
                    *igh = l;
                    return 0;
                }
                --l;
                found = true;
                break;
            }
        }
    }
    // Columns that isolate an eigenvalue go to the left.
    found = true;
    while (found) {
        found = false;
        for (int j = k; j <= l; ++j) {
            bool isolated = true;
            for (int i = k; i <= l && isolated; ++i)
                if (i != j && (ar(i, j) != 0.0 || ai(i, j) != 0.0)) isolated = false;
            if (isolated) {
                exchange(j, k);
                ++k;
                found = true;
                break;
            }
        }
    }

    for (int i = k; i <= l; ++i) scale[i - 1] = 1.0;
    bool noconv = true;
    while (noconv) {
        noconv = false;
        for (int i = k; i <= l; ++i) {
            double c = 0.0, r = 0.0;
            for (int j = k; j <= l; ++j) {
                if (j == i) continue;
                c += std::fabs(ar(j, i)) + std::fabs(ai(j, i));
                r += std::fabs(ar(i, j)) + std::fabs(ai(i, j));
            }
            // A zero sum must be skipped, since multiplying or dividing it by b2 would never end
            // one of the loops below.
            if (c == 0.0 || r == 0.0) continue;
            // f is a power of 16, so scaling changes only exponents and adds no rounding error
            // while values stay in the normal range.
            double g = r / radix, f = 1.0, s = c + r;
            while (c < g) {
                f *= radix;
                c *= b2;
            }
            g = r * radix;
            while (c >= g) {
                f /= radix;
                c /= b2;
            }
            // Scales only for a gain of more than 5 percent, so the sweeps come to an end. With c
            // = 1 and r = 256, f becomes 16 and c 256; 512 / 16 = 32 is below 0.95 * 257, and the
            // row and column sums both become 16.
            if ((c + r) / f < 0.95 * s) {
                g = 1.0 / f;
                scale[i - 1] *= f;
                noconv = true;
                for (int j = k; j <= n; ++j) {
                    ar(i, j) *= g;
                    ai(i, j) *= g;
                }
                for (int j = 1; j <= l; ++j) {
                    ar(j, i) *= f;
                    ai(j, i) *= f;
                }
            }
        }
    }
    *low = k;
    *igh = l;
    return 0;
}

// For each column m - 1 builds a reflection that clears the entries below the subdiagonal, then
// applies it from the left and from the right, which keeps the eigenvalues. The vector lies in
// ortr and orti from m to igh.
int corth(int nm, int n, int low, int igh, double *arp, double *aip, double *ortrp, double *ortip) {
    const Mat ar{arp, nm}, ai{aip, nm};
    double *ortr = ortrp - 1, *orti = ortip - 1;
    int la = igh - 1, kp1 = low + 1;
    for (int m = kp1; m <= la; ++m) {
        double h = 0.0, scale = 0.0;
        ortr[m] = 0.0;
        orti[m] = 0.0;
        // Dividing by this sum keeps the squares in h from overflowing or vanishing. A zero sum
        // means the column needs no reflection.
        for (int i = m; i <= igh; ++i) scale += std::fabs(ar(i, m - 1)) + std::fabs(ai(i, m - 1));
        if (scale == 0.0) continue;
        for (int i = igh; i >= m; --i) {
            ortr[i] = ar(i, m - 1) / scale;
            orti[i] = ai(i, m - 1) / scale;
            h += ortr[i] * ortr[i] + orti[i] * orti[i];
        }
        double g = std::sqrt(h);
        double f = pythag(ortr[m], orti[m]);
        // A zero leading entry has no phase to keep, so the vector gets the real entry g, and
        // storing scale here makes the final product below equal minus the column's norm.
        if (f == 0.0) {
            ortr[m] = g;
            ar(m, m - 1) = scale;
        } else {
            // h becomes half the squared length of the reflection vector, the divisor both updates
            // need. For a column (3, 4), scale is 7, h goes from 25/49 to 40/49 and g becomes 5/3,
            // so the subdiagonal entry ends as 3 * (-5/3) = -5.
            h += f * g;
            g /= f;
            ortr[m] *= 1.0 + g;
            orti[m] *= 1.0 + g;
        }
        // Each column's sums, and then each row's, are chains of dependent
        // additions: the columns (rows) are taken a block at a time, the
        // block's chains formed side by side.
        const auto columns = [&](int j, auto count) {
            constexpr int kCount = decltype(count)::value;
            double fr[kCount] = {}, fi[kCount] = {};
            for (int i = igh; i >= m; --i)
                for (int q = 0; q < kCount; ++q) {
                    fr[q] += ortr[i] * ar(i, j + q) + orti[i] * ai(i, j + q);
                    fi[q] += ortr[i] * ai(i, j + q) - orti[i] * ar(i, j + q);
                }
            for (int q = 0; q < kCount; ++q) {
                fr[q] /= h;
                fi[q] /= h;
                for (int i = m; i <= igh; ++i) {
                    ar(i, j + q) += -fr[q] * ortr[i] + fi[q] * orti[i];
                    ai(i, j + q) += -fr[q] * orti[i] - fi[q] * ortr[i];
                }
            }
        };
        int j = m;
        // Each chain still adds from igh down to m, so the block size does not alter the results.
        // With m = 2 and n = 8, columns 2 to 5 form one block and 6, 7 and 8 go singly.
        for (; j + 3 <= n; j += 4) columns(j, std::integral_constant<int, 4>{});
        for (; j <= n; ++j) columns(j, std::integral_constant<int, 1>{});
        const auto rows = [&](int i, auto count) {
            constexpr int kCount = decltype(count)::value;
            double fr[kCount] = {}, fi[kCount] = {};
            for (int j = igh; j >= m; --j)
                for (int q = 0; q < kCount; ++q) {
                    fr[q] += ortr[j] * ar(i + q, j) - orti[j] * ai(i + q, j);
                    fi[q] += ortr[j] * ai(i + q, j) + orti[j] * ar(i + q, j);
                }
            for (int q = 0; q < kCount; ++q) {
                fr[q] /= h;
                fi[q] /= h;
            }
            for (int j = m; j <= igh; ++j)
                for (int q = 0; q < kCount; ++q) {
                    ar(i + q, j) += -fr[q] * ortr[j] - fi[q] * orti[j];
                    ai(i + q, j) += fr[q] * orti[j] - fi[q] * ortr[j];
                }
        };
        // Rows above low are included because they too have entries in columns m..igh. This pass
        // must follow the column pass, whose results it reads.
        int i = 1;
        for (; i + 7 <= igh; i += 8) rows(i, std::integral_constant<int, 8>{});
        for (; i <= igh; ++i) rows(i, std::integral_constant<int, 1>{});
        ortr[m] *= scale;
        orti[m] *= scale;
        // Column m - 1 was left out of both passes, so its subdiagonal entry is set here. The
        // entries below it keep old values, which comqr does not read.
        ar(m, m - 1) *= -g;
        ai(m, m - 1) *= -g;
    }
    return 0;
}

// Finds the eigenvalues of the Hessenberg matrix by QR steps with explicit shifts, working upwards
// from igh. wr and wi serve as storage for the rotations of the current step until their entries
// receive eigenvalues, so after a failure only positions above ierr and those outside low..igh are
// results.
int comqr(int nm, int n, int low, int igh, double *hrp, double *hip, double *wrp, double *wip, int *ierr) {
    const Mat hr{hrp, nm}, hi{hip, nm};
    double *wr = wrp - 1, *wi = wip - 1;
    *ierr = 0;

    // Make the subdiagonal real.
    for (int i = low + 1; i <= igh; ++i) {
        // The column range reaches one row below the diagonal, because turning column i also
        // changes the phase of the next subdiagonal entry. That entry is made real in the next
        // pass, so i must ascend.
        int ll = std::min(i + 1, igh);
        if (hi(i, i - 1) == 0.0) continue;
        double norm = pythag(hr(i, i - 1), hi(i, i - 1));
        double yr = hr(i, i - 1) / norm, yi = hi(i, i - 1) / norm;
        hr(i, i - 1) = norm;
        hi(i, i - 1) = 0.0;
        for (int j = i; j <= igh; ++j) {
            double si = yr * hi(i, j) - yi * hr(i, j);
            hr(i, j) = yr * hr(i, j) + yi * hi(i, j);
            hi(i, j) = si;
        }
        for (int j = low; j <= ll; ++j) {
            double si = yr * hi(j, i) + yi * hr(j, i);
            hr(j, i) = yr * hr(j, i) - yi * hi(j, i);
            hi(j, i) = si;
        }
    }
    // Roots isolated by balancing.
    for (int i = 1; i <= n; ++i) {
        if (i >= low && i <= igh) continue;
        wr[i] = hr(i, i);
        wi[i] = hi(i, i);
    }

    int en = igh;
    double tr = 0.0, ti = 0.0;
    // The limit is shared by all eigenvalues, not granted to each one.
    int itn = 30 * n;
    while (en >= low) {
        int its = 0;
        int enm1 = en - 1;
        for (;;) {
            // Looks upwards for the first subdiagonal entry too small to change the sum of its
            // diagonal neighbours: next to a sum of 2, an entry of 1e-17 counts as zero. The block
            // l..en is then treated alone, and l == en means one eigenvalue has separated.
            int l = low;
            for (int ll = low; ll <= en; ++ll) {
                l = en + low - ll;
                if (l == low) break;
                double tst1 = std::fabs(hr(l - 1, l - 1)) + std::fabs(hi(l - 1, l - 1)) + std::fabs(hr(l, l)) +
                              std::fabs(hi(l, l));
                double tst2 = tst1 + std::fabs(hr(l, l - 1));
                if (tst2 == tst1) break;
            }
            if (l == en) break;
            if (itn == 0) {
                *ierr = en;
                return 0;
            }
            double sr, si;
            // After 10 and 20 steps without a split, a shift built from subdiagonal sizes breaks a
            // possible cycle.
            if (its == 10 || its == 20) {
                sr = std::fabs(hr(en, enm1)) + (en - 2 >= 1 ? std::fabs(hr(enm1, en - 2)) : 0.0);
                si = 0.0;
            } else {
                // Otherwise the shift is the eigenvalue of the trailing 2 by 2 block nearer to its
                // last diagonal entry. With diagonal 4, 2 and off-diagonal entries 1, y is 1, x is
                // 1 and the root is 1.414, so the shift is 2 - 1 / 2.414 = 1.586.
                sr = hr(en, en);
                si = hi(en, en);
                double xr = hr(enm1, en) * hr(en, enm1), xi = hi(enm1, en) * hr(en, enm1);
                if (xr != 0.0 || xi != 0.0) {
                    double yr = (hr(enm1, enm1) - sr) / 2.0, yi = (hi(enm1, enm1) - si) / 2.0;
                    double zzr, zzi;
                    csroot(yr * yr - yi * yi + xr, 2.0 * yr * yi + xi, &zzr, &zzi);
                    // Choosing the sign that makes y and the root reinforce each other gives the
                    // larger divisor, hence the smaller correction, and avoids cancellation.
                    if (yr * zzr + yi * zzi < 0.0) {
                        zzr = -zzr;
                        zzi = -zzi;
                    }
                    cdiv(xr, xi, yr + zzr, yi + zzi, &xr, &xi);
                    sr -= xr;
                    si -= xi;
                }
            }
            for (int i = low; i <= en; ++i) {
                hr(i, i) -= sr;
                hi(i, i) -= si;
            }
            // The shifts are subtracted from the matrix and not added back after the step, so
            // their sum is kept for the eigenvalues stored below.
            tr += sr;
            ti += si;
            ++its;
            --itn;

            // The column transformation j touches rows l..j of columns j - 1
            // and j only, which no row transformation after the (j + 1)-th
            // reads or writes: it follows that one, so that its work goes on
            // while the next row transformation waits for its norms.
            const auto columnStep = [&](int j) {
                const double xr = wr[j - 1], xi = wi[j - 1], c = hi(j, j - 1);
                double *pr = &hr(1, j - 1), *pi = &hi(1, j - 1), *qr = &hr(1, j), *qi = &hi(1, j);
                for (int i = l - 1; i < j - 1; ++i) {
                    const double yr = pr[i], yi = pi[i], zzr = qr[i], zzi = qi[i];
                    pi[i] = xr * yi + xi * yr + c * zzi;
                    pr[i] = xr * yr - xi * yi + c * zzr;
                    qr[i] = xr * zzr + xi * zzi - c * yr;
                    qi[i] = xr * zzi - xi * zzr - c * yi;
                }
                // Row j is handled apart because its entry in column j - 1 is real: the imaginary
                // slot there holds c and must not be read as part of the matrix.
                const double yr = pr[j - 1], yi = 0.0, zzr = qr[j - 1], zzi = qi[j - 1];
                pr[j - 1] = xr * yr - xi * yi + c * zzr;
                qr[j - 1] = xr * zzr + xi * zzi - c * yr;
                qi[j - 1] = xr * zzi - xi * zzr - c * yi;
            };
            int lp1 = l + 1;
            for (int i = lp1; i <= en; ++i) {
                double s = hr(i, i - 1);
                hr(i, i - 1) = 0.0;
                // Inside the block the split test has left hr(i, i - 1) nonzero, so norm cannot be
                // exactly zero by cancellation of the terms.
                double norm = pythag(pythag(hr(i - 1, i - 1), hi(i - 1, i - 1)), s);
                double xr = hr(i - 1, i - 1) / norm, xi = hi(i - 1, i - 1) / norm;
                wr[i - 1] = xr;
                wi[i - 1] = xi;
                hr(i - 1, i - 1) = norm;
                hi(i - 1, i - 1) = 0.0;
                const double c = s / norm;
                // The imaginary part of the subdiagonal is free, as that entry is real, and keeps
                // c until columnStep(i) needs it.
                hi(i, i - 1) = c;
                for (int j = i; j <= en; ++j) {
                    double yr = hr(i - 1, j), yi = hi(i - 1, j), zzr = hr(i, j), zzi = hi(i, j);
                    hr(i - 1, j) = xr * yr + xi * yi + c * zzr;
                    hi(i - 1, j) = xr * yi - xi * yr + c * zzi;
                    hr(i, j) = xr * zzr - xi * zzi - c * yr;
                    hi(i, j) = xr * zzi + xi * zzr - c * yi;
                }
                if (i > lp1) columnStep(i - 1);
            }
            si = hi(en, en);
            // No rotation has made the last diagonal entry real, so its phase is removed here and
            // multiplied back into column en once columnStep(en) is done.
            if (si != 0.0) {
                double norm = pythag(hr(en, en), si);
                sr = hr(en, en) / norm;
                si /= norm;
                hr(en, en) = norm;
                hi(en, en) = 0.0;
            }
            columnStep(en);
            if (si != 0.0) {
                for (int i = l; i <= en; ++i) {
                    double yr = hr(i, en), yi = hi(i, en);
                    hr(i, en) = sr * yr - si * yi;
                    hi(i, en) = sr * yi + si * yr;
                }
            }
        }
        // Restores the total shift. Work then goes on with the matrix one row smaller, and the
        // step count for exceptional shifts starts again.
        wr[en] = hr(en, en) + tr;
        wi[en] = hi(en, en) + ti;
        en = enm1;
    }
    return 0;
}

namespace {

// fv1 takes the balancing record and fv2 and fv3 the reflection vectors; eigenvalues alone need
// none of them afterwards. ar and ai are destroyed.
void eigenvalues(int nm, int n, double *ar, double *ai, double *wr, double *wi, double *fv1, double *fv2, double *fv3,
                 int *ierr) {
    int low = 0, igh = 0;
    cbal(nm, n, ar, ai, &low, &igh, fv1);
    corth(nm, n, low, igh, ar, ai, fv2, fv3);
    comqr(nm, n, low, igh, ar, ai, wr, wi, ierr);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same steps on the vectors of AVX2, which has no fused multiply-add:
// the results agree to the bit. (AVX-512 would let GCC fuse the alternating
// additions and subtractions of complex products even under
// -ffp-contract=off.)
__attribute__((target("avx2"), noinline, flatten)) void eigenvaluesWide(int nm, int n, double *ar, double *ai,
                                                                        double *wr, double *wi, double *fv1,
                                                                        double *fv2, double *fv3, int *ierr) {
    eigenvalues(nm, n, ar, ai, wr, wi, fv1, fv2, fv3, ierr);
}
#endif

}  // namespace

// Eigenvalues only, whatever the unnamed arguments ask for. ierr is 0 on success, 10 * n when the
// order exceeds the leading dimension, and otherwise the index at which the QR steps ran out.
int cg(int nm, int n, double *ar, double *ai, double *wr, double *wi, int /*matz*/, double * /*zr*/, double * /*zi*/,
       double *fv1, double *fv2, double *fv3, int *ierr) {
    if (n > nm) {
        *ierr = 10 * n;
        return 0;
    }
#if defined(__x86_64__) && defined(__GNUC__)
    // Being static, the processor test runs on the first call that gets this far and its answer is
    // kept for later ones.
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        eigenvaluesWide(nm, n, ar, ai, wr, wi, fv1, fv2, fv3, ierr);
        return 0;
    }
#endif
    eigenvalues(nm, n, ar, ai, wr, wi, fv1, fv2, fv3, ierr);
    return 0;
}

// Takes the baseline path even on a processor where cg would choose AVX2; arguments and error
// codes otherwise work as in cg.
int cgPlain(int nm, int n, double *ar, double *ai, double *wr, double *wi, double *fv1, double *fv2, double *fv3,
            int *ierr) {
    if (n > nm) {
        *ierr = 10 * n;
        return 0;
    }
    eigenvalues(nm, n, ar, ai, wr, wi, fv1, fv2, fv3, ierr);
    return 0;
}

}  // namespace vl
