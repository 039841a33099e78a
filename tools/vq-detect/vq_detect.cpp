// vq-detect FILE [TERMS_FILE]: the findings of a UTF-8 text as the engine
// gives them for one block, one JSON object a line, then the resolved
// document type and profile. TERMS_FILE holds one option-list entry a line
// (key, U+001F, value; a line without U+001F is a plain term). The format of
// the output is kept stable for tests and benchmarks: see output_format.md.
#include <cstdio>
#include <expected>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include <fmt/core.h>

#include "term_lines.h"
#include "vq/detect/classification.h"
#include "vq/detect/detect.h"
#include "vq/records/json.h"
#include "vq/text/unicode.h"

namespace {

using Json = nlohmann::ordered_json;

std::expected<std::string, std::string> read_utf8_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("Impossible d'ouvrir le fichier « {} ».", path));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::unexpected(fmt::format("Impossible de lire le fichier « {} ».", path));
  std::string text = std::move(bytes).str();
  if (!vq::text::is_valid_utf8(text)) {
    return std::unexpected(fmt::format("Le fichier « {} » n'est pas un texte UTF-8 valide.", path));
  }
  return text;
}

std::string finding_line(const vq::detect::Finding& f) {
  Json j;
  j["value"] = f.value;
  j["reason"] = f.reason;
  j["key"] = f.key;
  j["start"] = f.start;
  j["end"] = f.end;
  j["checked"] = f.checked;
  j["category"] = vq::detect::category_key(f.category);
  return j.dump();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("Usage : vq-detect FICHIER [FICHIER_DE_TERMES]\n", stderr);
    return 2;
  }
  const auto text = read_utf8_file(argv[1]);
  if (!text) {
    std::fprintf(stderr, "vq-detect : %s\n", text.error().c_str());
    return 1;
  }
  vq::detect::TermList terms;
  if (argc == 3) {
    const auto content = read_utf8_file(argv[2]);
    if (!content) {
      std::fprintf(stderr, "vq-detect : %s\n", content.error().c_str());
      return 1;
    }
    terms = vq::tools::parse_term_lines(*content);
  }

  const vq::detect::ResolvedClassification resolved = vq::detect::resolve_doctype_and_profile(*text, terms);
  std::string out;
  for (const vq::detect::Finding& f : vq::detect::detect_block_under(*text, resolved.options)) {
    out += finding_line(f);
    out += '\n';
  }
  out += "{\"classification\":";
  out += vq::records::to_json(resolved.classification);
  out += "}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) != 0) {
    std::fputs("vq-detect : écriture impossible sur la sortie standard.\n", stderr);
    return 1;
  }
  return 0;
}
