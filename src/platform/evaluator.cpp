/*
 * Works out text formulas over names bound to the caller's variables and functions.
 * Evaluator::evaluate cuts the formula into tokens, and EvalParser computes the value while it
 * parses, with one method for each level of operator precedence. Errors at any stage are thrown as
 * Failure and turned into a code and text by evaluate. Variable bindings are pointers read at the
 * moment a formula uses the name, so the variables must outlive their binding. In skip mode the
 * parser checks the grammar without computing, which lets CHOOSE leave the arguments it does not
 * pick unevaluated.
 */
#include "platform/evaluator.h"

#include "platform/clock.h"
#include "platform/clockvalue.h"
#include "platform/daynumber.h"
#include "platform/picture.h"

#include <climits>
#include <cmath>
#include <vector>

namespace kn {

// One bound name. kind tells which of the other members count; the pointers refer to the caller's
// variables and are not owned, so a formula sees whatever value they hold when it is evaluated.
struct Evaluator::Binding {
    enum Kind { Text, Real, Long, Dec, Func } kind = Text;
    const QString* text = nullptr;
    int size = 0;
    const double* real = nullptr;
    const int32_t* longValue = nullptr;
    const Decimal* decimal = nullptr;
    int argumentCount = 0;
    EvalResultType resultType = EvalResultType::Text;
    Function function;
};

namespace {

// An intermediate result, either a text or a number as isText says. Operators convert as they
// need, through numberOf, textOf and truthOf, so no operand is refused for its type.
struct Value {
    bool isText = false;
    CalcNumber num;
    QString text;
    // Worked out from trigonometry, which carries the 15 digits of a
    // double: shown to those digits, however exact the arithmetic that
    // follows.
    bool approx = false;

    static Value number(CalcNumber n, bool approx = false) { return {false, n, {}, approx}; }
    static Value string(QString t) { return {true, {}, std::move(t)}; }
    // Logic and comparison results are the plain numbers 1 and 0, so they can go on into
    // arithmetic.
    static Value truth(bool b) { return number(CalcNumber::fromInt(b ? 1 : 0)); }
};

// The exception that carries an error from any depth of the parser up to evaluate, which catches
// it.
struct Failure {
    int code;
    QString text;
};

// Being noreturn, it lets functions such as primary and builtin end in a failure without returning
// a value.
[[noreturn]] void fail(int code, const QString& text) { throw Failure{code, text}; }

QString at(int pos) { return QStringLiteral(" at position ") + QString::number(pos); }

// Does not fail: a text that is no number counts as a default CalcNumber. Callers that must tell
// the two apart parse the text themselves, as truthOf does.
CalcNumber numberOf(const Value& v)
{
    if (!v.isText)
        return v.num;
    return CalcNumber::parse(v.text).value_or(CalcNumber());
}

// The number as shown: to a double's digits when it came through one.
CalcNumber shownNumberOf(const Value& v)
{
    return v.approx ? v.num.roundedToDigits(CalcNumber::kDoubleDigits) : numberOf(v);
}

QString textOf(const Value& v) { return v.isText ? v.text : shownNumberOf(v).toString(); }

// A text that reads as a number is judged by that number; any other text is true unless it is
// empty or blank.
bool truthOf(const Value& v)
{
    if (!v.isText)
        return !v.num.isZero();
    if (const auto n = CalcNumber::parse(v.text))
        return !n->isZero();
    return !v.text.trimmed().isEmpty();
}

// The view points into s, so s must outlive it; CLIP turns it into a string of its own. Just
// spaces are dropped, not tabs or other white space.
QStringView withoutTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return QStringView(s).left(n);
}

// Turns an empty result of the arithmetic into a failure; what names the operation at the start of
// the message.
CalcNumber checked(std::optional<CalcNumber> n, const QString& what)
{
    if (!n)
        fail(EvalTooLarge, what + QStringLiteral(": the number is too large"));
    return *n;
}

// Used by the bit functions, where clamping as intOf does would silently change the bits; a value
// beyond 64 bits is an error instead.
int64_t int64Of(const Value& v, const QString& function)
{
    const auto n = numberOf(v).toInt64();
    if (!n)
        fail(EvalTooLarge, function + QStringLiteral(": the number is too large for a whole number"));
    return *n;
}

// A whole number clamped into int for positions, lengths and dates.
int intOf(const Value& v)
{
    const auto n = numberOf(v).truncated().toInt64();
    // Too large even for 64 bits: the sign alone decides which end of the range is used.
    if (!n)
        return numberOf(v).isNegative() ? INT_MIN / 2 : INT_MAX / 2;
    // Half the int range leaves room for the sums made with the result, such as s.size() + start +
    // 1 in SUB, without overflow.
    return int(std::clamp<int64_t>(*n, INT_MIN / 2, INT_MAX / 2));
}

enum class Tok { End, Number, Text, Name, Picture, Op, LParen, RParen, Comma };

// One piece of the formula. pos is the place named in error messages, which need not be the index
// into the text when the caller supplied positions.
struct Token {
    Tok kind = Tok::End;
    QString text;   // the operator (upper-cased word), name, text value or picture
    CalcNumber num;
    int pos = 0;    // 1-based
    bool tooLarge = false;   // a number beyond the range
};

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
// A colon may stand inside a name but not begin one.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u':'; }

// Splits the whole formula before any of it is evaluated, so a stray character at the end is
// reported even when a division by zero stands before it.
std::vector<Token> tokenize(const QString& f, const QList<int>& positions)
{
    std::vector<Token> out;
    const qsizetype n = f.size();
    // The caller's positions count only when there is one for each character; otherwise messages
    // use the 1-based index in the formula.
    const bool mapped = positions.size() == n && n > 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = f[i];
        const int pos = mapped ? positions[i] : int(i) + 1;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c.isDigit() || (c == u'.' && i + 1 < n && f[i + 1].isDigit())) {
            qsizetype j = i;
            // Letters are taken into the run as well, both for hexadecimal digits and so that
            // something like 12XY is reported whole as one invalid number.
            while (j < n && (f[j].isLetterOrNumber() || f[j] == u'.'))
                ++j;
            const QString run = f.mid(i, j - i);
            std::optional<CalcNumber> v;
            bool tooLarge = false;
            const QChar last = run.back().toUpper();
            // The last letter picks the base: 1010B is parsed as 1010 in base 2, 1FH as 1F in base
            // 16. A hexadecimal number must start with a digit, since FFH would be read as a name.
            const int base = last == u'B' ? 2 : last == u'H' ? 16 : last == u'O' ? 8 : 10;
            if (base != 10 && run.size() > 1)
                v = CalcNumber::parseBase(QStringView(run).chopped(1), base, &tooLarge);
            else
                v = CalcNumber::parse(run, &tooLarge);
            // A malformed number stops the evaluation at once, even inside a CHOOSE argument that
            // would not be picked.
            if (!v && !tooLarge)
                fail(EvalSyntax, QStringLiteral("Invalid number ") + run + at(pos));
            // A number too large is an error of the evaluation, reported in
            // its turn (after a division by zero to its left, say).
            out.push_back({Tok::Number, run, v.value_or(CalcNumber()), pos, tooLarge});
            i = j;
            continue;
        }
        if (c == u'\'') {
            QString text;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (f[j] == u'\'') {
                    // Two quotes in a row stand for one quote inside the text: 'it''s' gives it's.
                    if (j + 1 < n && f[j + 1] == u'\'') {
                        text += u'\'';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                text += f[j++];
            }
            if (!closed)
                fail(EvalSyntax, QStringLiteral("The text starting") + at(pos) + QStringLiteral(" has no closing quote"));
            out.push_back({Tok::Text, text, {}, pos});
            i = j;
            continue;
        }
        if (isNameStart(c)) {
            qsizetype j = i;
            while (j < n && isNameChar(f[j]))
                ++j;
            const QString name = f.mid(i, j - i);
            const QString upper = name.toUpper();
            // The word operators are stored in upper case, which isOp relies on; other names keep
            // their spelling for the messages.
            if (upper == u"AND" || upper == u"OR" || upper == u"XOR" || upper == u"NOT")
                out.push_back({Tok::Op, upper, {}, pos});
            else
                out.push_back({Tok::Name, name, {}, pos});
            i = j;
            continue;
        }
        if (c == u'@') {
            qsizetype j = i + 1;
            if (j < n && f[j].toUpper() == u'P') {
                // A pattern picture runs to its closing P (and an optional B).
                ++j;
                while (j < n && f[j].toUpper() != u'P')
                    ++j;
                if (j < n)
                    ++j;
                if (j < n && f[j].toUpper() == u'B')
                    ++j;
            } else {
                // Any other picture ends before a blank, a comma or a closing parenthesis, so
                // FORMAT(X,@N8) yields the picture @N8 and leaves the parenthesis as a token of
                // its own.
                while (j < n && !f[j].isSpace() && f[j] != u',' && f[j] != u')')
                    ++j;
            }
            if (j == i + 1)
                fail(EvalSyntax, QStringLiteral("A picture is missing after @") + at(pos));
            out.push_back({Tok::Picture, f.mid(i, j - i), {}, pos});
            i = j;
            continue;
        }
        if (c == u'(' || c == u')' || c == u',') {
            out.push_back({c == u'(' ? Tok::LParen : c == u')' ? Tok::RParen : Tok::Comma, QString(c), {}, pos});
            ++i;
            continue;
        }
        // Tried before the single characters; otherwise "<=" would be read as "<" followed by "=".
        static const char16_t* const twoChar[] = {u"<>", u"<=", u">=", u"=<", u"=>", u"~="};
        bool matched = false;
        if (i + 1 < n) {
            const QString two = f.mid(i, 2);
            for (const char16_t* op : twoChar)
                if (two == QStringView(op)) {
                    out.push_back({Tok::Op, two, {}, pos});
                    i += 2;
                    matched = true;
                    break;
                }
        }
        if (matched)
            continue;
        if (QStringView(u"+-*/^%&=<>~").contains(c)) {
            out.push_back({Tok::Op, QString(c), {}, pos});
            ++i;
            continue;
        }
        fail(EvalSyntax, QStringLiteral("Unexpected character ") + QString(c) + at(pos));
    }
    // The End token closes the list even for an empty formula. The parser's peek and next depend
    // on it, and its position, one past the last character, is used for "ends too early".
    out.push_back({Tok::End, {}, {}, mapped ? positions[n - 1] + 1 : int(n) + 1});
    return out;
}

} // namespace

// A recursive-descent parser that computes as it reads. From loosest to tightest the levels are OR
// and XOR, AND, NOT, comparison, &, + and -, then * / and %, ^, signs, and single values. Each
// binary level loops over its operators, so operators of one level work from left to right. A
// parser serves one run and is given up after a failure, so its counters need no repair then.
class EvalParser {
public:
    EvalParser(const Evaluator& ev, std::vector<Token> tokens) : m_ev(ev), m_tokens(std::move(tokens)) {}

    Value run()
    {
        Value v = expression();
        // Whatever is left after a complete expression is an error, as the second number in "1 2".
        if (peek().kind != Tok::End)
            unexpected();
        return v;
    }

private:
    // Counts nesting; the limit keeps the parser's recursion small.
    struct Depth {
        // Lives on the stack of each method that can recurse, so the count falls again on return.
        // When the constructor throws, the destructor does not run; that is harmless because the
        // failure ends the parse.
        explicit Depth(EvalParser& p) : p(p)
        {
            if (++p.m_depth > Evaluator::kMaxDepth)
                fail(EvalTooDeep, QStringLiteral("The formula is nested more than ") + QString::number(Evaluator::kMaxDepth)
                                      + QStringLiteral(" levels deep") + at(p.peek().pos));
        }
        ~Depth() { --p.m_depth; }
        EvalParser& p;
    };

    const Token& peek() const { return m_tokens[m_at]; }
    // Returns the current token and moves on, but stays on the last one, End, so that peek has a
    // token however often this is called.
    const Token& next() { return m_tokens[m_at < m_tokens.size() - 1 ? m_at++ : m_at]; }
    bool isOp(const char16_t* op) const { return peek().kind == Tok::Op && peek().text == QStringView(op); }

    [[noreturn]] void unexpected() const
    {
        const Token& t = peek();
        if (t.kind == Tok::End)
            fail(EvalSyntax, QStringLiteral("The formula ends too early") + at(t.pos));
        if (t.kind == Tok::RParen)
            fail(EvalSyntax, QStringLiteral("A closing parenthesis has no opening one") + at(t.pos));
        fail(EvalSyntax, QStringLiteral("Unexpected ") + t.text + at(t.pos));
    }

    // Entry for the whole formula, for parentheses and for each argument; it counts one nesting
    // level each time.
    Value expression()
    {
        Depth d(*this);
        return orExpr();
    }

    // Both sides are evaluated whatever the left one gives, so 1 OR 1/0 still reports the division
    // by zero. OR and XOR share one level and are taken from left to right.
    Value orExpr()
    {
        Value v = andExpr();
        while (isOp(u"OR") || isOp(u"XOR")) {
            const bool isXor = next().text == u"XOR";
            const Value r = andExpr();
            if (!skipping())
                v = Value::truth(isXor ? truthOf(v) != truthOf(r) : truthOf(v) || truthOf(r));
        }
        return v;
    }

    // Like OR, this has no short cut: an error on the right counts even when the left side is
    // false.
    Value andExpr()
    {
        Value v = notExpr();
        while (isOp(u"AND")) {
            next();
            const Value r = notExpr();
            if (!skipping())
                v = Value::truth(truthOf(v) && truthOf(r));
        }
        return v;
    }

    // NOT covers a whole comparison: NOT A = B means NOT (A = B). It cannot stand directly to the
    // right of a comparison; there it needs parentheses.
    Value notExpr()
    {
        if (isOp(u"NOT") || isOp(u"~")) {
            // NOT calls itself without passing through expression, so a long row of them has to be
            // counted here.
            Depth d(*this);
            next();
            const Value v = notExpr();
            return skipping() ? Value() : Value::truth(!truthOf(v));
        }
        return comparison();
    }

    // Comparisons chain from left to right on the 1 or 0 of the one before: 3 > 2 > 1 becomes 1 >
    // 1 and gives 0.
    Value comparison()
    {
        Value v = concatenation();
        while (peek().kind == Tok::Op) {
            const QString op = peek().text;
            const bool isCompare = op == u"=" || op == u"<>" || op == u"~=" || op == u"<" || op == u">" || op == u"<="
                                   || op == u"=<" || op == u">=" || op == u"=>";
            if (!isCompare)
                break;
            next();
            const Value r = concatenation();
            if (skipping())
                continue;
            int order;
            // Two texts compare as text, case counting and trailing blanks ignored, so '10' is
            // below '9'. As soon as one side is a number, both are compared as numbers.
            if (v.isText && r.isText) {
                const int c = withoutTrailingBlanks(v.text).compare(withoutTrailingBlanks(r.text));
                order = c < 0 ? -1 : c > 0 ? 1 : 0;
            } else {
                // Compares the numbers as they would be shown, so two results from trigonometry
                // that differ beyond a double's digits count as equal.
                const auto c = shownNumberOf(v) <=> shownNumberOf(r);
                order = c < 0 ? -1 : c > 0 ? 1 : 0;
            }
            bool result = false;
            if (op == u"=")
                result = order == 0;
            else if (op == u"<>" || op == u"~=")
                result = order != 0;
            else if (op == u"<")
                result = order < 0;
            else if (op == u">")
                result = order > 0;
            else if (op == u"<=" || op == u"=<")
                result = order <= 0;
            else
                result = order >= 0;
            v = Value::truth(result);
        }
        return v;
    }

    // Joins the operands as they would be shown. & binds looser than + and -, so 'A' & 1 + 2 adds
    // first and then joins.
    Value concatenation()
    {
        Value v = additive();
        while (isOp(u"&")) {
            next();
            const Value r = additive();
            if (skipping())
                continue;
            QString joined = textOf(v) + textOf(r);
            // Checked at each join, so a formula cannot build up a text far beyond the limit along
            // the way.
            if (joined.size() > Evaluator::kMaxText)
                fail(EvalTooLarge, QStringLiteral("The text is longer than ") + QString::number(Evaluator::kMaxText)
                                       + QStringLiteral(" characters"));
            v = Value::string(std::move(joined));
        }
        return v;
    }

    // Here + is arithmetic even between texts; joining is left to &.
    Value additive()
    {
        Value v = multiplicative();
        while (isOp(u"+") || isOp(u"-")) {
            const bool plus = next().text == u"+";
            const Value r = multiplicative();
            if (skipping())
                continue;
            const auto n = plus ? CalcNumber::add(numberOf(v), numberOf(r)) : CalcNumber::subtract(numberOf(v), numberOf(r));
            // The approx mark passes to the result when either side has it, so the rounding for
            // display survives later arithmetic.
            v = Value::number(checked(n, plus ? QStringLiteral("Addition") : QStringLiteral("Subtraction")), v.approx || r.approx);
        }
        return v;
    }

    Value multiplicative()
    {
        Value v = power();
        while (isOp(u"*") || isOp(u"/") || isOp(u"%")) {
            const Token& op = next();
            const QChar o = op.text[0];
            const int pos = op.pos;
            const Value r = power();
            if (skipping())
                continue;
            const CalcNumber a = numberOf(v), b = numberOf(r);
            // % shares this check with /, and both report the position of the operator rather than
            // that of the divisor.
            if (o != u'*' && b.isZero())
                fail(EvalDivisionByZero, QStringLiteral("Division by zero") + at(pos));
            const auto n = o == u'*' ? CalcNumber::multiply(a, b)
                           : o == u'/' ? CalcNumber::divide(a, b)
                                       : CalcNumber::remainder(a, b);
            v = Value::number(checked(n, o == u'*' ? QStringLiteral("Multiplication") : QStringLiteral("Division")),
                              v.approx || r.approx);
        }
        return v;
    }

    // Signs are read before the power, so -2^2 is (-2)^2, and a row of powers works from the left:
    // 2^3^2 is (2^3)^2.
    Value power()
    {
        Value v = unary();
        while (isOp(u"^")) {
            const int pos = next().pos;
            const Value r = unary();
            if (skipping())
                continue;
            const CalcNumber a = numberOf(v), b = numberOf(r);
            const auto n = CalcNumber::power(a, b);
            // The arithmetic just says that there is no result, so the cause is worked out from
            // the operands; what is neither a zero base nor a fractional power of a negative
            // number is reported as too large.
            if (!n) {
                if (a.isZero())
                    fail(EvalDivisionByZero, QStringLiteral("Division by zero: 0 to a negative power") + at(pos));
                if (a.isNegative() && !b.isInteger())
                    fail(EvalBadArgument, QStringLiteral("A negative number has no fractional power") + at(pos));
                fail(EvalTooLarge, QStringLiteral("Power: the number is too large") + at(pos));
            }
            v = Value::number(*n, v.approx || r.approx);
        }
        return v;
    }

    Value unary()
    {
        if (isOp(u"-") || isOp(u"+")) {
            // Signs recurse on themselves, as in - - -1, so they count towards the nesting limit.
            Depth d(*this);
            const bool minus = next().text == u"-";
            const Value v = unary();
            if (skipping())
                return {};
            return Value::number(minus ? numberOf(v).negated() : numberOf(v), v.approx);
        }
        return primary();
    }

    // Reads one number, text, picture, name, call or parenthesised expression. t stays valid after
    // next because the token list does not change during the parse.
    Value primary()
    {
        const Token& t = peek();
        switch (t.kind) {
        case Tok::Number:
            next();
            // Reported here and not in tokenize, so that errors further left come first and a
            // number in an unpicked CHOOSE argument does no harm. The message shows at most 40 of
            // its characters.
            if (t.tooLarge && !skipping())
                fail(EvalTooLarge, QStringLiteral("The number ") + (t.text.size() > 40 ? t.text.left(40) + QStringLiteral("...") : t.text)
                                       + QStringLiteral(" is too large") + at(t.pos));
            return Value::number(t.num);
        case Tok::Text:
            next();
            return Value::string(t.text);
        case Tok::Picture:
            next();
            // A picture is simply its text, @ included; FORMAT checks it.
            return Value::string(t.text);
        case Tok::LParen: {
            next();
            Value v = expression();
            if (peek().kind != Tok::RParen) {
                // A missing closing parenthesis is reported at the opening one, where the user can
                // find it.
                if (peek().kind == Tok::End)
                    fail(EvalSyntax, QStringLiteral("A parenthesis opened") + at(t.pos) + QStringLiteral(" is not closed"));
                unexpected();
            }
            next();
            return v;
        }
        case Tok::Name:
            return nameOrCall();
        default:
            unexpected();
        }
    }

    // While this holds, the levels still consume their tokens and report grammar errors, but
    // return placeholder values: unknown names, divisions by zero and function calls have no
    // effect.
    bool skipping() const { return m_skip > 0; }

    std::vector<Value> arguments()
    {
        // The "(" is current.
        const int open = next().pos;
        std::vector<Value> args;
        // F() has no arguments. After a comma an expression must follow, so F(1,) fails when
        // expression meets the parenthesis.
        if (peek().kind == Tok::RParen) {
            next();
            return args;
        }
        for (;;) {
            args.push_back(expression());
            if (peek().kind == Tok::Comma) {
                next();
                continue;
            }
            if (peek().kind == Tok::RParen) {
                next();
                return args;
            }
            if (peek().kind == Tok::End)
                fail(EvalSyntax, QStringLiteral("A parenthesis opened") + at(open) + QStringLiteral(" is not closed"));
            unexpected();
        }
    }

    // CHOOSE evaluates only the argument it picks; the others are only read.
    Value choose(int pos)
    {
        // Starts at the "(" after the name. The condition is worked out here, ahead of the first
        // pass over the other arguments.
        const int open = next().pos;
        const Value cond = expression();
        int count = 1;
        const bool outerSkip = skipping();
        // Which argument is chosen depends on their number, so they are read
        // in a first pass without evaluating, then the chosen one again.
        std::vector<size_t> starts;
        // Raises the skip count for the reading pass; starts keeps the token index at which each
        // argument begins.
        ++m_skip;
        while (peek().kind == Tok::Comma) {
            next();
            starts.push_back(m_at);
            expression();
            ++count;
        }
        --m_skip;
        if (peek().kind != Tok::RParen) {
            if (peek().kind == Tok::End)
                fail(EvalSyntax, QStringLiteral("A parenthesis opened") + at(open) + QStringLiteral(" is not closed"));
            unexpected();
        }
        // The index of the closing parenthesis, to which the cursor returns after the chosen
        // argument.
        const size_t end = m_at;
        // A CHOOSE inside a skipped argument stops after its one reading pass. With a second pass
        // here as well, the work would double at each level of nesting.
        if (outerSkip) {
            next();
            return {};
        }
        Value result;
        // count includes the condition; with nothing to choose from, CHOOSE turns the condition
        // into 1 or 0.
        if (count == 1) {
            result = Value::truth(truthOf(cond));
        } else if (count == 2) {
            fail(EvalArguments, QStringLiteral("CHOOSE needs 1, 3 or more arguments") + at(pos));
        } else {
            int index;   // 1-based among the arguments after the first
            if (count == 3) {
                index = truthOf(cond) ? 1 : 2;
            } else {
                const int n = intOf(cond);
                // The last argument is the default: CHOOSE(2,'a','b','c') gives 'b', while a
                // condition of 0 or 9 gives 'c'.
                index = n >= 1 && n <= count - 1 ? n : count - 1;
            }
            // Goes back to the chosen argument and parses it again, this time with skipping off.
            m_at = starts[size_t(index - 1)];
            result = expression();
        }
        // The chosen argument ended at its own comma or parenthesis, so the cursor jumps past all
        // the others before the ")" is consumed.
        m_at = end;
        next();
        return result;
    }

    // Resolves a name in a fixed order. A called CHOOSE comes first and cannot be replaced by a
    // binding; then bound names, which therefore hide built-in functions of the same name; then
    // the built-in ones.
    Value nameOrCall()
    {
        const Token& t = next();
        const QString upper = t.text.toUpper();
        const bool call = peek().kind == Tok::LParen;
        // Handled before arguments() is called, since that would evaluate all the arguments.
        if (call && upper == u"CHOOSE") {
            Depth d(*this);
            return choose(t.pos);
        }
        const auto bound = m_ev.m_names.constFind(upper);
        if (!call) {
            if (skipping())
                return {};
            if (bound != m_ev.m_names.cend() && (*bound)->kind != Evaluator::Binding::Func)
                return variable(**bound, t);
            // A bound function without parameters may be written without parentheses, like TODAY
            // and CLOCK below. One that takes parameters ends as an unknown name when written that
            // way.
            if (bound != m_ev.m_names.cend() && (*bound)->argumentCount == 0)
                return callBound(**bound, t, {});
            if (upper == u"TODAY" || upper == u"CLOCK")
                return builtin(upper, t, {});
            fail(EvalUnknownName, QStringLiteral("Unknown name ") + t.text + at(t.pos));
        }
        // A call takes one nesting level here, and each argument's expression takes another.
        Depth d(*this);
        const std::vector<Value> args = arguments();
        if (skipping())
            return {};
        if (bound != m_ev.m_names.cend()) {
            if ((*bound)->kind != Evaluator::Binding::Func)
                fail(EvalUnknownFunction, t.text + QStringLiteral(" is no function") + at(t.pos));
            return callBound(**bound, t, args);
        }
        return builtin(upper, t, args);
    }

    // Reads the bound variable through its pointer at this moment, so two evaluations of one
    // formula can differ.
    Value variable(const Evaluator::Binding& b, const Token& t) const
    {
        switch (b.kind) {
        case Evaluator::Binding::Text:
            // At most size characters of the text are seen, however long the caller's string is.
            return Value::string(b.text->left(b.size));
        case Evaluator::Binding::Real:
            return Value::number(checked(CalcNumber::fromDouble(*b.real), t.text));
        case Evaluator::Binding::Long:
            return Value::number(CalcNumber::fromInt(*b.longValue));
        case Evaluator::Binding::Dec:
            // Passes through the text with all its places, so the decimal value is not forced
            // through a double.
            return Value::number(checked(CalcNumber::parse(b.decimal->toString()), t.text));
        // nameOrCall sends functions to callBound; the case is listed to make the switch complete.
        case Evaluator::Binding::Func:
            break;
        }
        return {};
    }

    // Bound functions receive all arguments as text, numbers in the form in which they would be
    // shown, and the count must match exactly.
    Value callBound(const Evaluator::Binding& b, const Token& t, const std::vector<Value>& args) const
    {
        if (int(args.size()) != b.argumentCount)
            fail(EvalArguments, t.text + QStringLiteral(" takes ") + QString::number(b.argumentCount)
                                    + QLatin1String(b.argumentCount == 1 ? " argument" : " arguments") + at(t.pos));
        QStringList texts;
        for (const Value& a : args)
            texts << textOf(a);
        QString r = b.function(texts);
        // A result that is too long is cut without an error, unlike a join with &, which fails.
        if (r.size() > Evaluator::kMaxText)
            r.truncate(Evaluator::kMaxText);
        // A function declared as numeric whose text is no number yields a default CalcNumber and
        // not a failure.
        if (b.resultType == EvalResultType::Number)
            return Value::number(CalcNumber::parse(r).value_or(CalcNumber()));
        return Value::string(r);
    }

    // least and most are inclusive. The built-in functions call this before they index their
    // arguments, which have no other bounds check.
    static void argumentCount(const Token& t, const std::vector<Value>& args, int least, int most)
    {
        const int n = int(args.size());
        if (n >= least && n <= most)
            return;
        QString wanted = QString::number(least);
        // Neighbouring limits read "1 or 2", wider ones "2 to 4".
        if (most != least)
            wanted += (most == least + 1 ? QStringLiteral(" or ") : QStringLiteral(" to ")) + QString::number(most);
        fail(EvalArguments, t.text.toUpper() + QStringLiteral(" takes ") + wanted
                                + QLatin1String(most == 1 ? " argument" : " arguments") + at(t.pos));
    }

    static QString blanks(int n) { return QString(qsizetype(std::max(0, n)), u' '); }

    // Negative lengths become 0; lengths above the limit fail, which keeps LEFT and RIGHT from
    // building huge rows of blanks.
    static int lengthArgument(const Token& t, const Value& v)
    {
        const int n = intOf(v);
        if (n > Evaluator::kMaxText)
            fail(EvalTooLarge, t.text.toUpper() + QStringLiteral(": a length of at most ")
                                   + QString::number(Evaluator::kMaxText) + QStringLiteral(" characters") + at(t.pos));
        return std::max(0, n);
    }

    static QString picturePart(const Token& t, const Value& v)
    {
        QString picture = textOf(v).trimmed();
        // No picture asks for more than 255 characters.
        int run = 0;
        for (QChar c : picture) {
            // Reads each run of digits as one number and starts again at any other character:
            // @N10.2 gives 10, then 2, while @N300 fails at 300. Testing after each digit stops
            // long before run could overflow.
            run = c.isDigit() ? run * 10 + (c.unicode() - u'0') : 0;
            if (run > 255)
                fail(EvalTooLarge, QStringLiteral("The picture ") + picture + QStringLiteral(" is too large") + at(t.pos));
        }
        if (pictureKind(picture) == PictureKind::Unknown)
            fail(EvalBadArgument, QStringLiteral("Unknown picture ") + picture + at(t.pos));
        return picture;
    }

    // name is in upper case, while t supplies the spelling and position for messages. Each branch
    // checks its argument count first, and a name that matches no branch falls through to the
    // failure at the end.
    Value builtin(const QString& name, const Token& t, const std::vector<Value>& a) const
    {
        auto num = [&](size_t i) { return numberOf(a[i]); };
        // The count is checked before a[0] is touched, so branches that use this must call it
        // before reading a[0].approx.
        auto oneNumber = [&] { argumentCount(t, a, 1, 1); return num(0); };

        if (name == u"INT") {
            const CalcNumber n = oneNumber();
            return Value::number(n.truncated(), a[0].approx);
        }
        if (name == u"ABS") {
            const CalcNumber n = oneNumber();
            return Value::number(n.abs(), a[0].approx);
        }
        if (name == u"ROUND") {
            argumentCount(t, a, 2, 2);
            // Rounds to a multiple of the step, whose sign is ignored: ROUND(17,5) divides to 3.4,
            // rounds to 3 and gives 15.
            const CalcNumber step = num(1).abs();
            if (step.isZero())
                fail(EvalBadArgument, QStringLiteral("ROUND needs a step other than 0") + at(t.pos));
            const auto q = CalcNumber::divide(num(0), step);
            // When the division itself had no result, the empty q passes on to checked, which
            // reports it.
            return Value::number(checked(q ? CalcNumber::multiply(q->rounded(), step) : q, QStringLiteral("ROUND")),
                                 a[0].approx || a[1].approx);
        }
        if (name == u"SQRT") {
            const auto root = CalcNumber::squareRoot(oneNumber());
            if (!root)
                fail(EvalBadArgument, QStringLiteral("SQRT of a negative number") + at(t.pos));
            return Value::number(*root, a[0].approx);
        }
        if (name == u"LOG10" || name == u"LOGE") {
            const CalcNumber n = oneNumber();
            const auto log = name == u"LOG10" ? CalcNumber::commonLog(n) : CalcNumber::naturalLog(n);
            if (!log)
                fail(EvalBadArgument, name + QStringLiteral(" of a number that is not above 0") + at(t.pos));
            return Value::number(*log, a[0].approx);
        }
        if (name == u"EXP") {
            const CalcNumber n = oneNumber();
            return Value::number(checked(CalcNumber::exponential(n), QStringLiteral("EXP")), a[0].approx);
        }
        if (name == u"SIN" || name == u"COS" || name == u"TAN" || name == u"ASIN" || name == u"ACOS" || name == u"ATAN") {
            using F = CalcNumber::Trigonometric;
            const CalcNumber x = oneNumber();
            const F f = name == u"SIN"    ? F::Sine
                        : name == u"COS"  ? F::Cosine
                        : name == u"TAN"  ? F::Tangent
                        : name == u"ASIN" ? F::ArcSine
                        : name == u"ACOS" ? F::ArcCosine
                                          : F::ArcTangent;
            // Checked ahead of the calculation so that the message can name the allowed range.
            if ((f == F::ArcSine || f == F::ArcCosine) && x.abs() > CalcNumber::fromInt(1))
                fail(EvalBadArgument, name + QStringLiteral(" of a number outside -1 to 1") + at(t.pos));
            const auto v = CalcNumber::trigonometric(f, x);
            if (!v)
                fail(EvalBadArgument, name + QStringLiteral(" has no value here") + at(t.pos));
            // The approx mark starts here; the operators and numeric functions that take it over
            // hand it on.
            return Value::number(*v, true);
        }
        if (name == u"BAND" || name == u"BOR" || name == u"BXOR" || name == u"BSHIFT") {
            argumentCount(t, a, 2, 2);
            const int64_t x = int64Of(a[0], name), y = int64Of(a[1], name);
            int64_t r = 0;
            if (name == u"BAND") {
                r = x & y;
            } else if (name == u"BOR") {
                r = x | y;
            } else if (name == u"BXOR") {
                r = x ^ y;
            } else {
                // Shifting a 64-bit value by 64 or more is undefined in C++, so larger counts are
                // answered before the shift.
                if (y > 63 || y < -63)
                    return Value::number(CalcNumber());
                // A positive count shifts left, with bits pushed past the top dropped; a negative
                // one shifts right and keeps the sign: BSHIFT(1,3) is 8 and BSHIFT(-8,-1) is -4.
                r = y >= 0 ? int64_t(uint64_t(x) << y) : (x >> -y);
            }
            return Value::number(CalcNumber::fromInt(r));
        }
        if (name == u"UPPER" || name == u"LOWER" || name == u"CLIP" || name == u"LEN") {
            argumentCount(t, a, 1, 1);
            // A number is taken in its shown form, so LEN counts the characters it would display.
            const QString s = textOf(a[0]);
            if (name == u"UPPER")
                return Value::string(s.toUpper());
            if (name == u"LOWER")
                return Value::string(s.toLower());
            if (name == u"CLIP")
                return Value::string(withoutTrailingBlanks(s).toString());
            return Value::number(CalcNumber::fromInt(s.size()));
        }
        if (name == u"SUB") {
            argumentCount(t, a, 2, 3);
            const QString s = textOf(a[0]);
            int start = intOf(a[1]);
            // Without a length, the whole text size is used; mid stops at the end by itself.
            int length = a.size() > 2 ? lengthArgument(t, a[2]) : int(s.size());
            if (start < 0)
                start = int(s.size()) + start + 1;   // counted from the end
            // Positions before the first character use up length: SUB('ABCDEF',0,3) covers
            // positions 0 to 2 and gives 'AB'.
            if (start < 1) {
                length -= 1 - start;
                start = 1;
            }
            if (length <= 0 || start > s.size())
                return Value::string({});
            return Value::string(s.mid(start - 1, length));
        }
        if (name == u"LEFT" || name == u"RIGHT") {
            argumentCount(t, a, 1, 2);
            const QString s = textOf(a[0]);
            const bool left = name == u"LEFT";
            qsizetype lead = 0, trail = 0;
            while (lead < s.size() && s[lead] == u' ')
                ++lead;
            // Stops where the leading blanks end, so a text of blanks alone is not counted from
            // both sides.
            while (trail < s.size() - lead && s[s.size() - 1 - trail] == u' ')
                ++trail;
            // Without a width the blanks move to the other end and the length stays the same: LEFT
            // of '  ab' is 'ab  '.
            if (a.size() == 1)
                return Value::string(left ? s.mid(lead) + blanks(int(lead)) : blanks(int(trail)) + s.chopped(trail));
            const int width = lengthArgument(t, a[1]);
            if (left) {
                // With a width, the blanks on the aligned side go first, then the text is cut or
                // padded to exactly that width; RIGHT('7',3) gives two blanks and the 7.
                const QString body = s.mid(lead).left(width);
                return Value::string(body + blanks(width - int(body.size())));
            }
            const QString body = s.chopped(trail).right(width);
            return Value::string(blanks(width - int(body.size())) + body);
        }
        if (name == u"INSTRING") {
            argumentCount(t, a, 2, 4);
            const QString search = textOf(a[0]), s = textOf(a[1]);
            const int step = a.size() > 2 ? intOf(a[2]) : 1;
            int start = a.size() > 3 ? intOf(a[3]) : 1;
            // A step of 0 would keep the search loop below in one place for ever.
            if (step < 1)
                fail(EvalBadArgument, QStringLiteral("INSTRING needs a step of 1 or more") + at(t.pos));
            if (search.isEmpty())
                return Value::number(CalcNumber());
            start = std::max(start, 1);
            // p is the 1-based place being tried, and the loop ends once the searched text would
            // run past the end. With a step of 2, places 1, 3, 5 and so on are tried, so 'b' is
            // not found in 'abc'.
            for (qsizetype p = start; p + search.size() - 1 <= s.size(); p += step)
                if (QStringView(s).mid(p - 1, search.size()) == search)
                    return Value::number(CalcNumber::fromInt(p));
            return Value::number(CalcNumber());
        }
        if (name == u"FORMAT") {
            argumentCount(t, a, 2, 2);
            const QString picture = picturePart(t, a[1]);
            const PictureKind kind = pictureKind(picture);
            // Date and time pictures take a whole number; the other kinds get the value as text,
            // so it keeps its digits.
            if (kind == PictureKind::Date || kind == PictureKind::Time) {
                const int whole = intOf(a[0]);
                return Value::string(kind == PictureKind::Date ? formatDate(whole, picture) : formatTime(whole, picture));
            }
            return Value::string(formatValue(textOf(a[0]), picture));
        }
        if (name == u"TODAY" || name == u"CLOCK") {
            argumentCount(t, a, 0, 0);
            // Each call reads the evaluator's clock afresh, so two calls in one formula may see
            // different times.
            const QDateTime now = m_ev.m_clock.now();
            return Value::number(CalcNumber::fromInt(name == u"TODAY" ? dayNumberFromDate(now.date()) : clockFromTime(now.time())));
        }
        if (name == u"DATE") {
            argumentCount(t, a, 3, 3);
            const int m = intOf(a[0]), d = intOf(a[1]), y = intOf(a[2]);
            // Months and days beyond these bounds could not reach a valid date from years 1 to
            // 9999 anyway: 1200000 months are 100000 years. Such input gives 0, just as
            // dateFromParts does outside its range.
            const bool sane = std::abs(m) < 1200000 && std::abs(d) < 4000000 && y > 0 && y < 10000;
            return Value::number(CalcNumber::fromInt(sane ? dateFromParts(m, d, y) : 0));
        }
        if (name == u"DAY" || name == u"MONTH" || name == u"YEAR") {
            const int day = intOf(Value::number(oneNumber()));
            // A number outside the calendar gives 0 for each part; day 4 gives 1, 1 and 1801.
            const int v = name == u"DAY" ? dayOf(day) : name == u"MONTH" ? monthOf(day) : yearOf(day);
            return Value::number(CalcNumber::fromInt(v));
        }
        fail(EvalUnknownFunction, QStringLiteral("Unknown function ") + t.text + at(t.pos));
    }

    // The evaluator is borrowed, for its names and its clock, and must outlive the parser.
    const Evaluator& m_ev;
    std::vector<Token> m_tokens;
    // Index of the current token. It moves forward except in choose, which sets it back to the
    // argument picked.
    size_t m_at = 0;
    int m_depth = 0;
    // A count and not a flag, because a CHOOSE can stand inside the skipped argument of another
    // one.
    int m_skip = 0;
};

Evaluator::Evaluator(const Clock& clock) : m_clock(clock) {}

// m_names owns the Binding objects, though not the variables they point to.
Evaluator::~Evaluator() { qDeleteAll(m_names); }

namespace {
// Makes names independent of case and outer blanks. nameOrCall looks names up in upper case, so
// the two must agree.
QString key(const QString& name) { return name.trimmed().toUpper(); }
} // namespace

// Keeps the pointer, not the text: value must stay valid until the name is released or bound
// again. kind keeps its default, Text.
void Evaluator::bindText(const QString& name, const QString* value, int size)
{
    Binding b;
    b.text = value;
    b.size = size;
    insertBinding(name, std::move(b));
}

void Evaluator::bindReal(const QString& name, const double* value)
{
    Binding b;
    b.kind = Binding::Real;
    b.real = value;
    insertBinding(name, std::move(b));
}

void Evaluator::bindLong(const QString& name, const int32_t* value)
{
    Binding b;
    b.kind = Binding::Long;
    b.longValue = value;
    insertBinding(name, std::move(b));
}

void Evaluator::bindDecimal(const QString& name, const Decimal* value)
{
    Binding b;
    b.kind = Binding::Dec;
    b.decimal = value;
    insertBinding(name, std::move(b));
}

// The function is run during evaluate, once for each evaluated use of the name.
void Evaluator::bindFunction(const QString& name, int argumentCount, EvalResultType result, Function function)
{
    Binding b;
    b.kind = Binding::Func;
    b.argumentCount = argumentCount;
    b.resultType = result;
    b.function = std::move(function);
    insertBinding(name, std::move(b));
}

// Binding a name again replaces the old binding, even one of another kind. It is released first
// because insert would overwrite the pointer and leak the object.
void Evaluator::insertBinding(const QString& name, Binding&& binding)
{
    release(name);
    m_names.insert(key(name), new Binding(std::move(binding)));
}

bool Evaluator::release(const QString& name)
{
    // take gives a null pointer for an unknown name; deleting that does nothing, and the result is
    // false.
    Binding* b = m_names.take(key(name));
    delete b;
    return b != nullptr;
}

bool Evaluator::isBound(const QString& name) const { return m_names.contains(key(name)); }

// Reports errors through the result: on a Failure the text stays empty and the code and message
// are set. An exception of another type, say from a bound function, passes through to the caller.
EvalResult Evaluator::evaluate(const QString& formula, const QList<int>& positions) const
{
    EvalResult r;
    try {
        // Tested before anything else, so an overlong formula costs no tokenizing.
        if (formula.size() > kMaxLength)
            fail(EvalTooLong, QStringLiteral("The formula has ") + QString::number(formula.size())
                                  + QStringLiteral(" characters; at most ") + QString::number(kMaxLength)
                                  + QStringLiteral(" are allowed"));
        if (formula.trimmed().isEmpty())
            fail(EvalSyntax, QStringLiteral("The formula is empty"));
        EvalParser parser(*this, tokenize(formula, positions));
        const Value v = parser.run();
        r.text = textOf(v);
    } catch (const Failure& f) {
        r.errorCode = f.code;
        r.errorText = f.text;
    }
    // Set after success as well, so an earlier error does not linger.
    m_lastError = r.errorCode;
    m_lastErrorText = r.errorText;
    return r;
}

} // namespace kn
