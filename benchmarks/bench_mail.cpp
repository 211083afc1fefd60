// Mail: how long "Abbrechen" or closing the station takes to end a transfer that hangs on
// a server which accepted the connection and never answers (until the worker thread has
// ended), and what putting a full mail of 500 notification lines together costs.

#include "notify/MailMessage.h"
#include "notify/SmtpTransfer.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

void BM_AbortHangingTransfer(benchmark::State& state) {
    // Connections wait in the listen queue: accepted by the system, never answered.
    QTcpServer server;
    server.setMaxPendingConnections(1000);
    if (!server.listen(QHostAddress::LocalHost)) {
        state.SkipWithError("no loopback port");
        return;
    }
    prx::notify::SmtpJob job;
    job.host = QStringLiteral("127.0.0.1");
    job.port = server.serverPort();
    job.sender = QStringLiteral("pruefstand@werk.test");
    job.recipients = {QStringLiteral("a@x.test")};
    job.message = "Subject: x\r\n\r\nx\r\n";
    for (auto _ : state) {
        auto transfer = std::make_unique<prx::notify::SmtpTransfer>();
        transfer->Start(job);
        // Connected and waiting for the greeting.
        QThread::msleep(300);
        const auto start = std::chrono::steady_clock::now();
        transfer.reset(); // abort and wait for the worker
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_AbortHangingTransfer)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ComposeFullMail(benchmark::State& state) {
    prx::notify::MailText mail;
    mail.from = QStringLiteral("pruefstand@werk.test");
    mail.to = QStringLiteral("a@x.test; b@x.test");
    mail.subject = QStringLiteral("Anlagenstatus geändert");
    mail.date = QDateTime::currentDateTime();
    mail.message_id = QStringLiteral("1@werk.test");
    for (int i = 0; i < 500; ++i)
        mail.lines.append(QStringLiteral("Anlagenstatus: Störung %1").arg(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(prx::notify::ComposeMessage(mail));
}
BENCHMARK(BM_ComposeFullMail)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
