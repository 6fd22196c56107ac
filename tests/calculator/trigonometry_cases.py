#!/usr/bin/python3
# Writes trigonometry_cases.txt: SIN, COS and TAN of the calculator's numbers
# (32 significant digits, magnitudes up to 10^60) and ASIN, ACOS and ATAN,
# worked out with mpmath to 250 digits and rounded to 13 significant digits:
# random values over the whole range, values near multiples of pi/2 and, for
# ASIN and ACOS, near 1 and -1, where a double taking the argument as it
# stands loses the result's digits. The calculator gives 15
# digits through a double; the table holds 13, leaving out values within a
# hair of a half in the 13th digit. Run once; the table is checked in.
#
# A line: the function, the argument in plain decimal, the result to 13
# digits in plain decimal.
import random
from decimal import Context, Decimal

import mpmath

mpmath.mp.dps = 250
rng = random.Random(45)
WIDE = Context(prec=100)


def plain(v, digits):
    return format(Decimal(mpmath.nstr(v, digits, min_fixed=-200, max_fixed=200)).normalize(WIDE), "f")


def arguments():
    for _ in range(300):
        k = rng.choice([1, 3, 10, 15, 20, 32, 32])
        coef = rng.randrange(10 ** (k - 1), 10 ** k)
        e = max(-60, min(rng.randint(-20, 59) - (k - 1), 60 - k))
        yield Decimal(coef * rng.choice([1, -1])).scaleb(e)
    for m in [1, 2, 3, 4, 5, 7, 100, 12345, 10 ** 10, 10 ** 20]:
        for digits in [14, 15, 20, 32]:
            v = Decimal(mpmath.nstr(m * mpmath.pi / 2, digits, min_fixed=-100, max_fixed=100))
            yield v
            yield -v


def inverse_arguments():
    more = random.Random(46)
    for _ in range(150):
        k = more.choice([1, 3, 10, 15, 20, 32, 32])
        v = Decimal(more.randrange(0, 10 ** k)).scaleb(-k - more.choice([0, 0, 1, 5, 20]))
        yield v if more.random() < 0.5 else -v
    for k in [1, 2, 5, 10, 14, 15, 16, 17, 20, 25, 31, 32]:
        for v in (1 - Decimal(10) ** -k, 1 - 3 * Decimal(10) ** -k):
            yield v
            yield -v
    yield Decimal(1)
    yield Decimal(-1)


def write(out, a, functions):
    x = mpmath.mpf(str(a))
    for name, f in functions:
        v = f(x)
        if abs(v) < mpmath.mpf(10) ** -45:   # below what 15 digits of the step show
            continue
        # the 13th digit's place, and how near v lies to a half of it
        unit = mpmath.mpf(10) ** (int(mpmath.floor(mpmath.log10(abs(v)))) - 12)
        frac = abs(v) / unit - mpmath.floor(abs(v) / unit)
        if abs(frac - mpmath.mpf("0.5")) < mpmath.mpf("0.05"):
            continue
        out.write(f"{name} {format(a.normalize(WIDE), 'f')} {plain(v, 13)}\n")


with open(__file__.replace(".py", ".txt"), "w") as out:
    for a in arguments():
        write(out, a, (("SIN", mpmath.sin), ("COS", mpmath.cos), ("TAN", mpmath.tan)))
    for a in arguments():
        write(out, a, (("ATAN", mpmath.atan),))
    for a in inverse_arguments():
        write(out, a, (("ASIN", mpmath.asin), ("ACOS", mpmath.acos), ("ATAN", mpmath.atan)))
