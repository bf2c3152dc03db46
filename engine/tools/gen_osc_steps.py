#!/usr/bin/env python3
"""Designs the oscillators' six band-limited step tables and writes engine/OscillateurSteps.h.

Regenerate with:  python3 engine/tools/gen_osc_steps.py > engine/OscillateurSteps.h

Each table T is a unit step seen through a band-limiting kernel h, sampled os times per output
sample over L entries (t = (n - L/2) / os output samples, so the window spans Tw = L / os
samples). The kernel is a Hann window times a sum of cosines and sines of the harmonics of 1/Tw:

    h(t) = w(u) * sum_m (a_m cos(2 pi m u) + b_m sin(2 pi m u)),   u = t / Tw in [-1/2, 1/2],

so T(t) = e + integral of h from the window start has a closed form (a DC term plus one sine and
one cosine per harmonic), which the engine evaluates once, in double precision, into float tables.

The coefficients are the solution of an equality-constrained least-squares problem:
  - minimise the kernel's energy above fstop (weighted by 1/f^2, as a saw's partials fall), plus a
    little of the step's distance from an ideal step away from its transition;
  - subject to the shape the oscillator expects: first entry, end value, 0.5 crossing, dip and
    peak (value and zero slope), and for the 44.1 kHz pair the sample entries and the square's
    steepest point.
The saw tables are the brighter pair (larger overshoot). Nothing is symmetric about the centre.
The script checks the resulting properties and fails rather than write a table that misses them.
"""
import math
import struct
import sys

TAU = 2.0 * math.pi
HANN = (0.5, 0.5)


def sinc(x):
    return 1.0 if abs(x) < 1e-12 else math.sin(math.pi * x) / (math.pi * x)


def solve(a, b):
    """Gauss-Jordan elimination with partial pivoting (the systems here are small)."""
    n = len(a)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for i in range(n):
        p = max(range(i, n), key=lambda r: abs(m[r][i]))
        m[i], m[p] = m[p], m[i]
        piv = m[i][i]
        for r in range(n):
            if r != i and m[r][i] != 0.0:
                f = m[r][i] / piv
                row_r, row_i = m[r], m[i]
                for c in range(i, n + 1):
                    row_r[c] -= f * row_i[c]
    return [m[i][n] / m[i][i] for i in range(n)]


class Step:
    def __init__(self, os_, length, harmonics):
        self.os = os_
        self.L = length
        self.M = harmonics
        self.Tw = length / os_
        self.basis = [('c', m) for m in range(harmonics + 1)] + [('s', m) for m in range(1, harmonics + 1)]
        self.terms = [self._terms(k, m) for k, m in self.basis]

    def _terms(self, kind, m):
        """w(u) * cos|sin(2 pi m u) as a sum of (coefficient, kind, harmonic >= 0)."""
        out = []
        for k, a in enumerate(HANN):
            if k == 0:
                out.append((a, kind, m))
            elif kind == 'c':
                out += [(a / 2, 'c', m + k), (a / 2, 'c', abs(m - k))]
            else:
                out.append((a / 2, 's', m + k))
                if m - k > 0:
                    out.append((a / 2, 's', m - k))
                elif m - k < 0:
                    out.append((-a / 2, 's', k - m))
        return out

    def u(self, n):
        return (n - self.L / 2) / self.L

    def value(self, i, u, what):
        """Basis i at u: 'T' step (integral), 'h' kernel, 'd' kernel slope (per output sample)."""
        s = 0.0
        for c, kind, j in self.terms[i]:
            x = TAU * j * u
            if what == 'h':
                v = math.cos(x) if kind == 'c' else math.sin(x)
            elif what == 'd':
                v = (-TAU * j * math.sin(x) if kind == 'c' else TAU * j * math.cos(x)) / self.Tw
            elif kind == 'c':
                v = self.Tw * ((u + 0.5) if j == 0 else math.sin(x) / (TAU * j))
            else:
                v = 0.0 if j == 0 else self.Tw * (((-1) ** j) - math.cos(x)) / (TAU * j)
            s += c * v
        return s

    def transform(self, i, f):
        """Real (cosine basis) or imaginary (sine basis) part of basis i's spectrum at f cycles/sample."""
        s = 0.0
        tw = self.Tw
        for c, kind, j in self.terms[i]:
            if j == 0:
                if kind == 'c':
                    s += c * tw * sinc(f * tw)
                continue
            a = sinc((f - j / tw) * tw)
            b = sinc((f + j / tw) * tw)
            s += c * tw / 2 * ((a + b) if kind == 'c' else (b - a))
        return s

    def design(self, constraints, first, end, centre, fstop, weight, gap=1.0, fmax=4.0, df=0.004, grid=1200):
        nb = len(self.basis)
        h = [[0.0] * nb for _ in range(nb)]
        g = [0.0] * nb
        for q in range(int((fmax - fstop) / df)):
            f = fstop + (q + 0.5) * df
            w = df / (f * f)
            ft = [self.transform(i, f) for i in range(nb)]
            for i in range(nb):
                for j in range(nb):
                    if self.basis[i][0] == self.basis[j][0]:
                        h[i][j] += w * ft[i] * ft[j]
        for q in range(grid):
            t = -self.Tw / 2 + self.Tw * (q + 0.5) / grid
            if abs(t - centre) < gap:
                continue
            phi = [self.value(i, t / self.Tw, 'T') for i in range(nb)]
            target = (0.0 if t < centre else end) - first
            w = weight * self.Tw / grid
            for i in range(nb):
                g[i] += w * phi[i] * target
                for j in range(nb):
                    h[i][j] += w * phi[i] * phi[j]
        for i in range(nb):
            h[i][i] += 1e-9
        rows = [[self.value(i, self.u(n), what) for i in range(nb)] for what, n, v in constraints]
        rhs = [v - (first if what == 'T' else 0.0) for what, n, v in constraints]
        k = len(rows)
        kkt = [h[i][:] + [rows[c][i] for c in range(k)] for i in range(nb)]
        kkt += [rows[c][:] + [0.0] * k for c in range(k)]
        x = solve(kkt, g + rhs)[:nb]
        self.first = first
        # Collapse to one coefficient per harmonic: T = first + Tw (a0 (u + 1/2)
        #   + sum_j [C_j sin(2 pi j u) + S_j ((-1)^j - cos(2 pi j u))] / (2 pi j)).
        self.cos = {}
        self.sin = {}
        for tl, xi in zip(self.terms, x):
            for c, kind, j in tl:
                d = self.cos if kind == 'c' else self.sin
                d[j] = d.get(j, 0.0) + c * xi
        self.x = x
        return self

    def table(self):
        tw = self.Tw
        out = []
        nj = max(max(self.cos), max(self.sin))
        for n in range(self.L):
            u = self.u(n)
            s = self.cos.get(0, 0.0) * (u + 0.5)
            for j in range(1, nj + 1):
                x = TAU * j * u
                s += (self.cos.get(j, 0.0) * math.sin(x) + self.sin.get(j, 0.0) * (((-1) ** j) - math.cos(x))) / (TAU * j)
            out.append(f32(self.first + tw * s))
        return out

    def stop_db(self, f_from, f_to=3.0, steps=600):
        """Largest kernel response from f_from to f_to, dB relative to DC."""
        def mag(f):
            re = sum(self.x[i] * self.transform(i, f) for i in range(len(self.basis)) if self.basis[i][0] == 'c')
            im = sum(self.x[i] * self.transform(i, f) for i in range(len(self.basis)) if self.basis[i][0] == 's')
            return math.hypot(re, im)
        dc = mag(0.0)
        return 20 * math.log10(max(mag(f_from + (f_to - f_from) * q / steps) for q in range(steps + 1)) / dc)


def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]


def short_float(v):
    for p in range(6, 18):
        s = '%.*g' % (p, v)
        if float(s) == v:
            return s
    return repr(v)


# Features of the 44.1 kHz pair, in output samples from the centre (index 8192, 512 per sample).
def t44(n):
    return (n - 8192) / 512.0


SETS = [
    # os, L, harmonics, square end, square peak, saw end, saw peak, stop band start (of the rate)
    dict(os=512, L=16384, M=17, fstop=0.55, weight=0.1, sq_end=1.001560, sq_peak=1.0121, saw_end=1.001747, saw_peak=1.2494),
    dict(os=1024, L=34950, M=16, fstop=0.55, weight=0.01, sq_end=1.01551, sq_peak=1.024, saw_end=1.001747, saw_peak=1.272),
    dict(os=2048, L=40400, M=9, fstop=0.55, weight=0.01, sq_end=1.01188, sq_peak=1.014, saw_end=1.001747, saw_peak=1.249),
]
SQ_FIRST = -1.3e-8
SAW_FIRST = -1.9e-8


def index(s, t):
    return s['L'] / 2 + t * s['os']


def constraints(s, shape):
    """The equality constraints of one table: ('T' value | 'h' zero slope | 'd' steepest, index, value)."""
    last = s['L'] - 1
    if shape == 'square':
        c = [('T', last, s['sq_end']), ('T', index(s, t44(8458.5)), 0.5),
             ('T', index(s, t44(7768)), -0.047), ('h', index(s, t44(7768)), 0.0)]
        if s['os'] == 512:
            c += [('T', 7680, -0.041284), ('T', 8192, 0.169739), ('T', 8704, 0.785696), ('d', 8417, 0.0)]
        return c
    c = [('T', last, s['saw_end']), ('T', index(s, t44(8330.5)), 0.5),
         ('T', index(s, t44(7780)), -0.077), ('h', index(s, t44(7780)), 0.0)]
    if s['os'] == 512:
        c += [('T', 7680, -0.065054), ('T', 8192, 0.251415), ('T', 8704, 1.126200)]
    return c


def build(s, shape):
    first = SQ_FIRST if shape == 'square' else SAW_FIRST
    end = s['sq_end'] if shape == 'square' else s['saw_end']
    peak = s['sq_peak'] if shape == 'square' else s['saw_peak']
    centre = t44(8458.5 if shape == 'square' else 8330.5)
    # The 44.1 kHz peaks sit where they are given; at the other rates the peak sits where the step
    # naturally tops out, and any other hump that would rise above it is held a little lower.
    at = index(s, t44(10147 if shape == 'square' else 8939))
    caps = []
    for _ in range(8):
        st = Step(s['os'], s['L'], s['M'])
        extra = [('T', at, peak), ('h', at, 0.0)]
        for c in caps:
            extra += [('T', c, peak - 0.002), ('h', c, 0.0)]
        st.design(constraints(s, shape) + extra, first, end, centre, s['fstop'], s['weight'])
        tab = st.table()
        top = max(range(len(tab)), key=lambda i: tab[i])
        if s['os'] == 512 or tab[top] <= f32(peak) or abs(top - at) <= 1:
            return st, tab
        if not caps and abs(tab[top] - peak) > 0.004:
            at = top  # first pass: move the peak to the natural top
        else:
            caps.append(top)
    raise SystemExit('peak of the %s table at os %d does not settle' % (shape, s['os']))


def check(s, shape, st, tab):
    L = len(tab)
    assert L == s['L']
    lo = min(range(L), key=lambda i: tab[i])
    hi = max(range(L), key=lambda i: tab[i])
    cross = [i for i in range(L - 1) if tab[i] < 0.5 <= tab[i + 1]]
    assert len(cross) == 1, (shape, s['os'], cross)
    end = s['sq_end'] if shape == 'square' else s['saw_end']
    peak = s['sq_peak'] if shape == 'square' else s['saw_peak']
    assert abs(tab[-1] - end) < 1e-6 and abs(tab[hi] - peak) < 1e-6, (shape, s['os'])
    assert abs(tab[0]) < 1e-7
    assert st.stop_db(0.62) < -50.0, (shape, s['os'], st.stop_db(0.62))
    if s['os'] == 512:
        want = {'square': (7768, 10147, 8458), 'saw': (7780, 8939, 8330)}[shape]
        assert (lo, hi, cross[0]) == want, (shape, lo, hi, cross)
        if shape == 'square':
            # Slope over an eighth of a sample either side: the float rounding of neighbouring
            # entries is larger than their difference's change near the steepest point.
            steep = max(range(64, L - 64), key=lambda i: tab[i + 64] - tab[i - 64])
            assert abs(steep - 8417) <= 1, steep
    return 'min %d %.6f, max %d %.6f, 0.5 crossed after %d, above %.2f of the rate <= %.1f dB' % (
        lo, tab[lo], hi, tab[hi], cross[0], 0.62, st.stop_db(0.62))


def emit(name, s, st, note):
    nj = max(max(st.cos), max(st.sin))
    cos = ', '.join(short_float(st.cos.get(j, 0.0)) for j in range(1, nj + 1))
    sin = ', '.join(short_float(st.sin.get(j, 0.0)) for j in range(1, nj + 1))
    return [
        '// %s' % note,
        'inline constexpr FormeEchelon %s = {' % name,
        '    %d, %d, %s, %s, %d,' % (s['os'], s['L'], short_float(st.first), short_float(st.cos.get(0, 0.0)), nj),
        '    {%s},' % cos,
        '    {%s},' % sin,
        '};',
    ]


def main():
    out = [
        '// Closed forms of the oscillators\' six band-limited step tables (square and saw for each rate set).',
        '// Generated by: python3 engine/tools/gen_osc_steps.py > engine/OscillateurSteps.h',
        '#pragma once',
        '',
        '#include <cstdint>',
        '',
        '// T[n] = debut + Tw * (a0 * (u + 1/2) + sum over j = 1..nbr of',
        '//        (cosinus[j-1] * sin(2 pi j u) + sinus[j-1] * ((-1)^j - cos(2 pi j u))) / (2 pi j)),',
        '// with u = (n - longueur / 2) / longueur and Tw = longueur / os; evaluated in double, stored as float.',
        'struct FormeEchelon',
        '{',
        '    int64_t os;       // entries per output sample',
        '    int64_t longueur; // entries',
        '    double debut;     // first entry',
        '    double a0;',
        '    int32_t nbr;      // harmonics of 1 / Tw',
        '    double cosinus[24];',
        '    double sinus[24];',
        '};',
        '',
        '// clang-format off',
    ]
    names = {512: '44100', 1024: '48000', 2048: '96000'}
    for s in SETS:
        for shape, label in (('square', 'Carre'), ('saw', 'Scie')):
            st, tab = build(s, shape)
            note = check(s, shape, st, tab)
            sys.stderr.write('%s os %d: %s\n' % (shape, s['os'], note))
            out += emit('kEchelon%s%s' % (label, names[s['os']]), s, st, '%s, os %d, L %d: %s' % (shape, s['os'], s['L'], note))
    out.append('// clang-format on')
    print('\n'.join(out))


if __name__ == '__main__':
    main()
