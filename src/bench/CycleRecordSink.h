#pragma once
// Where a cycle-record reply ("D" without error mark) goes: the processing that counts,
// stores and charts the record. The station clears the busy flag and asks for the status
// at once when it returns, however it ends.

#include <QString>

namespace prx::bench {

class CycleRecordSink {
public:
    virtual ~CycleRecordSink() = default;
    virtual void ProcessCycleReply(const QString& payload) = 0;
    // False while a record fetched before is not yet on disk (stored or spooled): the
    // controller hands every record out once, so the next one is fetched only when the
    // last one can no longer be lost.
    virtual bool ReadyForNext() const { return true; }
    // The payload is a record already taken, sent again (by the controller or the network):
    // it is no reply to the command on the wire and is never stored twice.
    virtual bool IsRepeat(const QString& payload) const {
        (void)payload;
        return false;
    }
};

} // namespace prx::bench
