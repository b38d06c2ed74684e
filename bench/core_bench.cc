// SplitCommandLine on command lines of 1 to 32 KB of three shapes. Throughput
// that stays the same from 1 KB to 32 KB, and the fitted O(N), show that the
// cost is linear in the text's length; allocations per argument show one
// block per argument besides the array.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/counting_heap.h"
#include "bridge/command_line.h"

namespace {

// 32 KB holds exactly as many 32-byte arguments as an argument list can take,
// so the shortest arguments that fill it are 31 bytes long.
const size_t kShortUnit = 32;
const int kLongArguments = 4;

// The text of `bytes` bytes made of copies of unit.
std::string Repeated(const std::string &unit, size_t bytes) {
  std::string text;
  while (text.size() + unit.size() <= bytes) text += unit;
  return text;
}

// Many short arguments: 31 letters and a blank each.
std::string ManyShort(size_t bytes) {
  return Repeated(std::string(kShortUnit - 1, 'a') + " ", bytes);
}

// A few long arguments, of a quarter of the text each.
std::string FewLong(size_t bytes) {
  return Repeated(std::string(bytes / kLongArguments - 1, 'a') + " ", bytes);
}

// Quoted arguments holding blanks: "abc def ... xyz" and a blank, 32 bytes.
std::string Quoted(size_t bytes) { return Repeated("\"abcd efgh ijkl mnop qrst uvwx\" ", bytes); }

void Split(benchmark::State &state, std::string (*shape)(size_t)) {
  const std::string text = shape(static_cast<size_t>(state.range(0)));
  ArgList args = SplitCommandLine(text.c_str());
  int16_t arguments = args.count;
  bool complete = args.complete;
  FreeArgList(args.elements, args.count);
  if (!complete || arguments == 0) {
    state.SkipWithError("the text does not split into a complete argument list");
    return;
  }

  int64_t allocationsBefore = g_heapAllocations;
  for (auto _ : state) {
    args = SplitCommandLine(text.c_str());
    benchmark::DoNotOptimize(args.elements);
    FreeArgList(args.elements, args.count);
  }
  double allocations = static_cast<double>(g_heapAllocations - allocationsBefore);
  double iterations = static_cast<double>(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.SetComplexityN(static_cast<int64_t>(text.size()));
  state.counters["arguments"] = arguments;
  state.counters["allocs_per_arg"] = allocations / (iterations * arguments);
}

void Sizes(benchmark::internal::Benchmark *benchmark) {
  for (int64_t kilobytes : {1, 4, 16, 32}) benchmark->Arg(kilobytes << 10);
  benchmark->Complexity(benchmark::oN);
}

BENCHMARK_CAPTURE(Split, many_short, ManyShort)->Apply(Sizes);
BENCHMARK_CAPTURE(Split, few_long, FewLong)->Apply(Sizes);
BENCHMARK_CAPTURE(Split, quoted, Quoted)->Apply(Sizes);

}  // namespace
