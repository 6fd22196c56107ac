#pragma once
// The formula evaluator of the calculator, the token prompts, the log form's
// default description and the browse filters. A formula reaches nothing but
// what it is given: the names and functions bound to the evaluator, its own
// functions and the clock it was made with. It does no I/O.
//
// The language:
//   numbers     12  -3.5  .5  7.  and whole numbers in base 2, 16 or 8 with
//               the suffix B, H or O: 10B = 2, 0FFH = 255, 10O = 8
//   text        'in single quotes', '' for a quote inside
//   pictures    @N$-13.2B  @D17  @S20 (as FORMAT's second argument)
//   operators   from the tightest: unary - and +; ^ (power, left to right:
//               -2^2 = 4 as on a desk calculator); * / %; + -; & (joins
//               text); = <> ~= < > <= =< >= => (1 or 0); NOT (also ~); AND;
//               OR and XOR
//   names       bound names, matched without regard to case, with ":" allowed
//               inside ("CAL:Category")
//   functions   INT ABS ROUND(value, step) SQRT LOG10 LOGE EXP
//               CHOOSE(condition, if true, if false) CHOOSE(n, v1, v2, ...)
//               BAND BOR BXOR BSHIFT  SIN COS TAN (radians) ASIN ACOS ATAN
//               UPPER LOWER SUB(text, start, length) LEFT RIGHT CLIP LEN
//               FORMAT(value, picture) INSTRING(search, text [, step [, start]])
//               (the position of the first match) TODAY() CLOCK()
//               DATE(month, day, year) DAY MONTH YEAR, and the bound functions
// Numbers are exact decimals (calcnumber.h), logarithms and EXP correctly
// rounded like the rest. The trigonometry goes through double: a result
// worked out from it is shown and compared to the 15 significant digits a
// double carries (ATAN(1)*4 shows 3.14159265358979, not 3.141592653589792,
// and equals it).
// Text used as a number is read as a plain decimal number, or 0 when it is
// none; a comparison of two texts compares the texts (trailing blanks
// ignored), any other compares numbers.
// Only the branch CHOOSE picks is evaluated.
//
//   kn::Evaluator ev(clock);
//   ev.bindText(QStringLiteral("Memory2"), &memory2, 30);
//   ev.bindFunction(QStringLiteral("DayName"), 1, kn::EvalResultType::Text, dayNameOf);
//   const kn::EvalResult r = ev.evaluate(QStringLiteral("Memory2*2"));
//   if (!r.ok()) show(r.errorText);
#include "platform/calcnumber.h"
#include "platform/decimal.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace kn {

class Clock;

// Error codes of an evaluation (0 = it worked).
enum EvalError : int {
    EvalOk = 0,
    EvalSyntax = 800,           // the formula does not read
    EvalUnknownName = 801,      // no such bound name
    EvalUnknownFunction = 802,  // no such function
    EvalArguments = 803,        // a function got the wrong number of arguments
    EvalDivisionByZero = 804,
    EvalBadArgument = 805,      // outside a function's domain (SQRT(-1), LOG10(0), ...)
    EvalTooLarge = 806,         // a number or text beyond the limits
    EvalTooLong = 807,          // the formula is longer than the limit
    EvalTooDeep = 808,          // nested deeper than the limit
};

enum class EvalResultType { Text, Number };

struct EvalResult {
    QString text;        // the result as text ("42", "0.03", "Thursday")
    int errorCode = EvalOk;
    QString errorText;   // what went wrong, naming the place: "Unknown name Foo at position 3"
    bool ok() const { return errorCode == EvalOk; }
};

class Evaluator {
public:
    static constexpr int kMaxLength = 5999;    // characters of a formula
    static constexpr int kMaxDepth = 200;      // nesting of parentheses, calls and signs
    static constexpr int kMaxText = 65535;     // characters of a text value

    explicit Evaluator(const Clock& clock);
    ~Evaluator();
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    // Binds a variable by reference: the formula reads its value at the time
    // of evaluation. A text is read up to `size` characters. Binding a name
    // again replaces it.
    void bindText(const QString& name, const QString* value, int size);
    void bindReal(const QString& name, const double* value);
    void bindLong(const QString& name, const int32_t* value);
    void bindDecimal(const QString& name, const Decimal* value);
    // Binds a function of `argumentCount` arguments, given to it as texts.
    using Function = std::function<QString(const QStringList& arguments)>;
    void bindFunction(const QString& name, int argumentCount, EvalResultType result, Function function);
    // Releases a name; false when it was not bound.
    bool release(const QString& name);
    bool isBound(const QString& name) const;

    EvalResult evaluate(const QString& formula) const { return evaluate(formula, {}); }
    // The same for a formula made from a longer text (the calculator's,
    // without its comments): positions[i] is the position that errors name
    // for the formula's character i.
    EvalResult evaluate(const QString& formula, const QList<int>& positions) const;

    // The result of the last evaluate(), as the runtime's error state.
    int errorCode() const { return m_lastError; }
    QString errorText() const { return m_lastErrorText; }

private:
    struct Binding;
    friend class EvalParser;
    void insertBinding(const QString& name, Binding&& binding);
    const Clock& m_clock;
    QHash<QString, Binding*> m_names;   // upper-cased name
    mutable int m_lastError = EvalOk;
    mutable QString m_lastErrorText;
};

} // namespace kn
