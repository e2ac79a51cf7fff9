// One access check hashes the entry once per service code; this is what a click on "确定" costs.
#include <benchmark/benchmark.h>

#include "management/access_check.h"
#include "management/service_codes.h"

namespace {

using management::AccessOutcome;
using management::ServiceCodeHashes;

// Built on the first call and shared by later ones. Callers pass it as an argument, so both hashes
// are made before the timed loop starts.
const ServiceCodeHashes& configuredCodes() {
    static const ServiceCodeHashes codes{
        management::hashServiceCode(QStringLiteral("12345678901")),
        management::hashServiceCode(QStringLiteral("98765432109"))};
    return codes;
}

void checkEntry(benchmark::State& state, const QString& entry, const ServiceCodeHashes& codes) {
    for (auto _ : state) {
        // The password bytes 1, 2, 3 are fixed here; BM_CheckSwitchPassword's entry writes them
        // with two digits each, 01 02 03.
        const AccessOutcome outcome = management::checkAccess(entry, {1, 2, 3}, codes);
        benchmark::DoNotOptimize(outcome);
    }
}

void BM_CheckWrongEntry(benchmark::State& state) {
    checkEntry(state, QStringLiteral("55555555555"), configuredCodes());
}
void BM_CheckSwitchPassword(benchmark::State& state) {
    checkEntry(state, QStringLiteral("010203"), configuredCodes());
}
void BM_CheckWithoutConfiguredCodes(benchmark::State& state) {
    // The empty braces make a temporary ServiceCodeHashes that lives until checkEntry returns, so
    // the reference stays valid through the loop.
    checkEntry(state, QStringLiteral("55555555555"), {});
}
// Times one hash alone, a unit to compare the whole checks with.
void BM_HashOneCode(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(management::hashServiceCode(QStringLiteral("12345678901")));
}

// UseRealTime makes wall-clock time, not CPU time, decide the iteration count.
BENCHMARK(BM_CheckWrongEntry)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckSwitchPassword)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckWithoutConfiguredCodes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HashOneCode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
