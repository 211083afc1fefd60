// The poll asks for the status five times a second and reads all 54 fields of every
// reply; this measures cutting one reply out of the receive buffer and reading its fields.

#include "link/Framing.h"
#include "veklib/TextToolkit.h"

#include <benchmark/benchmark.h>

namespace {

// A status reply as a busy bench sends it: the controller clock, states, order key, error
// numbers, then live values as scaled integers of several magnitudes and signs.
QByteArray StatusFrame() {
    QByteArray frame = "Z20231204153012,1,3,20231204001,0,0,255,12";
    for (int field = 9; field <= 54; ++field) {
        const int value = (field % 4 == 0 ? -1 : 1) * (field * 7919 % 2500000);
        frame += ',' + QByteArray::number(value);
    }
    frame += '#';
    return frame;
}

void BM_ExtractStatusReplyAndReadAllFields(benchmark::State& state) {
    const QByteArray frame = StatusFrame();
    prx::link::LinkState link;
    for (auto _ : state) {
        prx::link::NoteCommandSent(link, u"Z;");
        prx::link::AppendReceived(link, frame);
        const std::optional<prx::link::Reply> reply = prx::link::ExtractReply(link);
        int64_t sum = 0;
        for (int n = 1; n <= 54; ++n)
            sum += prx::veklib::CommaFieldInt(reply->payload, n);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExtractStatusReplyAndReadAllFields);

void BM_ExtractStatusReplyOnly(benchmark::State& state) {
    const QByteArray frame = StatusFrame();
    prx::link::LinkState link;
    for (auto _ : state) {
        prx::link::NoteCommandSent(link, u"Z;");
        prx::link::AppendReceived(link, frame);
        benchmark::DoNotOptimize(prx::link::ExtractReply(link));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExtractStatusReplyOnly);

void BM_ReadAllFieldsOfStatusPayload(benchmark::State& state) {
    const QString payload = QString::fromLatin1(StatusFrame().sliced(1).chopped(1));
    for (auto _ : state) {
        int64_t sum = 0;
        for (int n = 1; n <= 54; ++n)
            sum += prx::veklib::CommaFieldInt(payload, n);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadAllFieldsOfStatusPayload);

} // namespace

BENCHMARK_MAIN();
