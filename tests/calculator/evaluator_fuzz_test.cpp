// The evaluator fed 100,000 random and mutated formulas: each one ends with a
// result or one of the known error codes, never a crash or a hang. Run it in
// a build with -fsanitize=address,undefined as well. The sequence is the same
// every run (one seed), and the whole of it is needed: without its guard, an
// INSTRING step of 0 first hangs at formula 24,105, a BSHIFT past 63 bits
// first shifts out of range at 65,076 and a LEFT wider than a text may be
// first makes one too long at 75,597. KTEST_FUZZ_FORMULAS=N runs N formulas
// (the same first 100,000 and more) for a longer search.
#include "platform/clock.h"
#include "platform/evaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace kn;

namespace {

class Fuzzer {
public:
    explicit Fuzzer(uint32_t seed) : m_rng(seed) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    QString random(int depth = 0)
    {
        static const char* const atoms[] = {"0", "1", "7", ".5", "123.55", "99999999999999999999999999999999999", "10B",
                                            "0FFH", "17O", "12B", "1.2.3", "'abc'", "''", "'It''s'", "Pi", "Memory2",
                                            "Result", "Nothing", "TODAY()", "CLOCK()", "-0", "1e5", "@N$-13.2B", "@D17",
                                            "@P###P", "0.0000000000000000000000000000000000000000000000000000001"};
        static const char* const ops[] = {"+", "-", "*", "/", "^", "%", "&", "=", "<>", "=<", ">=", "<", ">", " AND ",
                                          " OR ", " XOR ", "~="};
        static const char* const functions[] = {"INT", "ABS", "ROUND", "SQRT", "LOG10", "LOGE", "EXP", "CHOOSE", "BAND",
                                                "BOR", "BXOR", "BSHIFT", "SIN", "COS", "TAN", "ASIN", "ACOS", "ATAN",
                                                "UPPER", "LOWER", "SUB", "LEFT", "RIGHT", "CLIP", "LEN", "FORMAT",
                                                "INSTRING", "DATE", "DAY", "MONTH", "YEAR", "DayName", "NOPE"};
        if (depth > 12 || pick(3) == 0)
            return QString::fromUtf8(atoms[pick(int(std::size(atoms)))]);
        switch (pick(5)) {
        case 0:
            return random(depth + 1) + QString::fromUtf8(ops[pick(int(std::size(ops)))]) + random(depth + 1);
        case 1:
            return u'(' + random(depth + 1) + u')';
        case 2:
            return (pick(2) ? QStringLiteral("-") : QStringLiteral("NOT ")) + random(depth + 1);
        default: {
            QString call = QString::fromUtf8(functions[pick(int(std::size(functions)))]) + u'(';
            const int args = pick(5);
            for (int i = 0; i < args; ++i)
                call += (i ? QStringLiteral(",") : QString()) + random(depth + 1);
            return call + u')';
        }
        }
    }

    QString mutate(QString f)
    {
        static const QString alphabet = QStringLiteral("0123456789.+-*/^%&=<>~()',@[]{}ABHOabho :Ü\t");
        const int steps = 1 + pick(4);
        for (int i = 0; i < steps; ++i) {
            const int at = f.isEmpty() ? 0 : pick(int(f.size()) + 1);
            switch (pick(5)) {
            case 0:
                f.insert(at, alphabet[pick(int(alphabet.size()))]);
                break;
            case 1:
                f.remove(at, 1 + pick(3));
                break;
            case 2:
                f.insert(at, f.mid(pick(int(f.size()) + 1), pick(40)));
                break;
            case 3:
                if (at < f.size())
                    f[at] = alphabet[pick(int(alphabet.size()))];
                break;
            default:
                f.insert(at, QString(pick(300), pick(2) ? u'(' : u'-'));
                break;
            }
        }
        return f;
    }

private:
    std::mt19937 m_rng;
};

TEST(EvaluatorFuzz, HundredThousandFormulasEndWithAResultOrAKnownError)
{
    ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};
    Evaluator ev(clock);
    QString memory2 = QStringLiteral("21"), result;
    double pi = 3.1415926535898;
    ev.bindText(QStringLiteral("Memory2"), &memory2, 30);
    ev.bindText(QStringLiteral("Result"), &result, 254);
    ev.bindReal(QStringLiteral("Pi"), &pi);
    ev.bindFunction(QStringLiteral("DayName"), 1, EvalResultType::Text, [](const QStringList& a) { return a.value(0); });

    const QStringList seeds = {
        QStringLiteral("(.25*((3+4+5)*(-3+4+5)*(3-4+5)*(3+4-5))^.5)"),
        QStringLiteral("CHOOSE(Memory2>20,'big','small') & FORMAT(1234.567,@N$-13.2B)"),
        QStringLiteral("ROUND(.026,.01)+INT(123.55)-9^.5+7%3"),
        QStringLiteral("SUB(UPPER('kestrelon'),-3,3) & INSTRING('lo','Kestrelon') & LEFT('  ab',5)"),
        QStringLiteral("DATE(MONTH(TODAY()),DAY(TODAY()),YEAR(TODAY()))-TODAY()+DayName(4)"),
        QStringLiteral("BAND(1010B,0FH)+BXOR(17O,10H)+SIN(30*0.0174532925199)"),
    };
    Fuzzer fuzz(20240313);
    const QList<int> known = {EvalOk, EvalSyntax, EvalUnknownName, EvalUnknownFunction, EvalArguments,
                              EvalDivisionByZero, EvalBadArgument, EvalTooLarge, EvalTooLong, EvalTooDeep};
    const int formulas = std::max(100000, qEnvironmentVariableIntValue("KTEST_FUZZ_FORMULAS"));
    int ok = 0;
    QString last;
    for (int i = 0; i < formulas; ++i) {
        QString formula;
        switch (i % 3) {
        case 0:
            formula = fuzz.random();
            break;
        case 1:
            formula = fuzz.mutate(seeds[i % seeds.size()]);
            break;
        default:
            formula = fuzz.mutate(last.isEmpty() ? seeds[0] : last.left(3000));
            break;
        }
        const EvalResult r = ev.evaluate(formula);
        ASSERT_TRUE(known.contains(r.errorCode)) << "formula " << i << ": " << formula.toStdString();
        ASSERT_EQ(r.ok(), r.errorText.isEmpty()) << "formula " << i << ": " << formula.toStdString();
        ASSERT_LE(r.text.size(), Evaluator::kMaxText) << "formula " << i << ": " << formula.toStdString();
        if (r.ok())
            ++ok;
        last = formula;
        result = r.text.left(254);   // the next formulas read it through Result
    }
    // The mix reaches the evaluating paths, not only the syntax errors.
    EXPECT_GT(ok, 10000);
}

} // namespace
