#!/usr/bin/python3
# Writes evaluator_cases.txt: whole formulas of + - * / % ^, unary minus,
# parentheses and SQRT, worked out as the calculator works them with Python's
# decimal module: every typed number and every operation rounded once to 32
# significant digits, halves away from zero, magnitudes from 10^-60 (smaller
# results round to 0) to below 10^60. The cases users met come first, then
# random formulas. Run once; the table is checked in.
#
# A line: the formula, a tab, and what the calculator shows: the result in
# plain decimal (no exponent, no trailing zeros) or "!" and the error code
# (804 division by zero, 805 outside a function's domain, 806 too large).
import random
import re
from decimal import Decimal, Context, ROUND_HALF_UP, Overflow, InvalidOperation

CTX = Context(prec=32, rounding=ROUND_HALF_UP, Emax=59, Emin=-29, traps=[Overflow])
WIDE = Context(prec=200, rounding=ROUND_HALF_UP, Emax=10**7, Emin=-10**7, traps=[Overflow, InvalidOperation])
EXACT = Context(prec=400, rounding=ROUND_HALF_UP, Emax=10**7, Emin=-10**7, traps=[Overflow, InvalidOperation])


class Failed(Exception):
    def __init__(self, code):
        self.code = code


def rounded(v):
    try:
        return CTX.plus(v)
    except Overflow:
        raise Failed(806)


def power(a, b):
    if a == 0 and b < 0:
        raise Failed(804)
    if a < 0 and b != b.to_integral_value():
        raise Failed(805)
    if b == 0:
        return Decimal(1)
    try:
        return rounded((EXACT if b == b.to_integral_value() else WIDE).power(a, b))
    except Overflow:
        raise Failed(806)


def operate(op, a, b):
    if op in "/%" and b == 0:
        raise Failed(804)
    if op == "^":
        return power(a, b)
    if op == "%":
        return rounded(EXACT.remainder(a, b))
    try:
        return {"+": CTX.add, "-": CTX.subtract, "*": CTX.multiply, "/": CTX.divide}[op](a, b)
    except Overflow:
        raise Failed(806)


class Reader:
    """The calculator's grammar for these formulas: + - below * / % below ^
    (left to right) below unary minus."""

    def __init__(self, text):
        self.tokens = re.findall(r"SQRT|\d*\.?\d+\.?|[-+*/%^()]", text)
        self.at = 0

    def peek(self):
        return self.tokens[self.at] if self.at < len(self.tokens) else None

    def take(self):
        self.at += 1
        return self.tokens[self.at - 1]

    def additive(self):
        v = self.multiplicative()
        while self.peek() in ("+", "-"):
            op = self.take()
            v = operate(op, v, self.multiplicative())
        return v

    def multiplicative(self):
        v = self.power()
        while self.peek() in ("*", "/", "%"):
            op = self.take()
            v = operate(op, v, self.power())
        return v

    def power(self):
        v = self.unary()
        while self.peek() == "^":
            self.take()
            v = operate("^", v, self.unary())
        return v

    def unary(self):
        if self.peek() == "-":
            self.take()
            return CTX.minus(self.unary())
        if self.peek() == "+":
            self.take()
            return self.unary()
        t = self.take()
        if t == "(":
            v = self.additive()
            assert self.take() == ")"
            return v
        if t == "SQRT":
            assert self.take() == "("
            v = self.additive()
            assert self.take() == ")"
            if v < 0:
                raise Failed(805)
            return rounded(WIDE.sqrt(v))
        return rounded(Decimal(t))


def shown(formula):
    try:
        v = Reader(formula).additive()
    except Failed as f:
        return f"!{f.code}"
    return "0" if v == 0 else "{:f}".format(CTX.normalize(v))


USERS_MET = [
    "(0.00000123)^-10", "(1/3)^-116", "(0.0015)^-19",
    "123456789012345678901234567890123456789 % 10",
    "46721685221444631705243104502620.49999858",
    "(-1)^10000", "(-1)^10001", "2^-200", "10^-61", "10^-60", "2^-47",
    "2^0.5*2^0.5", "SQRT(2)*SQRT(2)", "SQRT(2)",
    "(.25*((1+1+1)*(-1+1+1)*(1-1+1)*(1+1-1))^.5)",
    "(.25*((3+4+5)*(-3+4+5)*(3-4+5)*(3+4-5))^.5)",
    "123456789.123456789*987654321.987654321",
    "7^37", "3^67", "99999999999999999^2", "2^106", "(2^53+1)^2",
    "1" + "0" * 60, "1/0+1" + "0" * 60, "1" + "0" * 60 + "+1/0",
    "999999999999999999999999999999995" + "0" * 27, "99999999999999999999999999999999" + "0" * 28,
    "0." + "0" * 59 + "5", "0." + "0" * 60 + "5", "0." + "0" * 60 + "49999999",
    "1/3*3", "(1/3)*(1/3)-1/9", "(2/3)^-1", "4^0.5", "16^0.25", "8^(1/3)", "2^(1/2)",
    "(-8)^(1/3)", "0^-1", "-2^2", "2^3^2", "SQRT(-1)",
    "2500000000500000000025^1.5", "1.0000000000000000000000000000001^123456789012345678901234567890.5",
    "0.99999999999999999999999999999999^-1234567890123456789012345678901234567", "1.5^-12345678901234567890",
]

rng = random.Random(45)


def literal():
    k = rng.choice([1, 1, 2, 3, 5, 10, 16, 20, 31, 32, 33, 36, 40])
    digits = str(rng.randrange(10 ** (k - 1), 10 ** k))
    point = rng.randint(0, k)
    if point == k and rng.random() < 0.5:
        return digits
    if point == 0:
        return "0." + "0" * rng.randint(0, 20) + digits
    return digits[:point] + "." + digits[point:]


def formula(depth):
    if depth == 0 or rng.random() < 0.25:
        t = literal()
        return f"(-{t})" if rng.random() < 0.2 else t
    op = rng.choice("+-*/%^" + "*/" + "^")
    if op == "^":
        r = rng.random()
        if r < 0.5:
            exponent = str(rng.choice([1, -1]) * rng.randint(1, 40))
        elif r < 0.8:
            exponent = rng.choice(["0.5", "1.5", "-0.5", "0.25", "2.75", "-1.3", "0.1", "3.3333"])
        else:
            exponent = formula(depth - 1)
        return f"({formula(depth - 1)})^({exponent})"
    if rng.random() < 0.05:
        return f"SQRT({formula(depth - 1)})"
    return f"({formula(depth - 1)}{op}{formula(depth - 1)})"


with open(__file__.replace(".py", ".txt"), "w") as out:
    for f in USERS_MET:
        out.write(f"{f}\t{shown(f)}\n")
    for _ in range(2000):
        f = formula(rng.randint(1, 4))
        out.write(f"{f}\t{shown(f)}\n")
