#!/usr/bin/python3
# Writes calcnumber_cases.txt: products, quotients, sums, remainders, powers
# and square roots of random numbers of the calculator's number type (32
# significant digits, magnitudes from 10^-60 to below 10^60), and typed numbers
# of 30 to 40 digits, worked out with Python's decimal module: the exact result
# (or one good to 200 digits) rounded once to 32 digits, halves away from
# zero. Run once; the table is checked in.
#
# A line: op a b result, each number as "coefficient exponent" (the value is
# coefficient * 10^exponent); the result "overflow" when it reaches 10^60 and
# "refused" for no result (0 to a negative power, a negative number to a
# fractional one). "sqrt a 0 0 result" for a square root, "ln", "log10" and
# "exp" alike for the logarithms and e^a; "parse text result" for a typed
# number.
import random
from decimal import Decimal, Context, ROUND_HALF_UP, Overflow, InvalidOperation

# Emin -29 puts the finest step at 10^(Emin - prec + 1) = 10^-60.
CTX = Context(prec=32, rounding=ROUND_HALF_UP, Emax=59, Emin=-29, traps=[Overflow])
# Exact for remainders and short powers, 200 digits for the rest.
WIDE = Context(prec=200, rounding=ROUND_HALF_UP, Emax=10**7, Emin=-10**7, traps=[Overflow, InvalidOperation])
EXACT = Context(prec=400, rounding=ROUND_HALF_UP, Emax=10**7, Emin=-10**7, traps=[Overflow, InvalidOperation])
rng = random.Random(32)


def number(digits=None, adjusted=None):
    """A random value the type holds exactly."""
    k = digits or rng.choice([1, 2, 5, 10, 16, 17, 20, 31, 32, 32, 32, 32])
    coef = rng.randrange(10 ** (k - 1), 10 ** k)
    if adjusted is None:
        adjusted = rng.randint(-40, 40)
    exp = max(-60, min(adjusted - (k - 1), 60 - k))
    return Decimal(coef if rng.random() < 0.7 else -coef).scaleb(exp)


def text(d):
    sign, digits, exp = d.as_tuple()
    coef = int("".join(map(str, digits)) or "0")
    return f"{-coef if sign else coef} {exp}"


def rounded(v):
    """An exact or 200-digit value rounded once to the type."""
    try:
        r = CTX.plus(v)
    except Overflow:
        return "overflow"
    return text(r.normalize(CTX) if r else Decimal(0))


def result(op, a, b):
    try:
        if op == "^":
            if a == 0 and b < 0 or a < 0 and b != b.to_integral_value():
                return "refused"
            if b == 0:
                return text(Decimal(1))
            # Whole exponents to 400 digits (exact when the power has no more).
            return rounded((EXACT if b == b.to_integral_value() else WIDE).power(a, b))
        if op == "%":
            return rounded(EXACT.remainder(a, b))
        if op == "sqrt":
            return rounded(WIDE.sqrt(a))
        if op in ("ln", "log10"):
            return "refused" if a <= 0 else rounded(getattr(WIDE, op)(a))
        if op == "exp":
            return rounded(WIDE.exp(a))
        r = {"*": CTX.multiply, "/": CTX.divide, "+": CTX.add}[op](a, b)
    except Overflow:
        return "overflow"
    return text(r.normalize(CTX) if r else Decimal(0))


def pairs():
    third = CTX.divide(Decimal(1), Decimal(3))
    yield "*", third, third
    yield "*", CTX.divide(Decimal(2), Decimal(3)), third
    for _ in range(1400):            # products in range, near its ends and past them
        yield "*", number(), number()
    for _ in range(150):             # ties: an odd 32-digit coefficient times 5
        yield "*", number(32), Decimal(5).scaleb(rng.randint(-20, 20))
    for _ in range(150):
        a = number(32, rng.randint(25, 59))
        yield "*", a, number(32, rng.randint(0, 59 - 25))
    for _ in range(150):
        a = number(32, rng.randint(-60, -25))
        yield "*", a, number(rng.choice([1, 16, 32]), rng.randint(-40, 0))
    for _ in range(300):
        yield "/", number(), number()
    found = 0                        # quotients whose digits 33 to 35 are 49 and 5 or more
    while found < 20:
        a, b = number(32), number(rng.choice([3, 7, 13, 32]))
        digits = "".join(map(str, Context(prec=40).divide(abs(a), abs(b)).as_tuple().digits))
        if digits[32:35] >= "495" and digits[32:34] == "49":
            found += 1
            yield "/", a, b
    for _ in range(300):
        a = number()
        yield "+", a, number(adjusted=a.adjusted() - rng.randint(-3, 40))
    # A small addend whose first dropped digit is 4 followed by 9s, on both sides of zero.
    for small in ["4.99995E-32", "4.999995E-32", "-5.00005E-32", "-5.0000005E-32", "4.9999999E-32"]:
        for big in ["1", "-1", "7.5", "123"]:
            b = Decimal(small).scaleb(Decimal(big).adjusted())
            yield "+", Decimal(big), b


more = random.Random(45)


def near_one():
    """A value within a few units of the 32nd digit of 1 or -1."""
    d = Decimal(more.choice([1, -1]) * more.randint(1, 9)).scaleb(more.choice([-31, -32, -30, -25]))
    v = CTX.add(1, d)
    return v if more.random() < 0.8 else -v


def more_pairs():
    # Whole exponents, small and large, positive and negative.
    for _ in range(250):
        yield "^", number(), Decimal(more.choice([1, -1]) * more.randint(1, 12))
    for _ in range(150):
        a = number(more.choice([1, 2, 5, 16, 32]), more.randint(-3, 3))
        yield "^", a, Decimal(more.choice([1, -1]) * more.randint(2, 150))
    for n in [10000, 10001, 99999, 123456789, 10**20, 10**31 + 1]:
        for _ in range(6):
            yield "^", near_one(), Decimal(n if more.random() < 0.5 else -n)
    for _ in range(40):   # exponents far beyond the range
        yield "^", near_one(), Decimal(more.choice([1, -1]) * more.randint(1, 9)).scaleb(more.randint(35, 50))
    for a, b in [("-1", "10000"), ("-1", "10001"), ("-1", "1E59"), ("1", "-1E40"), ("2", "-200"), ("10", "-61"),
                 ("10", "-60"), ("10", "59"), ("10", "60"), ("2", "-47"), ("5", "-47"), ("0.1", "60"),
                 ("0.00000123", "-10"), ("0.0015", "-19"), ("2", "199"), ("2", "200"), ("0.5", "200"), ("0", "-3"),
                 ("0", "3"), ("7", "0"), ("-2", "0.5"), ("3", "-0.5"), ("4", "0.5"), ("16", "0.25"), ("4", "1.5"),
                 ("8", "0.3333333333333333333333333333333")]:
        yield "^", Decimal(a), Decimal(b)
    third = CTX.divide(Decimal(1), Decimal(3))
    yield "^", third, Decimal(-116)
    # Fractional exponents: results across the range, near 10^60 and 10^-60.
    for _ in range(250):
        a = abs(number())
        b = number(more.choice([1, 2, 3, 16, 32]), more.randint(-3, 0))
        yield "^", a, b
    for _ in range(80):   # results near 10^60 and 10^-60: b = t ln 10 / ln a
        a = abs(number(32, more.randint(-5, 5)))
        t = Decimal(more.choice(["59.99", "59.9999999", "60.0000001", "-59.9", "-60.2", "-60.3", "-61"]))
        yield "^", a, CTX.divide(CTX.multiply(t, WIDE.ln(Decimal(10))), WIDE.ln(a))
    for _ in range(40):   # whole numbers to fractional powers whose results are exact
        k = more.randint(2, 10**8)
        yield "^", Decimal(k * k), Decimal("1.5")
    # Remainders of numbers far apart and close, of either sign.
    for _ in range(300):
        a = number()
        yield "%", a, number(adjusted=a.adjusted() - more.randint(-2, 80))
    yield "%", CTX.plus(Decimal("123456789012345678901234567890123456789")), Decimal(10)
    # Square roots.
    for _ in range(250):
        yield "sqrt", abs(number()), Decimal(0)
    for v in ["2", "3", "0.25", "1E-60", "9.9999999999999999999999999999999E59", "1E-59"]:
        yield "sqrt", Decimal(v), Decimal(0)


def typed():
    yield "46721685221444631705243104502620.49999858"
    for _ in range(200):
        k = more.randint(30, 40)
        digits = str(more.randrange(10 ** (k - 1), 10 ** k))
        point = more.randint(0, k)
        lead = "0." + "0" * more.randint(0, 30) if point == 0 and more.random() < 0.5 else ""
        t = lead + digits if lead else digits[:point] + ("." + digits[point:] if point < k else "")
        yield ("-" + t) if more.random() < 0.3 else t
    for _ in range(30):   # ending in a 5 and zeros, or a 4 and nines, at the 33rd digit
        t = str(more.randrange(10 ** 31, 10 ** 32)) + more.choice(["5", "50000", "49999999", "500001"])
        yield t
    for t in ["999999999999999999999999999999995" + "0" * 27, "99999999999999999999999999999999" + "0" * 28,
              "1" + "0" * 60, "0." + "0" * 59 + "5", "0." + "0" * 59 + "49999", "0." + "0" * 60 + "5"]:
        yield t


def logs():
    """Logarithms and e^a (their own random values, so the rows above stay as
    they were): over the whole range, next to 1, at whole powers of ten, and
    e^a up to and past the largest and smallest results."""
    global rng
    rng = random.Random(10)
    for _ in range(150):
        for op in ("ln", "log10"):
            yield op, abs(number()) or Decimal(7), Decimal(0)
    for v in ["1", "2", "10", "1000", "0.001", "1E-60", "1E59", "9.9999999999999999999999999999999E59",
              "1.0000000000000000000000000000001", "0.99999999999999999999999999999999", "1.000000000000001", "0", "-2"]:
        yield "ln", Decimal(v), Decimal(0)
        yield "log10", Decimal(v), Decimal(0)
    for _ in range(150):
        yield "exp", number(adjusted=rng.randint(-40, 2)), Decimal(0)
    for v in ["0", "1", "-1", "1E-60", "-1E-60", "1E-31", "138.15", "138.155", "138.16", "-138.16", "-139", "-140",
              "-1000", "1000", "0.69314718055994530941723212145818"]:
        yield "exp", Decimal(v), Decimal(0)


with open(__file__.replace(".py", ".txt"), "w") as out:
    for op, a, b in pairs():
        out.write(f"{op} {text(a)} {text(b)} {result(op, a, b)}\n")
    for op, a, b in more_pairs():
        out.write(f"{op} {text(a)} {text(b)} {result(op, a, b)}\n")
    for t in typed():
        out.write(f"parse {t} {rounded(Decimal(t))}\n")
    for op, a, b in logs():
        out.write(f"{op} {text(a)} {text(b)} {result(op, a, b)}\n")
