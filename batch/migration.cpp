// orifice --migration: (to come)
#include "batch/report_parts.hpp"

namespace batch {

int migration(const ReportOptions&, PageSink*) { return 2; }

}  // namespace batch
