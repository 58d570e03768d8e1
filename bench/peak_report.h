// A step run in a child process of its own for its peak memory: the child writes
// "<working set before> <peak working set>" into a report file, the parent reads it.
#pragma once

#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include "bench_support.h"

namespace bench {

struct PeakReport {
    std::size_t before = 0;  // bytes of working set before the step
    std::size_t peak = 0;    // the process's peak working set after it
};

// In the child: runs the step and writes the report. Returns the child's exit code:
// 1 when the step threw (its message on stderr) or the report cannot be written.
inline int RunAndReportPeak(const char* program, const std::string& report, const std::function<void()>& step) {
    const WorkingSet before = ProcessWorkingSet();
    try {
        step();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
    const WorkingSet after = ProcessWorkingSet();
    FILE* out = std::fopen(report.c_str(), "w");
    if (!out) return 1;
    std::fprintf(out, "%zu %zu\n", before.now, after.peak);
    std::fclose(out);
    return 0;
}

// In the parent: what the child reported; zeros when it reported nothing.
inline PeakReport ReadPeakReport(const std::string& report) {
    PeakReport read;
    if (FILE* in = std::fopen(report.c_str(), "r")) {
        if (std::fscanf(in, "%zu %zu", &read.before, &read.peak) != 2) read = {};
        std::fclose(in);
    }
    return read;
}

}  // namespace bench
