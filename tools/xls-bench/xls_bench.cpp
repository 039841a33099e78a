// The conversion of a 10,000-row .xls (tools/xls-bench/make_xls.py, by
// LibreOffice) to an Excel package, three ways: FreeXL read in this process
// straight into the package, as the conversion first did; the same through
// the reader's answer, in this process; and the reader run as a child
// process under its limits, as the application does.
//
//   xls_bench [FILE.xls] [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vq/office/spreadsheet_conversion.h"
#include "vq/pipeline/env.h"
#include "workbook/workbook_source.h"

namespace {

std::vector<std::byte> workbook;

void check(benchmark::State& state, const std::expected<std::vector<std::byte>, std::string>& package) {
  if (!package) state.SkipWithError(package.error().c_str());
}

void in_process_straight(benchmark::State& state) {
  for (auto _ : state) {
    auto source = vq::office::open_xls_source(workbook);
    if (!source) {
      state.SkipWithError(source.error().c_str());
      break;
    }
    check(state, vq::office::xlsx_from_source(**source));
  }
}

void in_process_answer(benchmark::State& state) {
  for (auto _ : state) check(state, vq::office::convert_to_xlsx(workbook));
}

void child_process(benchmark::State& state) {
  vq::pipeline::Env& env = vq::pipeline::default_env();
  for (auto _ : state) {
    check(state, vq::office::convert_to_xlsx(workbook, [&env](std::span<const std::byte> xls) {
      return env.read_xls_workbook(xls);
    }));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path path;
  if (argc > 1 && argv[1][0] != '-') {
    path = argv[1];
    --argc;
    ++argv;
  } else {
    path = std::filesystem::temp_directory_path() / "vq-xls-bench-10000.xls";
    if (!std::filesystem::exists(path)) {
      const std::string command = "python3 '" VQ_MAKE_XLS "' 10000 '" + path.string() + "'";
      if (std::system(command.c_str()) != 0) return 1;
    }
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  for (const char c : bytes) workbook.push_back(static_cast<std::byte>(c));
  benchmark::RegisterBenchmark("xls_10000_rows/in_process_straight", in_process_straight)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("xls_10000_rows/in_process_answer", in_process_answer)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("xls_10000_rows/child_process", child_process)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
