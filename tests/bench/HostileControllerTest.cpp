// The station against a controller that misbehaves on purpose: a small peer in the test
// answers the station's commands with overlong fields, a megabyte without "#", binary
// bytes, numbers far out of range, "nan"/"inf" texts and replies cut into many pieces.
// The station must keep polling, keep its receive buffer bounded, and neither show nor
// store anything that is not a number or does not fit its column. Records go through the
// real record processing into an embedded database.

#include "DatabaseRecording.h"
#include "StationRecorders.h"
#include "bench/Station.h"
#include "common/TestSupport.h"
#include "link/Framing.h"
#include "store/StoreTestSupport.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>

namespace prx::bench {
namespace {

using std::chrono::seconds;
using store::test::DbProbe;
using store::test::TempStore;

constexpr int kOrderNumberOfRecords = 1000000; // what the controller claims to hold

// The peer: answers each command from its queue of scripted replies for that letter, or
// with a well-formed reply when the queue is empty. Every reply goes out as the pieces it
// is given, one piece per pass of the event loop, so they reach the station as separate
// reads. A new connection replaces the old one (the station may reconnect after a reply
// that never ends).
class HostilePeer : public QObject {
public:
    HostilePeer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* next = server_.nextPendingConnection()) {
                socket_.reset(next);
                pending_.clear();
                received_.clear();
                ++connections_;
                QObject::connect(next, &QTcpSocket::readyRead, this, [this] { Read(); });
            }
        });
        QObject::connect(&sender_, &QTimer::timeout, this, [this] { SendPiece(); });
        sender_.start(0);
    }

    quint16 Port() const { return server_.serverPort(); }

    std::deque<QList<QByteArray>> status_replies; // hostile "Z" replies, in pieces
    std::deque<QList<QByteArray>> record_replies; // hostile "D" replies, in pieces
    int32_t order_key = 0;
    int status_polls = 0;
    int record_requests = 0;
    int good_records = 0; // well-formed "D" replies sent
    int connections_ = 0;
    int cycle_marker = 0; // field 13 of the well-formed status reply

    QByteArray GoodStatus() const {
        QList<QByteArray> f(54, "0");
        f[0] = "20240310081522";
        f[1] = "1";                                        // in operation
        f[2] = "3";                                        // recording
        f[4] = QByteArray::number(order_key);              // order key
        f[12] = QByteArray::number(cycle_marker);          // cycle count
        f[13] = QByteArray::number(kOrderNumberOfRecords); // records held
        f[14] = "7";                                       // device position
        f[15] = "1234";                                    // temperature × 10
        return "Z" + f.join(',') + "#";
    }

    QByteArray GoodRecord() {
        ++good_records;
        QList<QByteArray> f = {QByteArray::number(order_key),
                               "20240310081522",
                               QByteArray::number(1000 + good_records),
                               QByteArray::number(10 * good_records),
                               "4",
                               "7",
                               "1"};
        for (int n = 8; n <= 34; ++n)
            f << QByteArray::number(n * 10);
        return "D" + f.join(',') + "#";
    }

private:
    void Read() {
        received_ += socket_->readAll();
        for (qsizetype end = received_.indexOf(';'); end >= 0; end = received_.indexOf(';')) {
            const QByteArray command = received_.left(end);
            received_.remove(0, end + 1);
            if (command.startsWith('Z')) {
                ++status_polls;
                Queue(status_replies, GoodStatus());
            } else if (command.startsWith('D')) {
                ++record_requests;
                if (record_replies.empty())
                    pending_.push_back(GoodRecord());
                else
                    Queue(record_replies, {});
            } else if (!command.isEmpty()) {
                pending_.push_back(command.left(1) + "#");
            }
        }
    }

    void Queue(std::deque<QList<QByteArray>>& scripted, const QByteArray& good) {
        if (scripted.empty()) {
            pending_.push_back(good);
            return;
        }
        for (const QByteArray& piece : scripted.front())
            pending_.push_back(piece);
        scripted.pop_front();
    }

    void SendPiece() {
        if (!socket_ || pending_.empty()) return;
        socket_->write(pending_.front());
        socket_->flush();
        pending_.pop_front();
    }

    QTcpServer server_;
    std::unique_ptr<QTcpSocket> socket_;
    QByteArray received_;
    std::deque<QByteArray> pending_;
    QTimer sender_;
};

// A payload of `count` fields, every one `field`.
QByteArray Fields(int count, const QByteArray& field) {
    return QList<QByteArray>(count, field).join(',');
}

// Cuts `bytes` into pieces of `size` bytes.
QList<QByteArray> Pieces(const QByteArray& bytes, qsizetype size) {
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        pieces << bytes.mid(at, size);
    return pieces;
}

QByteArray BinaryBytes() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        if (i != '#') bytes += static_cast<char>(i);
    return bytes;
}

struct HostileCase {
    const char* name;
    QList<QByteArray> pieces;
};

// Status replies that are wrong in every way a broken or foreign controller could be.
std::vector<HostileCase> HostileStatusReplies() {
    const QByteArray huge = "99999999999999999999999999";
    return {
        {"overlong fields", {"Z" + Fields(54, QByteArray(1000, '7')) + "#"}},
        {"a megabyte without #", Pieces(QByteArray(1 << 20, '5'), 16 * 1024)},
        {"binary bytes", {"Z" + BinaryBytes() + "," + BinaryBytes() + "#"}},
        {"numbers far out of range",
         {"Z20240310081522," + Fields(10, huge) + ",CAN," + Fields(42, "-2147483649") + "#"}},
        {"nan and inf texts",
         {"Z20240310081522,1,3,0,1,0,0,0,0,0,,00,nan,inf,7," + Fields(19, "nan") + "," +
          Fields(20, "-inf") + "#"}},
        {"1e308", {"Z1e308," + Fields(53, "1e308") + "#"}},
        {"a reply in single bytes",
         Pieces("Z20240310081522,1,3,0,1,0,0,0,0,0,CAN,00,5,0,7," + Fields(39, "-1") + "#", 1)},
    };
}

// Cycle-record replies a broken controller could send: fields out of every column's
// range, texts where numbers belong, and a record cut into single bytes.
std::vector<HostileCase> HostileRecordReplies(int32_t key) {
    const QByteArray k = QByteArray::number(key);
    return {
        {"position, string and event beyond their columns",
         {"D" + k + ",20240310081522,2001,5,70000,40000,99999," + Fields(27, "2147483647") + "#"}},
        {"negative extremes",
         {"D" + k + ",20240310081522,2002,6,-70000,-40000,-99999," + Fields(27, "-2147483648") +
          "#"}},
        {"nan and inf texts", {"D" + k + ",nan,2003,inf,4,7,1," + Fields(27, "nan") + "#"}},
        {"binary bytes", {"D" + k + "," + BinaryBytes() + "#"}},
        {"a record in single bytes",
         Pieces("D" + k + ",20240310081522,2004,7,4,7,1," + Fields(27, "15") + "#", 1)},
    };
}

class HostileControllerTest : public testing::Test {
protected:
    void SetUp() override {
        store::DatabaseConfig config = store_.Config();
        config.forced_writes = false;
        dm_ = store_.MakeModule(config);
        ASSERT_TRUE(dm_->Open());
        model::TVersuchskopfDaten order;
        order.versuchsnr = QStringLiteral("HOSTILE-1");
        ASSERT_TRUE(dm_->SaveOrderHeader(order, true));
        key_ = order.auftragkey;
        peer_.order_key = key_;

        const StationSettings settings = test::QuickPollSettings(peer_.Port());
        station_ = std::make_unique<Station>(settings, [](const QString&, const QString&) {});
        station_->SetCurrentOrder(order);
        station_->SetOperatorMessages(&messages_);

        recording_ = std::make_unique<test::DatabaseRecording>(
            *station_, *dm_, [this](const QString& line) { storage_log_ << line; });
        station_->SetCycleRecordSink(&recording_->Processor());

        QObject::connect(&station_->Link(), &link::ControllerLink::BlockReceived, [this] {
            largest_buffer_ =
                std::max(largest_buffer_, station_->Link().State().receive_buffer.size());
        });
    }

    // The peer's well-formed status reply with a new marker has been taken over: the
    // station went through every scripted reply before it and is still polling.
    bool WaitForMarker(int marker) {
        peer_.cycle_marker = marker;
        return test::WaitFor([&] { return station_->Live().controller_cycle_count == marker; },
                             seconds(60));
    }

    void ExpectLiveStateIsNumbers() const {
        const LiveBenchState& live = station_->Live();
        for (const double v : {live.total_current, live.bench_voltage, live.water_temperature})
            EXPECT_TRUE(std::isfinite(v));
        for (const link::DeviceLiveValues& device : live.devices)
            for (const double v : device.values)
                EXPECT_TRUE(std::isfinite(v));
        for (const link::StringLiveValues& s : live.strings)
            for (const double v : {s.flow_temperature, s.return_temperature, s.coolant_flow})
                EXPECT_TRUE(std::isfinite(v));
        EXPECT_TRUE(IsValidCode(live.plant_status)) << live.plant_status;
        EXPECT_TRUE(IsValidCode(live.operating_mode)) << live.operating_mode;
    }

    int64_t DbInt(const QString& sql) const { return DbProbe(store_.DatabasePath()).Int(sql); }

    TempStore store_;
    std::unique_ptr<store::TDM412> dm_;
    int32_t key_ = 0;
    HostilePeer peer_;
    test::RecordingMessages messages_;
    std::unique_ptr<Station> station_;
    std::unique_ptr<test::DatabaseRecording> recording_;
    qsizetype largest_buffer_ = 0;
    QStringList storage_log_;
};

TEST_F(HostileControllerTest, StatusGarbageNeverStopsThePollingNorShowsWhatIsNoNumber) {
    station_->Start();
    ASSERT_TRUE(WaitForMarker(1)) << "no well-formed status reply taken";
    int marker = 1;
    for (HostileCase& c : HostileStatusReplies()) {
        SCOPED_TRACE(c.name);
        peer_.status_replies.push_back(c.pieces);
        const int polls_before = peer_.status_polls;
        ASSERT_TRUE(WaitForMarker(++marker)) << "the station stopped taking status replies";
        EXPECT_GT(peer_.status_polls, polls_before + 1);
        ExpectLiveStateIsNumbers();
        EXPECT_LE(largest_buffer_, link::kMaxReceiveBuffer);
    }
}

TEST_F(HostileControllerTest, RecordGarbageIsStoredInRangeAndNeverBlocksTheRecordsAfterIt) {
    const std::vector<HostileCase> cases = HostileRecordReplies(key_);
    for (const HostileCase& c : cases)
        peer_.record_replies.push_back(c.pieces);
    station_->Start();

    // Every scripted record has been answered and good records follow them: each good
    // record must reach the database, none may wait behind a record the database refuses.
    ASSERT_TRUE(test::WaitFor([&] { return peer_.good_records >= 5; }, seconds(60)))
        << "records requested: " << peer_.record_requests;
    ASSERT_TRUE(WaitForMarker(2));
    const int good = peer_.good_records;
    const QString order = QStringLiteral(" FROM MESSDATEN WHERE AUFTRAGKEY = %1").arg(key_);
    EXPECT_TRUE(test::WaitFor(
        [&] { return DbInt("SELECT COUNT(*)" + order + " AND ZYKLUSNR >= 10") >= good - 1; },
        seconds(30)))
        << storage_log_.join(u'\n').toStdString();
    EXPECT_EQ(DbInt("SELECT COUNT(*)" + order + " AND (BAUTEILNR < 0 OR BAUTEILNR > 36)"), 0);
    EXPECT_EQ(DbInt("SELECT COUNT(*)" + order + " AND (STRANG < 0 OR STRANG > 3)"), 0);
    ExpectLiveStateIsNumbers();
    EXPECT_LE(largest_buffer_, link::kMaxReceiveBuffer);
}

} // namespace
} // namespace prx::bench
