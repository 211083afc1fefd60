#pragma once
// Reads the trend chart data of one order: every cycle data and limit-error row in time
// order, laid out into the value lists of the charts. A long test has millions of rows, so
// the rows are first staged in large blocks and counted; every list then gets exactly the
// room it needs and is filled once — no list grows step by step, and none is copied to
// give back spare room at the end. The calling thread only fetches; a short-lived second
// thread stages the rows meanwhile, and both fill the lists at the end.

#include "model/TChartDaten.h"

#include <QtGlobal>
#include <cstdint>
#include <functional>

namespace prx::store {

class FbConnection;
class FbTransaction;

// Told the number of rows read so far, now and then; false stops the read.
using ChartReadProgress = std::function<bool(qint64 rows)>;

enum class ChartReadResult {
    NoRows,  // the order has no row at all; the lists are empty
    Rows,    // the order has rows (maybe only events, then the lists are empty)
    Stopped, // the progress callback stopped the read; the lists are empty
};

// Replaces `data` by the chart data of order `key`, read in `transaction`. Throws FbError;
// the lists are then empty.
ChartReadResult ReadChartData(FbConnection& connection, FbTransaction& transaction, int32_t key,
                              model::TChartDaten& data, const ChartReadProgress& progress = {});

} // namespace prx::store
