#pragma once
// Reads the trend chart data of one order: every cycle data and limit-error row in time
// order, laid out into the value lists of the charts. A long test has millions of rows:
// the calling thread only fetches them, while a short-lived second thread appends each row
// to its lists as it comes. The lists grow in pages of their own that the system enlarges
// in place, so no value is copied or staged on the way and the load is over when the
// fetch is.

#include "model/TChartDaten.h"

#include <QtGlobal>
#include <cstdint>
#include <functional>

namespace prx::db {
class FbConnection;
class FbTransaction;
} // namespace prx::db

namespace prx::store {

// Told the number of rows read so far, now and then; false stops the read.
using ChartReadProgress = std::function<bool(qint64 rows)>;

enum class ChartReadResult {
    NoRows,  // the order has no row at all; the lists are empty
    Rows,    // the order has rows (maybe only events, then the lists are empty)
    Stopped, // the progress callback stopped the read; the lists are empty
};

// Replaces `data` by the chart data of order `key`, read in `transaction`. Throws FbError;
// the lists are then empty.
ChartReadResult ReadChartData(db::FbConnection& connection, db::FbTransaction& transaction,
                              int32_t key, model::TChartDaten& data,
                              const ChartReadProgress& progress = {});

} // namespace prx::store
