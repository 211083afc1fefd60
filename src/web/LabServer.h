#pragma once
// The lab view: a read-only HTTP server in the station, on a thread of its own, that
// serves the bench page, the lab page and the JSON API with live updates. The window's
// thread only hands it snapshots (Publish) and never waits for it; the database reads run
// on a third thread with their own attachment.

#include "db/FbConnection.h"
#include "lifetime/EndOfLife.h"
#include "web/BenchSnapshot.h"
#include "web/LabSettings.h"

#include <QString>
#include <memory>

class QThread;

namespace prx::web {

class DataReader;
class LabServerCore;

class LabServer {
public:
    // `attach` opens the reader's attachment (TDM412::MakeAttachmentFactory); without one
    // the trend and the lifetime answers stay empty.
    LabServer(LabSettings settings, db::AttachmentFactory attach,
              lifetime::ReferenceSettings reference = {});
    ~LabServer();
    LabServer(const LabServer&) = delete;
    LabServer& operator=(const LabServer&) = delete;

    // Starts the threads and listens. False with the reason in `error` when the settings
    // forbid it or the address cannot be taken; nothing runs then.
    bool Start(QString* error = nullptr);
    // Ends every connection and both threads.
    void Stop();
    bool IsRunning() const { return core_ != nullptr; }
    // The port listened on (the one chosen when the settings ask for any free port).
    quint16 Port() const { return port_; }
    QString Address() const { return BenchPageAddress(settings_, port_); }

    // Hands the station's state over to the server; returns at once.
    void Publish(BenchSnapshot snapshot);

private:
    LabSettings settings_;
    db::AttachmentFactory attach_;
    lifetime::ReferenceSettings reference_;
    std::unique_ptr<QThread> server_thread_;
    std::unique_ptr<QThread> reader_thread_;
    LabServerCore* core_ = nullptr; // lives on the server thread
    DataReader* reader_ = nullptr;  // lives on the reader thread
    quint16 port_ = 0;
};

} // namespace prx::web
