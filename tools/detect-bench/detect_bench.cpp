// Timings of the detection patterns on inputs built to make a backtracking
// engine work hard, and on ordinary text for comparison. Every case reports
// the matches found and how many searches stopped on the engine's limits.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "vq/detect/catalogue.h"
#include "vq/detect/fields.h"
#include "vq/detect/patterns.h"
#include "vq/detect/propagation.h"
#include "vq/text/regex.h"

namespace {

using vq::detect::DetectionRegexes;
using vq::text::Regex;

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

void run(benchmark::State& state, const Regex& re, const std::string& subject) {
  const std::uint64_t hits_before = vq::text::regex_limit_hits();
  std::size_t matches = 0;
  for (auto _ : state) {
    const auto found = re.find_all(subject);
    matches = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["bytes"] = static_cast<double>(subject.size());
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["limit_hits_per_run"] =
      static_cast<double>(vq::text::regex_limit_hits() - hits_before) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(subject.size()));
}

using Pick = const Regex& (*)(const DetectionRegexes&);

void bench_pattern(benchmark::State& state, Pick pick, std::string subject) {
  run(state, pick(vq::detect::DETECTION_REGEXES()), subject);
}

// A page of ordinary letter text with a few of everything.
std::string ordinary_text(std::size_t pages) {
  const std::string page =
      "Maître Claire DURAND, avocate au barreau de Lyon, 12 rue de la République, 69001 Lyon.\n"
      "Objet : dossier RG n° 21/01234, audience du 12 mars 2024 devant le tribunal judiciaire de Lyon.\n"
      "Madame Hélène MARTIN, née le 05/03/1985 à Saint-Étienne (42), demeurant 3 bis avenue Jean Jaurès,\n"
      "76600 Le Havre, tél. 06 12 34 56 78, courriel helene.martin@exemple.fr, IBAN FR76 3000 6000 0112 3456 7890 189.\n"
      "La société DUPONT BATIMENT SAS, RCS Lyon 123 456 789, représentée par son gérant, a versé la somme due.\n"
      "Nous vous prions d'agréer, Madame, Monsieur, l'expression de nos salutations distinguées.\n";
  return repeat(page, pages);
}

void BM_AllPatternsOrdinaryText(benchmark::State& state) {
  const DetectionRegexes& r = vq::detect::DETECTION_REGEXES();
  const std::string text = ordinary_text(static_cast<std::size_t>(state.range(0)));
  const Regex* all[] = {&r.email, &r.telephone, &r.iban, &r.social_security, &r.card_number, &r.siret,
                        &r.siren, &r.street_address, &r.postal_code_town, &r.numeric_date, &r.written_date,
                        &r.number_plate, &r.civility, &r.plural_civility, &r.initial_name, &r.first_name_name,
                        &r.birth_name, &r.law_firm, &r.birthplace, &r.identifier_label, &r.reference_code,
                        &r.legal_form, &r.societe, &r.nationality, &r.ipv4, &r.ipv6, &r.mac_address,
                        &r.next_line_town, &r.portalis, &r.name_function, &r.dotted_legal_form,
                        &vq::detect::COURT_TOWN_REGEX(), &vq::detect::LABELLED_NAME_REGEX()};
  const std::uint64_t hits_before = vq::text::regex_limit_hits();
  std::size_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    for (const Regex* re : all) matches += re->find_all(text).size();
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["limit_hits_per_run"] =
      static_cast<double>(vq::text::regex_limit_hits() - hits_before) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_AllPatternsOrdinaryText)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

#define CASE(name, member, subject)                                                                  \
  BENCHMARK_CAPTURE(bench_pattern, name, [](const DetectionRegexes& r) -> const Regex& { return r.member; }, \
                    subject)                                                                         \
      ->Unit(benchmark::kMillisecond)

// First names that never reach a word in capitals: every start re-reads the rest.
CASE(first_name_jean_4000_x, first_name_name, repeat("Jean ", 4000) + "x");
CASE(first_name_jean_hyphen_4000_x, first_name_name, repeat("Jean-Marie ", 4000) + "x");
CASE(first_name_jean_newlines_4000, first_name_name, repeat("Jean \n ", 4000) + "x");
// The limit stops one attempt, not the whole search: runs just short of it,
// over and over, are the costliest input that still runs to the end.
CASE(first_name_runs_under_limit_200k, first_name_name, repeat(repeat("Jean ", 120) + "x ", 330));
// The same pattern where it finds what it should.
CASE(first_name_ordinary_1000_pages, first_name_name, ordinary_text(1000));
// Civilities before long runs of name words without an end.
CASE(civility_4000, civility, repeat("M. Jean de ", 4000));
CASE(plural_civility_list_4000, plural_civility, "Messieurs " + repeat("DURAND, ", 4000) + "x");
// Towns made of many hyphenated capitals, followed by a word character that
// refuses the final boundary.
CASE(postal_town_hyphens_2000, postal_code_town, "75001 " + repeat("A-", 2000) + "A\xC3\xB1");
CASE(postal_town_words_4000, postal_code_town, "75001 " + repeat("Le ", 4000) + "\xC3\xB1");
CASE(birthplace_words_4000, birthplace, "née le 12 mars 1985 à " + repeat("Saint-Jean ", 4000) + "\xC3\xB1");
CASE(legal_form_caps_4000, legal_form, repeat("DUPONT ", 4000) + "x");
CASE(name_function_caps_4000, name_function, "Jean " + repeat("DURAND ", 4000) + "x");
CASE(law_firm_4000, law_firm, "SCP " + repeat("DURAND et ", 4000));
CASE(identifier_label_4000, identifier_label, repeat("numéro de dossier de la ", 4000));
CASE(street_address_4000, street_address, repeat("12 rue ", 4000));
CASE(next_line_town_4000, next_line_town, "75001\n" + repeat("A-", 4000) + "x");
CASE(telephone_digits_100k, telephone, repeat("0", 100000));
CASE(card_digits_100k, card_number, repeat("1234 ", 20000));

// One pattern over 1 MB of ordinary letter text: what one pass costs a long
// document.
CASE(postal_code_town_ordinary_1mb, postal_code_town, ordinary_text(1700));
CASE(next_line_town_ordinary_1mb, next_line_town, ordinary_text(1700));
CASE(civility_ordinary_1mb, civility, ordinary_text(1700));
CASE(legal_form_ordinary_1mb, legal_form, ordinary_text(1700));

void BM_LabelledNameOrdinaryText(benchmark::State& state) {
  run(state, vq::detect::LABELLED_NAME_REGEX(), ordinary_text(1700));
}
BENCHMARK(BM_LabelledNameOrdinaryText)->Unit(benchmark::kMillisecond);

// Labels whose name run never ends: each run stops after four words.
void BM_LabelledNameLongRuns(benchmark::State& state) {
  run(state, vq::detect::LABELLED_NAME_REGEX(), repeat("Nom : Jean de ", 4000) + "x");
}
BENCHMARK(BM_LabelledNameLongRuns)->Unit(benchmark::kMillisecond);

void BM_FieldExpressionLongLabels(benchmark::State& state) {
  const vq::detect::ProfileField minute{"MINUTE", "Numéro de minute", "minute", false};
  run(state, vq::detect::profile_field_regex(minute), repeat("numéro de la ", 4000) + "x");
}
BENCHMARK(BM_FieldExpressionLongLabels)->Unit(benchmark::kMillisecond);

// Spreading thousands of found values over a long text: one folded copy and
// one word index of the text serve every value.
void BM_PropagateManyValues(benchmark::State& state) {
  const std::size_t values = static_cast<std::size_t>(state.range(0));
  std::vector<vq::detect::Finding> known;
  std::string text;
  for (std::size_t i = 0; text.size() < 1'000'000; ++i) {
    const std::size_t n = i % values;
    text += "Le dossier AB-" + std::to_string(100000 + n) + " concerne Jean DURAND" + std::to_string(n % 26) +
            " et la société MARTIN INDUSTRIE" + std::to_string(n) + ", au 12 rue des Lilas.\n";
  }
  for (std::size_t n = 0; n < values; ++n) {
    const std::string id = "AB-" + std::to_string(100000 + n);
    known.push_back({id, "Format de code de référence", "NUMERO:" + id, 0, 0, true, vq::detect::Category::identifiant});
    const std::string company = "MARTIN INDUSTRIE" + std::to_string(n);
    known.push_back({company, "Nom", "SOCIETE:" + company, 0, 0, true, vq::detect::Category::societe});
  }
  std::size_t added = 0;
  for (auto _ : state) {
    std::vector<vq::detect::Finding> findings;
    vq::detect::propagate_findings(text, findings, known);
    added = findings.size();
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["known"] = static_cast<double>(known.size());
  state.counters["added"] = static_cast<double>(added);
}
BENCHMARK(BM_PropagateManyValues)->Arg(10)->Arg(2000)->Unit(benchmark::kMillisecond);

// One value, as the routine spreads a user's term: linear in the text.
void BM_PropagateNamesOneValue(benchmark::State& state) {
  const std::string text = ordinary_text(1700);
  std::size_t found = 0;
  for (auto _ : state) found = vq::detect::propagate_names(text, "Hélène MARTIN").size();
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_PropagateNamesOneValue)->Unit(benchmark::kMillisecond);

}  // namespace
