#pragma once
// The lab view wired to the station: it starts with the data module (its reads need an
// attachment) and hands the server a snapshot whenever the status display was refreshed
// or a record arrived. It ends before the database closes.

#include "lifetime/EndOfLife.h"
#include "store/TDM412.h"

#include <QObject>
#include <cstdint>
#include <memory>

namespace prx::bench {
class Station;
}
namespace prx::web {
class LabServer;
}

namespace prx::app {

class LabViewWiring : public QObject {
    Q_OBJECT
public:
    LabViewWiring(bench::Station& station, store::TDM412& dm,
                  const lifetime::ReferenceSettings& reference, QObject* parent = nullptr);
    ~LabViewWiring() override;

    // Ends the server and its threads; nothing is published afterwards.
    void Shutdown();

private:
    void Publish();

    bench::Station& station_;
    std::unique_ptr<web::LabServer> server_;
    uint64_t sequence_ = 0;
};

} // namespace prx::app
