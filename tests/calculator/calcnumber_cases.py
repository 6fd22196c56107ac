#!/usr/bin/python3
# Writes calcnumber_cases.txt: products, quotients and sums of random numbers
# of the calculator's number type (32 significant digits, magnitudes from
# 10^-60 to below 10^60) worked out with Python's decimal module at 32 digits,
# halves rounded away from zero. Run once; the table is checked in.
#
# A line: op a b result, each number as "coefficient exponent" (the value is
# coefficient * 10^exponent); the result "overflow" when it reaches 10^60.
import random
from decimal import Decimal, Context, ROUND_HALF_UP, Overflow

# Emin -29 puts the finest step at 10^(Emin - prec + 1) = 10^-60.
CTX = Context(prec=32, rounding=ROUND_HALF_UP, Emax=59, Emin=-29, traps=[Overflow])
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


def result(op, a, b):
    try:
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


with open(__file__.replace(".py", ".txt"), "w") as out:
    for op, a, b in pairs():
        out.write(f"{op} {text(a)} {text(b)} {result(op, a, b)}\n")
