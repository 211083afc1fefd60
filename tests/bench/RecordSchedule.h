#pragma once
// The controller's record schedule as the database must hold it: for every position the
// first cycle of the run, every N-th cycle (--record-every) and the last, each once.

#include "db/FbMessage.h"
#include "store/StoreTestSupport.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace prx::test {

// The cycle numbers of an order's cycle records (event 4) for one position, ascending.
inline std::vector<int64_t> StoredCycles(store::test::DbProbe& db, int32_t key, int position) {
    std::vector<int64_t> cycles;
    for (const auto& row : db.Rows(QStringLiteral("SELECT ZYKLUSNR FROM MESSDATEN WHERE "
                                                  "AUFTRAGKEY = %1 AND BAUTEILNR = %2 AND "
                                                  "EREIGNIS = 4 ORDER BY ZYKLUSNR")
                                       .arg(key)
                                       .arg(position),
                                   {db::FbType::Int32}))
        cycles.push_back(row.at(0).toLongLong());
    return cycles;
}

// Cycle 1, every `every`-th cycle below `last`, and `last`.
inline std::vector<int64_t> ScheduledCycles(int every, int64_t last) {
    std::vector<int64_t> cycles{1};
    for (int64_t c = every; c < last; c += every)
        cycles.push_back(c);
    if (last != 1) cycles.push_back(last);
    return cycles;
}

} // namespace prx::test
