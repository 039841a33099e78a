// detect_block over generated legal text of 100 KB, 1 MB and 10 MB (the
// throughput must stay nearly linear), detect_document over a hundred pages
// of it, and detect_block over the inputs that make single patterns work
// hardest, run here through the whole engine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "legal_text.h"
#include "vq/detect/classification.h"
#include "vq/detect/detect.h"
#include "vq/detect/document_detection.h"
#include "vq/text/regex.h"

namespace {

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A user term only: every built-in rule runs, no profession field.
const vq::detect::TermList& plain_terms() {
  static const vq::detect::TermList terms = {"personne\x1f" "Dupuis"};
  return terms;
}

// As a judgment reads once classified: its type and the lawyer's profile,
// whose twelve field expressions then run over the whole text too.
const vq::detect::TermList& avocat_terms() {
  static const vq::detect::TermList terms = {"personne\x1f" "Dupuis", "doctype\x1f" "decision",
                                             "profil\x1f" "avocat"};
  return terms;
}

void run(benchmark::State& state, const std::string& text, const vq::detect::TermList& terms) {
  const std::uint64_t hits_before = vq::text::regex_limit_hits();
  std::size_t findings = 0;
  for (auto _ : state) {
    const auto found = vq::detect::detect_block(text, terms);
    findings = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["bytes_per_finding"] =
      findings == 0 ? 0.0 : static_cast<double>(text.size()) / static_cast<double>(findings);
  state.counters["limit_hits_per_run"] =
      static_cast<double>(vq::text::regex_limit_hits() - hits_before) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_DetectBlockLegalText(benchmark::State& state) {
  const std::string text = bench::legal_text(static_cast<std::size_t>(state.range(0)));
  run(state, text, plain_terms());
}
BENCHMARK(BM_DetectBlockLegalText)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void BM_DetectBlockLegalTextAvocatProfile(benchmark::State& state) {
  const std::string text = bench::legal_text(static_cast<std::size_t>(state.range(0)));
  run(state, text, avocat_terms());
}
BENCHMARK(BM_DetectBlockLegalTextAvocatProfile)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The choice of type and profile, once per document before detection: the
// profile score runs every field expression of every profile over the text.
void BM_ResolveDoctypeAndProfile(benchmark::State& state) {
  const std::string text = bench::legal_text(static_cast<std::size_t>(state.range(0)));
  const vq::detect::TermList terms = {"doctype\x1f" "auto", "profil\x1f" "auto"};
  for (auto _ : state) {
    const auto resolved = vq::detect::resolve_doctype_and_profile(text, terms);
    benchmark::DoNotOptimize(resolved.classification);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ResolveDoctypeAndProfile)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// `count` pages of about 3 KB of legal text, cut at paragraph ends.
std::vector<std::string> legal_pages(std::size_t count) {
  const std::string text = bench::legal_text(count * 3000);
  std::vector<std::string> pages;
  std::size_t at = 0;
  while (at < text.size() && pages.size() < count) {
    std::size_t end = text.find('\n', std::min(text.size(), at + 3000));
    if (end == std::string::npos) end = text.size();
    pages.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return pages;
}

// A document as an analysis detects it: type and profile chosen over the
// whole text, the known values of every page spread to every other, the
// person keys unified.
void BM_DetectDocumentPages(benchmark::State& state) {
  const std::vector<std::string> pages = legal_pages(static_cast<std::size_t>(state.range(0)));
  const std::vector<std::string_view> blocks(pages.begin(), pages.end());
  const vq::detect::TermList terms = {"personne\x1f" "Dupuis", "doctype\x1f" "auto", "profil\x1f" "auto"};
  std::size_t bytes = 0;
  for (const std::string& page : pages) bytes += page.size();
  std::size_t findings = 0;
  for (auto _ : state) {
    const vq::detect::DocumentFindings found = vq::detect::detect_document(blocks, terms);
    findings = 0;
    for (const auto& block : found.blocks) findings += block.size();
    benchmark::DoNotOptimize(found.blocks.data());
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_DetectDocumentPages)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Fifty terms added by hand: they share one index of the text's words.
void BM_DetectBlockFiftyUserTerms(benchmark::State& state) {
  const std::string text = bench::legal_text(static_cast<std::size_t>(state.range(0)));
  vq::detect::TermList terms;
  for (int i = 0; i < 50; ++i) terms.push_back("personne\x1f" "Nom" + std::to_string(i));
  terms.push_back("personne\x1f" "Dupuis");
  run(state, text, terms);
}
BENCHMARK(BM_DetectBlockFiftyUserTerms)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void bench_pathological(benchmark::State& state, std::string text) { run(state, text, avocat_terms()); }

#define CASE(name, subject) \
  BENCHMARK_CAPTURE(bench_pathological, name, subject)->Unit(benchmark::kMillisecond)

CASE(first_name_jean_4000_x, repeat("Jean ", 4000) + "x");
CASE(first_name_jean_hyphen_4000_x, repeat("Jean-Marie ", 4000) + "x");
CASE(first_name_jean_newlines_4000, repeat("Jean \n ", 4000) + "x");
CASE(civility_4000, repeat("M. Jean de ", 4000));
CASE(plural_civility_list_4000, "Messieurs " + repeat("DURAND, ", 4000) + "x");
CASE(postal_town_hyphens_2000, "75001 " + repeat("A-", 2000) + "A\xC3\xB1");
CASE(postal_town_words_4000, "75001 " + repeat("Le ", 4000) + "\xC3\xB1");
CASE(birthplace_words_4000, "née le 12 mars 1985 à " + repeat("Saint-Jean ", 4000) + "\xC3\xB1");
CASE(legal_form_caps_4000, repeat("DUPONT ", 4000) + "x");
CASE(name_function_caps_4000, "Jean " + repeat("DURAND ", 4000) + "x");
CASE(law_firm_4000, "SCP " + repeat("DURAND et ", 4000));
CASE(identifier_label_4000, repeat("numéro de dossier de la ", 4000));
CASE(street_address_4000, repeat("12 rue ", 4000));
CASE(next_line_town_4000, "75001\n" + repeat("A-", 4000) + "x");
CASE(telephone_digits_100k, repeat("0", 100000));
CASE(card_digits_100k, repeat("1234 ", 20000));
CASE(address_lines_without_comma_20000, repeat("12 rue des Lilas\nBâtiment B ", 20000));
CASE(same_surname_20000, repeat("Monsieur Jean DURAND et DURAND. ", 20000));
// Two MB of addresses, on one line and on lines of their own.
CASE(street_addresses_one_line_2mb, repeat("12 rue des Lilas, PARIS; 3 avenue Foch, Lyon; ", 45000));
CASE(street_addresses_lines_2mb, repeat("12 rue des Lilas, PARIS; 3 avenue Foch, Lyon;\n", 45000));

}  // namespace
