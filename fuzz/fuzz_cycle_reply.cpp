// The cycle-record reply's payload: what goes into the database must be numbers.

#include "FuzzCheck.h"
#include "bench/CycleRecordProcessor.h"

using namespace prx;

// Fuzz entry point: the input bytes are turned into reply text one character per byte, as the link
// does, and decoded into a cycle record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    model::TMessdatensatz r;
    bench::DecodeCycleReply(fuzz::WireText(data, size), r);
    // Every listed double field must be finite after decoding, because these values go into the
    // database; a NaN or infinity aborts the run with the input that produced it.
    for (const double v : {r.temp_max_a,
                           r.temp_max_b,
                           r.temp_maxkk,
                           r.temp_min_a,
                           r.temp_min_b,
                           r.temp_minkk,
                           r.vf_anfang,
                           r.vf_ende,
                           r.vm_anfang,
                           r.vm_ende,
                           r.tvm_anfang,
                           r.tvm_ende,
                           r.delta_tvm,
                           r.ig,
                           r.vg,
                           r.summenstrom,
                           r.spannung,
                           r.rth_a,
                           r.rth_b,
                           r.durchfluss_bauteil,
                           r.durchfluss_strang,
                           r.vorlauftemperatur,
                           r.ruecklauftemperatur,
                           r.wassertemperatur})
        fuzz::CheckFinite(v, "record value");
    // Returning zero keeps the run going; a failure is reported only by the abort inside the
    // checks.
    return 0;
}
