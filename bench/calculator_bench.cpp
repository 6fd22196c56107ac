// Evaluations per second of typical token formulas through the calculator's
// evaluator, with its names bound as an open calculator binds them.
#include "calculator/calculator.h"
#include "platform/clock.h"

#include <benchmark/benchmark.h>

using namespace kn;

namespace {

void evaluate(benchmark::State& state, const char* formula)
{
    SystemClock clock;
    CalculatorSession calc(clock);
    calc.setResult(QStringLiteral("42"));
    calc.setMemory1(QStringLiteral("7"));
    const QString f = QString::fromUtf8(formula);
    for (auto _ : state) {
        const EvalResult r = calc.evaluator().evaluate(f);
        benchmark::DoNotOptimize(r.text);
    }
    state.SetItemsProcessed(state.iterations());
}

// The triangle token with its three sides filled in.
void BM_TriangleToken(benchmark::State& state)
{
    evaluate(state, "(.25*((3+4+5)*(-3+4+5)*(3-4+5)*(3+4-5))^.5)");
}
BENCHMARK(BM_TriangleToken);

void BM_RoundToken(benchmark::State& state) { evaluate(state, "ROUND(Result*1.0825,.01)"); }
BENCHMARK(BM_RoundToken);

void BM_TrigonometryToken(benchmark::State& state) { evaluate(state, "ASIN(SIN(30*Deg2Rad))*Rad2Deg"); }
BENCHMARK(BM_TrigonometryToken);

void BM_DateToken(benchmark::State& state)
{
    evaluate(state, "DAYNAME(DATE(MONTH(TODAY()),1,YEAR(TODAY()))) & ' ' & FORMAT(TODAY(),@D2)");
}
BENCHMARK(BM_DateToken);

} // namespace

BENCHMARK_MAIN();
