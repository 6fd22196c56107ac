#pragma once
// One open calculator without its window: the result, the two memories, the
// constants and the names bound for its formulas, "=" with the removal of
// token comments, the memory buttons and the date and money views.
//
//   kn::CalculatorSession calc(program.clock());
//   const auto r = calc.evaluateFormula(QStringLiteral("1+1 {add}"));   // calc.result() == "2"
#include "calculator/calctokens.h"
#include "platform/evaluator.h"

#include <QString>

namespace kn {

class Clock;

inline constexpr int kFormulaMax = 5999;     // characters of a formula
inline constexpr int kResultMax = 254;       // characters of Result and Memory 1
inline constexpr int kMemory2Max = 30;       // characters of Memory 2

// The drawer a calculator works in: the parameter as a whole number, 9 when
// that is 0 (blank or not a number).
int calculatorDrawer(const QString& parameter);

// Whether the = key pressed with the caret here works the formula out: at the
// end of the formula it does, except right after "<" or ">", where it
// completes that comparison ("<=", ">="; no formula ends in "<" or ">").
// Anywhere else "=" is typed.
bool equalsKeyWorksOut(const QString& formula, qsizetype caret);

// A formula longer than the calculator holds, cut to its limit, and the
// message that says so (empty when nothing was cut).
struct FormulaLimit {
    QString formula;
    QString message;
};
FormulaLimit limitFormula(const QString& formula);
QString formulaLimitCaption();

class CalculatorSession {
public:
    explicit CalculatorSession(const Clock& clock);
    ~CalculatorSession();

    const QString& result() const { return m_result; }
    const QString& memory1() const { return m_memory1; }
    const QString& memory2() const { return m_memory2; }
    void setResult(const QString& r) { m_result = r; }
    void setMemory1(const QString& m) { m_memory1 = m.left(kResultMax); }
    // False (and Memory 2 unchanged) when the value does not fit its 30 characters.
    bool setMemory2(const QString& m);

    Evaluator& evaluator() { return m_evaluator; }

    // "=": removes the token comments, then evaluates whatever is left.
    // Result := the trimmed result, or "! " and the error text. The messages
    // of unbalanced comment brackets are returned for the window to show.
    struct Evaluated {
        QList<TokenMessage> messages;
    };
    Evaluated evaluateFormula(const QString& formula);

    // The memory buttons. Memory 2 takes a number too long for it rounded
    // to the digits that fit, and refuses any other value that does not
    // fit: the returned message says so (empty when it fitted).
    void resultToMemory1() { setMemory1(m_result); }
    void memory1ToResult() { m_result = m_memory1; }
    void addResultToMemory1();
    QString resultToMemory2();
    void memory2ToResult() { m_result = m_memory2; }
    QString addResultToMemory2();
    void clearMemory1() { m_memory1.clear(); }
    void clearMemory2() { m_memory2.clear(); }
    void clearResult() { m_result.clear(); }

    // The date view ("No Date" when blank) and the money view ("No value"
    // when empty) of the result, in place. The buttons read a result or a
    // memory the views made back as its number.
    void dateView();
    void moneyView();

    // The message when a value does not fit Memory 2.
    static QString memory2Message(const QString& value);

private:
    CalcNumber numberOf(const QString& text) const;
    QString sumWithResult(const QString& memory);
    static QString fitMemory2(const QString& value);

    const Clock& m_clock;
    Evaluator m_evaluator;
    QString m_result, m_memory1, m_memory2;
    double m_pi = 3.1415926535898;
    double m_rad2Deg = 57.295779513082;
    double m_deg2Rad = 0.0174532925199;
};

} // namespace kn
