// The CSV layer against the batch mode's budget: a file of 100,000 records of 20 short fields
// (a tag, numbers, a quoted note with a comma in every tenth record, a CP932 name), read from
// memory, written to a sink that only counts, and both. Rows per second are the items/s.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "batch/csv.hpp"

namespace {

constexpr int rows = 100000;
constexpr int columns = 20;

const std::string& file() {
    static const std::string f = [] {
        std::string s = "tag";
        for (int c = 1; c < columns; ++c) s += ",c" + std::to_string(c);
        s += "\r\n";
        for (int r = 0; r < rows; ++r) {
            s += "FT-" + std::to_string(10000 + r);
            s += r % 10 == 0 ? ",\"note, with comma\"" : ",plain note";
            s += ",\x97\xAC\x97\xCA";  // 流量
            for (int c = 3; c < columns; ++c)
                s += "," + std::to_string((r * 37 + c * 101) % 100000) + "." +
                     std::to_string(c % 10);
            s += "\r\n";
        }
        return s;
    }();
    return f;
}

batch::Source from(const std::string& s) {
    return [s = std::string_view(s)](char* buf, std::size_t n) mutable {
        const std::size_t k = std::min(n, s.size());
        s.copy(buf, k);
        s.remove_prefix(k);
        return k;
    };
}

batch::Sink counting(std::size_t& bytes) {
    return [&bytes](const char*, std::size_t n) {
        bytes += n;
        return 0;
    };
}

void Read(benchmark::State& state) {
    const std::string& f = file();
    for (auto _ : state) {
        batch::Reader reader(from(f));
        batch::Row row;
        std::size_t fields = 0;
        while (reader.next(row)) fields += row.size();
        benchmark::DoNotOptimize(fields);
    }
    state.SetItemsProcessed(state.iterations() * (rows + 1));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.size()));
}
BENCHMARK(Read)->Unit(benchmark::kMillisecond);

void Write(benchmark::State& state) {
    // The records as views, read once beforehand.
    std::vector<std::string> keep;
    {
        batch::Reader reader(from(file()));
        batch::Row row;
        while (reader.next(row))
            for (std::string_view v : row.fields()) keep.emplace_back(v);
    }
    std::vector<std::string_view> views(keep.begin(), keep.end());
    for (auto _ : state) {
        std::size_t bytes = 0;
        batch::Writer w(counting(bytes));
        for (std::size_t i = 0; i < views.size(); i += columns)
            w.record(std::span<const std::string_view>(views.data() + i, columns));
        w.flush();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * (rows + 1));
}
BENCHMARK(Write)->Unit(benchmark::kMillisecond);

void ReadAndWrite(benchmark::State& state) {
    const std::string& f = file();
    for (auto _ : state) {
        std::size_t bytes = 0;
        batch::Reader reader(from(f));
        batch::Writer w(counting(bytes));
        batch::Row row;
        while (reader.next(row)) w.record(row);
        w.flush();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * (rows + 1));
}
BENCHMARK(ReadAndWrite)->Unit(benchmark::kMillisecond);

}  // namespace
