#include "calculator/calculator.h"

#include "core/util/datehelpers.h"
#include "platform/calcnumber.h"
#include "platform/clock.h"
#include "platform/picture.h"

namespace kn {

namespace {
QString s(const char* text) { return QString::fromUtf8(text); }

const char* const kBoundNames[] = {"Result", "Memory", "Memory1", "Memory2", "Pi", "Rad2Deg", "Deg2Rad", "DayName"};

constexpr char16_t kDatePicture[] = u"@D17";
constexpr char16_t kMoneyPicture[] = u"@N$-13.2B";

QString dateText(int64_t day) { return formatDate(int(day), kDatePicture).trimmed(); }
} // namespace

// A value as the calculator shows it: a plain number, or what the date and
// money views made of one ("13 Mar 2024", "$1,234.57"), so that pressing a
// view twice or adding a viewed result to a memory keeps its number. Any
// other text is 0.
CalcNumber CalculatorSession::numberOf(const QString& text) const
{
    if (const auto n = CalcNumber::parse(text))
        return *n;
    const QString shown = text.trimmed();
    if (shown.isEmpty())
        return {};
    if (shown.contains(u'$'))
        if (const auto money = deformatNumber(shown, kMoneyPicture))
            return CalcNumber::parse(money->toString()).value_or(CalcNumber());
    // A date only as the view writes it: reading dates is lenient enough to
    // find one in any text with numbers.
    if (const auto day = deformatDate(shown, kDatePicture, m_clock.now().date().year()))
        if (*day > 0 && dateText(*day) == shown)
            return CalcNumber::fromInt(*day);
    return {};
}

int calculatorDrawer(const QString& parameter)
{
    const int drawer = parameter.trimmed().toInt();
    return drawer == 0 ? 9 : drawer;
}

QString formulaLimitCaption() { return s("Formula too long"); }

bool equalsKeyWorksOut(const QString& formula, qsizetype caret)
{
    if (caret != formula.size())
        return false;
    return caret == 0 || (formula[caret - 1] != u'<' && formula[caret - 1] != u'>');
}

FormulaLimit limitFormula(const QString& formula)
{
    if (formula.size() <= kFormulaMax)
        return {formula, {}};
    return {formula.left(kFormulaMax), s("A formula holds at most ") + QString::number(kFormulaMax)
                                           + s(" characters: the last ")
                                           + QString::number(formula.size() - kFormulaMax)
                                           + s(" characters were left out.")};
}

CalculatorSession::CalculatorSession(const Clock& clock) : m_clock(clock), m_evaluator(clock)
{
    m_evaluator.bindText(s("Result"), &m_result, kResultMax);
    m_evaluator.bindText(s("Memory"), &m_memory1, kResultMax);
    m_evaluator.bindText(s("Memory1"), &m_memory1, kResultMax);
    m_evaluator.bindText(s("Memory2"), &m_memory2, kMemory2Max);
    m_evaluator.bindReal(s("Pi"), &m_pi);
    m_evaluator.bindReal(s("Rad2Deg"), &m_rad2Deg);
    m_evaluator.bindReal(s("Deg2Rad"), &m_deg2Rad);
    m_evaluator.bindFunction(s("DayName"), 1, EvalResultType::Text,
                             [](const QStringList& a) { return dayName(a.value(0)); });
}

CalculatorSession::~CalculatorSession()
{
    for (const char* name : kBoundNames)
        m_evaluator.release(s(name));
}

bool CalculatorSession::setMemory2(const QString& m)
{
    if (m.size() > kMemory2Max)
        return false;
    m_memory2 = m;
    return true;
}

QString CalculatorSession::memory2Message(const QString& value)
{
    return s("The value ") + value.left(60) + (value.size() > 60 ? s("...") : QString()) + s(" has ")
           + QString::number(value.size()) + s(" characters and does not fit Memory 2, which holds ")
           + QString::number(kMemory2Max) + s(". Memory 2 was left as it was.");
}

CalculatorSession::Evaluated CalculatorSession::evaluateFormula(const QString& formula)
{
    Evaluated out;
    const CommentRemoval c = removeTokenComments(formula);
    if (c.missingEnd || c.missingStart)
        out.messages << TokenMessage{formulaErrorCaption(), calculatorCommentMessage(c)};
    // Errors name their places in the formula as typed, comments and all.
    const EvalResult r = m_evaluator.evaluate(c.text, c.origins);
    if (!r.ok()) {
        m_result = s("! ") + r.errorText;
    } else {
        const QString text = r.text.trimmed();
        // A result too long to show is said so, never cut without a word.
        m_result = text.size() <= kResultMax ? text
                                             : s("! The result has ") + QString::number(text.size())
                                                   + s(" characters; at most ") + QString::number(kResultMax)
                                                   + s(" can be shown");
    }
    return out;
}

QString CalculatorSession::sumWithResult(const QString& memory)
{
    const auto sum = CalcNumber::add(numberOf(m_result), numberOf(memory));
    if (!sum)
        return s("! Addition: the number is too large");
    const EvalResult r = m_evaluator.evaluate(sum->toString());
    return r.ok() ? r.text.trimmed() : s("! ") + r.errorText;
}

void CalculatorSession::addResultToMemory1() { setMemory1(sumWithResult(m_memory1)); }

// A number longer than Memory 2's 30 characters goes in rounded to the
// digits that fit (a third's 32 digits do not); other texts as they are.
QString CalculatorSession::fitMemory2(const QString& value)
{
    if (value.size() > kMemory2Max)
        if (const auto n = CalcNumber::parse(value))
            return n->toStringWithin(kMemory2Max).value_or(value);
    return value;
}

QString CalculatorSession::resultToMemory2()
{
    const QString value = fitMemory2(m_result);
    return setMemory2(value) ? QString() : memory2Message(value);
}

QString CalculatorSession::addResultToMemory2()
{
    const QString sum = fitMemory2(sumWithResult(m_memory2));
    return setMemory2(sum) ? QString() : memory2Message(sum);
}

void CalculatorSession::dateView()
{
    if (m_result.trimmed().isEmpty()) {
        m_result = s("No Date");
        return;
    }
    const auto day = numberOf(m_result).toInt64();
    const QString shown = day && *day > 0 && *day <= INT32_MAX ? dateText(*day) : QString();
    m_result = shown.isEmpty() ? s("No Date") : shown;
}

void CalculatorSession::moneyView()
{
    if (m_result.isEmpty()) {
        m_result = s("No value");
        return;
    }
    const auto q = CalcNumber::divide(numberOf(m_result), *CalcNumber::parse(u"0.01"));
    const auto cents = q ? CalcNumber::multiply(q->rounded(), *CalcNumber::parse(u"0.01")) : q;
    m_result = cents ? formatValue(cents->toString(), kMoneyPicture).trimmed() : s("No value");
}

} // namespace kn
