// Document detection: the known values of every block, then each block's
// detection and spreading, then the person keys of the whole document.
#include "vq/detect/document_detection.h"

#include <fmt/core.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

#include "block_detection.h"
#include "known_values.h"
#include "shared_search.h"
#include "vq/detect/detection_options.h"
#include "vq/detect/parallel.h"
#include "vq/detect/person_keys.h"
#include "word_search.h"
#include "written_names.h"

namespace vq::detect {
namespace {

// The categories whose values are spread from one block to the others.
bool is_known_value(Category category) {
  return category == Category::personne || category == Category::lieu || category == Category::societe ||
         category == Category::identifiant;
}

std::string joined_text(std::span<const std::string_view> blocks) {
  std::size_t size = blocks.empty() ? 0 : blocks.size() - 1;
  for (const std::string_view block : blocks) size += block.size();
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) out += '\n';
    out += blocks[i];
  }
  return out;
}

// The known values among one block's built-in findings, appended to `known`.
// Every block that holds a word of a known value is searched for it, so a
// value found in many blocks, kept at each, would make the spreading grow
// with the square of the document. A repeat that differs only by where it was found spreads exactly as its first
// occurrence does (offsets into another text are not read): it is kept once.
void add_known_values(std::span<const Finding> found, std::vector<Finding>& known,
                      std::unordered_set<std::string>& seen) {
  for (const Finding& finding : found) {
    if (!is_known_value(finding.category)) continue;
    std::string identity = fmt::format("{}\x1f{}\x1f{}\x1f{}\x1f{}", static_cast<int>(finding.category),
                                       finding.checked, finding.value, finding.key, finding.reason);
    if (seen.insert(std::move(identity)).second) known.push_back(finding);
  }
}

// Below this much text, starting threads costs more than it saves.
constexpr std::size_t kTextPerThread = std::size_t{64} << 10;
// Ranges per thread: small enough that a slow block (a dense page) does not
// leave the other threads idle at the end, large enough to be handed out
// rarely.
constexpr std::size_t kRangesPerThread = 16;

std::size_t detection_threads(std::span<const std::string_view> blocks) {
  std::size_t size = 0;
  for (const std::string_view block : blocks) size += block.size();
  return std::min(thread_count_for(size, kTextPerThread), std::max<std::size_t>(1, blocks.size()));
}

void unify_person_keys(std::vector<std::vector<Finding>>& blocks, const FindingShown& shown) {
  std::vector<Finding*> people;
  std::vector<PersonKeySource> sources;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    for (Finding& finding : blocks[b]) {
      // Only person names are read by the unification.
      if (finding.category != Category::personne || (shown && !shown(b, finding))) continue;
      people.push_back(&finding);
      sources.push_back({finding.category, finding.value, finding.key});
    }
  }
  std::vector<std::optional<std::string>> keys = unified_person_keys(sources);
  // The sources view the keys being replaced: every new key is read first.
  for (std::size_t i = 0; i < people.size(); ++i) {
    if (keys[i]) people[i]->key = std::move(*keys[i]);
  }
}

}  // namespace

DocumentFindings detect_document(std::span<const std::string_view> blocks, const TermList& terms,
                                 const FindingShown& shown) {
  ResolvedClassification resolved = resolve_doctype_and_profile(joined_text(blocks), terms);
  DocumentFindings out;
  out.classification = std::move(resolved.classification);

  // The built-in rules read no option, so their findings in a block are the
  // same for the known values and for the block's own detection: they run
  // once per block, and the user's terms and settings cannot decide which
  // values are spread over the document.
  // Each block's detection is its own: the blocks are spread over threads,
  // their results kept by block index, and whatever reads one block after
  // another (the known values, the names confirmed, the person keys) runs
  // afterwards in the blocks' order, as on one thread.
  const std::size_t threads = detection_threads(blocks);
  const std::size_t chunk = std::max<std::size_t>(1, blocks.size() / (threads * kRangesPerThread));
  std::vector<std::vector<Finding>> built_in(blocks.size());
  parallel_for(blocks.size(), chunk, threads, [&](std::size_t begin, std::size_t end) {
    for (std::size_t b = begin; b < end; ++b) built_in[b] = detail::built_in_findings(blocks[b]);
  });
  std::vector<Finding> known;
  std::unordered_set<std::string> seen;
  for (const std::vector<Finding>& found : built_in) add_known_values(found, known, seen);

  // Each block is handed only the known values that can occur in it: with
  // the whole list every block would read every value of the document.
  const detail::KnownValues known_values(known);
  out.blocks.resize(blocks.size());
  parallel_for(blocks.size(), chunk, threads, [&](std::size_t begin, std::size_t end) {
    for (std::size_t b = begin; b < end; ++b) {
      const std::string_view text = blocks[b];
      // One folded copy and word index of the block serve its user terms, the
      // spreading of its own values and that of the document's.
      detail::WordSearch search(text);
      std::vector<Finding> findings = detail::detect(text, resolved.options, search, std::move(built_in[b]));
      findings = detail::settle_block(text, std::move(findings), search);
      detail::propagate_findings(text, findings, known_values.values_in(text, search), search,
                                 known_values.first_name_keys());
      sort_findings_by_start(findings);
      out.blocks[b] = std::move(findings);
    }
  });

  // A guessed name whose surname the document holds surely is sure.
  std::vector<Finding*> people;
  for (std::vector<Finding>& block : out.blocks) {
    for (Finding& f : block) {
      if (f.category == Category::personne) people.push_back(&f);
    }
  }
  detail::confirm_guessed_names(people);
  unify_person_keys(out.blocks, shown);
  return out;
}

}  // namespace vq::detect
