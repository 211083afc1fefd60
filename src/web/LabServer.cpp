#include "web/LabServer.h"

#include "web/DataReader.h"
#include "web/LabServerCore.h"

#include <QThread>

// The pages live in a static library: their resources are registered by name.
static void InitLabResources() {
    Q_INIT_RESOURCE(web);
}

namespace prx::web {

namespace {

// The reader may be in the middle of a read when the station closes; a stopped read ends
// at its next block of rows, well within this.
constexpr unsigned long kThreadEndMs = 10000;

} // namespace

LabServer::LabServer(LabSettings settings, db::AttachmentFactory attach,
                     lifetime::ReferenceSettings reference)
    : settings_(std::move(settings)), attach_(std::move(attach)), reference_(reference) {
    InitLabResources();
}

LabServer::~LabServer() {
    Stop();
}

bool LabServer::Start(QString* error) {
    if (core_ != nullptr) return true;
    if (const QString problem = LabSettingsProblem(settings_); !problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    reader_thread_ = std::make_unique<QThread>();
    reader_thread_->setObjectName(QStringLiteral("LabReader"));
    server_thread_ = std::make_unique<QThread>();
    server_thread_->setObjectName(QStringLiteral("LabServer"));
    reader_ = new DataReader(attach_, reference_);
    reader_->moveToThread(reader_thread_.get());
    core_ = new LabServerCore(settings_, ConnectionLimits{}, reader_);
    core_->moveToThread(server_thread_.get());
    reader_thread_->start();
    server_thread_->start();

    // Taking the address is quick and happens once, at start-up: the window waits for it
    // so that it can say whether the view runs.
    QString reason;
    quint16 port = 0;
    LabServerCore* core = core_;
    QMetaObject::invokeMethod(
        core_, [core, &reason, &port] { port = core->Listen(&reason); },
        Qt::BlockingQueuedConnection);
    if (port == 0) {
        Stop();
        if (error) *error = reason;
        return false;
    }
    port_ = port;
    return true;
}

void LabServer::Stop() {
    if (core_ == nullptr) return;
    LabServerCore* core = core_;
    // No new connection and no new read; then the reader ends its read and its thread,
    // and only then the server goes, so no read result is handed to a server that is gone.
    QMetaObject::invokeMethod(
        core, [core] { core->Shutdown(); }, Qt::BlockingQueuedConnection);
    reader_->Stop();
    reader_thread_->quit();
    reader_thread_->wait(kThreadEndMs);
    delete reader_;
    reader_ = nullptr;
    QMetaObject::invokeMethod(
        core, [core] { delete core; }, Qt::BlockingQueuedConnection);
    core_ = nullptr;
    server_thread_->quit();
    server_thread_->wait(kThreadEndMs);
    server_thread_.reset();
    reader_thread_.reset();
}

void LabServer::Publish(BenchSnapshot snapshot) {
    if (core_ == nullptr) return;
    LabServerCore* core = core_;
    QMetaObject::invokeMethod(core, [core, s = std::move(snapshot)] { core->TakeSnapshot(s); });
}

} // namespace prx::web
