#include "app/LabViewWiring.h"

#include "bench/Station.h"
#include "veklib/Log.h"
#include "web/LabServer.h"

#include <cstdio>

namespace prx::app {

LabViewWiring::LabViewWiring(bench::Station& station, store::TDM412& dm,
                             const lifetime::ReferenceSettings& reference, QObject* parent)
    : QObject(parent), station_(station) {
    const web::LabSettings settings = web::ReadLabSettings();
    if (!settings.enabled) return;
    server_ = std::make_unique<web::LabServer>(settings, dm.MakeAttachmentFactory(), reference);
    QString error;
    if (!server_->Start(&error)) {
        // Another program on the port, or settings that expose the bench without a key:
        // the station runs on without its lab view and says why in its log.
        veklib::Log(QStringLiteral("Web"), error);
        std::fprintf(stderr, "%s\n", qPrintable(error));
        server_.reset();
        return;
    }
    const QString line = QStringLiteral("Laboransicht: ") + server_->Address();
    veklib::Log(QStringLiteral("Web"), line);
    // Where the bench page is, for whoever started the station from a shell.
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
    connect(&station_, &bench::Station::StatusDisplayChanged, this, &LabViewWiring::Publish);
    connect(&station_, &bench::Station::CycleReplyReceived, this, &LabViewWiring::Publish);
    Publish();
}

LabViewWiring::~LabViewWiring() {
    Shutdown();
}

void LabViewWiring::Shutdown() {
    disconnect(&station_, nullptr, this, nullptr);
    if (server_) server_->Stop();
    server_.reset();
}

void LabViewWiring::Publish() {
    if (server_) server_->Publish(web::TakeSnapshot(station_, ++sequence_));
}

} // namespace prx::app
