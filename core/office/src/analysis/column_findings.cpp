// The finding of one cell of a sensitive column, and the spreading of the
// column values to their other occurrences.
#include "analysis/column_findings.h"

#include <algorithm>
#include <fmt/core.h>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "vq/detect/parallel.h"
#include "vq/detect/propagation.h"
#include "vq/office/cell_values.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

using detect::Category;
using records::Detection;

std::size_t alphanumeric_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (text::is_alphanumeric(text::next_code_point(text, pos))) ++count;
  }
  return count;
}

bool starts_with_capital(std::string_view occurrence) {
  if (occurrence.empty()) return false;
  std::size_t pos = 0;
  const char32_t c = text::next_code_point(occurrence, pos);
  return (c >= U'A' && c <= U'Z') || text::is_uppercase(c);
}

// Blocks or findings read ahead at a time by the passes below, on a few
// threads, and how many a thread should have at least.
constexpr std::size_t kItemsPerBatch = 8192;
constexpr std::size_t kItemsPerRange = 128;
constexpr std::size_t kItemsPerThread = 1024;

// Calls read(i, out[i]) for every i of [first, first + out.size()) on a few
// threads.
template <typename T, typename Read>
void read_ahead(std::size_t first, std::vector<T>& out, const Read& read) {
  detect::parallel_for(out.size(), kItemsPerRange, detect::thread_count_for(out.size(), kItemsPerThread),
                       [&](std::size_t begin, std::size_t end) {
                         for (std::size_t i = begin; i < end; ++i) read(first + i, out[i]);
                       });
}

// The positions of the column findings worth spreading, first of each
// folded text.
std::vector<std::size_t> spreading_sources(std::span<const Detection> detections) {
  std::vector<std::size_t> sources;
  std::unordered_set<std::string> seen;
  // The folded text of each finding worth spreading, none for the others.
  std::vector<std::optional<std::string>> folded;
  for (std::size_t first = 0; first < detections.size(); first += kItemsPerBatch) {
    folded.assign(std::min(kItemsPerBatch, detections.size() - first), std::nullopt);
    read_ahead(first, folded, [&](std::size_t i, std::optional<std::string>& out) {
      const Detection& d = detections[i];
      if (!d.reason.starts_with("Colonne ") || d.category == Category::date) return;
      if (alphanumeric_count(d.text) < 3) return;
      out = text::fold_text(d.text);
    });
    for (std::size_t i = 0; i < folded.size(); ++i) {
      if (!folded[i] || !seen.insert(std::move(*folded[i])).second) continue;
      sources.push_back(first + i);
    }
  }
  return sources;
}

// The blocks holding each folded word, in ascending order. In a few parts,
// a word's part set by its hash, so that each part is filled on a thread of
// its own.
class WordIndex {
 public:
  explicit WordIndex(std::size_t parts) : parts_(std::max<std::size_t>(parts, 1)) {}

  [[nodiscard]] std::size_t part_of(std::size_t hash) const { return hash % parts_.size(); }
  [[nodiscard]] const std::vector<std::uint32_t>* holders(const std::string& word) const {
    const auto& part = parts_[part_of(std::hash<std::string>{}(word))];
    const auto it = part.find(word);
    return it == part.end() ? nullptr : &it->second;
  }

  std::vector<std::unordered_map<std::string, std::vector<std::uint32_t>>> parts_;
};

// A folded word of a block and its hash.
struct HashedWord {
  std::size_t hash = 0;
  std::string word;
};

WordIndex word_index(std::span<const records::Block> blocks) {
  const std::size_t threads = detect::thread_count_for(blocks.size(), kItemsPerThread);
  WordIndex index(threads);
  std::vector<std::vector<HashedWord>> words;
  for (std::size_t first = 0; first < blocks.size(); first += kItemsPerBatch) {
    words.assign(std::min(kItemsPerBatch, blocks.size() - first), {});
    read_ahead(first, words, [&](std::size_t b, std::vector<HashedWord>& out) {
      if (blocks[b].label == kSheetNamesLabel) return;
      for (std::string& word : value_words(blocks[b].text)) {
        const std::size_t hash = std::hash<std::string>{}(word);
        out.push_back({hash, std::move(word)});
      }
    });
    // Each part takes its own words, the blocks in their order.
    detect::parallel_for(index.parts_.size(), 1, threads, [&](std::size_t begin, std::size_t end) {
      for (std::size_t p = begin; p < end; ++p) {
        auto& part = index.parts_[p];
        for (std::size_t i = 0; i < words.size(); ++i) {
          const std::uint32_t block = blocks[first + i].index;
          for (HashedWord& w : words[i]) {
            if (index.part_of(w.hash) != p) continue;
            std::vector<std::uint32_t>& holders = part[std::move(w.word)];
            // Blocks come in ascending order: a repeat of a word in the same
            // block is always the list's last entry.
            if (holders.empty() || holders.back() != block) holders.push_back(block);
          }
        }
      }
    });
  }
  return index;
}

using Range = std::pair<std::size_t, std::size_t>;

bool meets_any(std::span<const Range> taken, Range r) {
  return std::ranges::any_of(taken, [&](const Range& t) { return t.first < r.second && r.first < t.second; });
}

// An occurrence of a column value that may become a finding of its own.
struct Occurrence {
  std::uint32_t block = 0;
  text::ByteSpan bytes;
  std::size_t char_start = 0;
  std::size_t char_end = 0;
};

// Values searched between two replays, so that what is found but not yet
// replayed stays small.
constexpr std::size_t kValuesPerBatch = 4096;
// One value per range: a few values (a first name written on every line)
// cost far more than all the others, and would hold a thread alone.
constexpr std::size_t kValuesPerRange = 1;
// Below this many values in a batch, threads cost more than they save.
constexpr std::size_t kValuesPerThread = 256;

// The occurrences of `source`'s value, in the order of the blocks and then of
// the text, but those inside its own cell and, for a name of one word, those
// without a capital.
std::vector<Occurrence> occurrences_of(const Detection& source, std::span<const records::Block> blocks,
                                       const WordIndex& index) {
  // Only the blocks holding the value's rarest word can hold the value.
  const std::vector<std::uint32_t>* holders = nullptr;
  for (const std::string& word : value_words(source.text)) {
    const std::vector<std::uint32_t>* found = index.holders(word);
    if (found != nullptr && (holders == nullptr || found->size() < holders->size())) holders = found;
  }
  std::vector<Occurrence> out;
  if (holders == nullptr) return out;
  const bool spaced = source.text.find(' ') != std::string::npos;
  const detect::NameOccurrences search(source.text);
  for (const std::uint32_t b : *holders) {
    const std::string& text = blocks[b].text;
    const std::vector<text::ByteSpan> occurrences = search.in(text);
    if (occurrences.empty()) continue;
    const text::CharOffsets offsets(text);
    for (const text::ByteSpan& occurrence : occurrences) {
      if (source.category == Category::personne && !spaced && !starts_with_capital(occurrence.in(text))) continue;
      const std::size_t cs = offsets.char_index(occurrence.start);
      const std::size_t ce = offsets.char_index(occurrence.end);
      // Not inside its own cell: the whole block of a workbook cell, the
      // field of a CSV line, whose other fields are other cells.
      if (source.block == b && source.char_start.value < ce && cs < source.char_end.value) continue;
      out.push_back({b, occurrence, cs, ce});
    }
  }
  return out;
}

}  // namespace

Detection value_finding(std::string_view trimmed, std::uint32_t block, Category category, records::SharedText reason) {
  Detection d;
  d.text = std::string(trimmed);
  d.category = category;
  d.reason = std::move(reason);
  d.key = cell_key(category, trimmed);
  d.block = block;
  d.enabled = true;
  return d;
}

std::optional<Detection> cell_finding(const records::Block& block, Category category, records::SharedText reason,
                                      std::uint32_t n) {
  const std::string_view trimmed = text::trim(block.text);
  if (trimmed.empty()) return std::nullopt;
  const auto lead = static_cast<std::size_t>(trimmed.data() - block.text.data());
  Detection d = value_finding(trimmed, block.index, category, std::move(reason));
  d.id = fmt::format("b{}-c{}", block.index + 1, n);
  d.char_start = records::CharIndex{text::char_count(std::string_view(block.text).substr(0, lead))};
  d.char_end = records::CharIndex{d.char_start.value + text::char_count(trimmed)};
  return d;
}

std::vector<std::string> value_words(std::string_view text) {
  const std::string folded = text::fold_text(text);
  std::vector<std::string> words;
  std::size_t word_start = 0;
  bool in_word = false;
  for (std::size_t pos = 0; pos < folded.size();) {
    const std::size_t at = pos;
    const bool alphanumeric = text::is_alphanumeric(text::next_code_point(folded, pos));
    if (alphanumeric && !in_word) word_start = at;
    if (!alphanumeric && in_word) words.push_back(folded.substr(word_start, at - word_start));
    in_word = alphanumeric;
  }
  if (in_word) words.push_back(folded.substr(word_start));
  return words;
}

void analyse_column(std::span<const records::Block> blocks, std::vector<Detection>& detections) {
  // Read in place: the list does not change before the end.
  const std::vector<std::size_t> sources = spreading_sources(detections);
  if (sources.empty()) return;
  const auto index = word_index(blocks);
  // The ranges taken in each block, by block index, each block's list
  // allocated once for what it holds already.
  std::vector<std::vector<Range>> taken(blocks.size());
  const auto take_present = [&] {
    std::vector<std::uint32_t> counts(blocks.size(), 0);
    for (const Detection& d : detections) {
      if (d.block && *d.block < taken.size()) ++counts[*d.block];
    }
    for (std::size_t b = 0; b < taken.size(); ++b) taken[b].reserve(counts[b]);
    for (const Detection& d : detections) {
      if (d.block && *d.block < taken.size()) taken[*d.block].emplace_back(d.char_start.value, d.char_end.value);
    }
  };

  // The search of one value is its own: the values of a batch are searched
  // on a few threads, then what depends on the values before (the ranges
  // taken, the counter of the ids) is replayed in their order. The replay of
  // a batch is the first item of the next batch's threads, which search
  // without reading what it changes; the first batch's first item lists the
  // ranges taken before.
  std::vector<Detection> added;
  std::uint32_t counter = 0;
  const auto replay = [&](std::span<const std::size_t> values, const std::vector<std::vector<Occurrence>>& of_values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      const Detection& source = detections[values[i]];
      std::optional<records::SharedText> reason;  // the same for every occurrence of the value
      for (const Occurrence& occurrence : of_values[i]) {
        std::vector<Range>& block_taken = taken[occurrence.block];
        if (meets_any(block_taken, {occurrence.char_start, occurrence.char_end})) continue;
        block_taken.emplace_back(occurrence.char_start, occurrence.char_end);
        ++counter;
        if (!reason) reason = fmt::format("Même valeur que la cellule {} ({})", source.text, source.reason.str());
        Detection d = clone_detection(source);
        d.id = fmt::format("b{}-v{}", occurrence.block + 1, counter);
        d.text = std::string(occurrence.bytes.in(blocks[occurrence.block].text));
        d.reason = *reason;
        d.block = occurrence.block;
        d.char_start = records::CharIndex{occurrence.char_start};
        d.char_end = records::CharIndex{occurrence.char_end};
        added.push_back(std::move(d));
      }
    }
  };
  std::span<const std::size_t> searched;  // the batch searched last, not yet replayed
  std::vector<std::vector<Occurrence>> found;
  std::vector<std::vector<Occurrence>> found_next;
  std::size_t first = 0;
  do {
    // Past the last value, an empty batch: only the last replay.
    const std::size_t count = first < sources.size() ? std::min(kValuesPerBatch, sources.size() - first) : 0;
    const std::span<const std::size_t> batch = std::span(sources).subspan(std::min(first, sources.size()), count);
    found_next.assign(batch.size(), {});
    detect::parallel_for(1 + batch.size(), kValuesPerRange, detect::thread_count_for(batch.size(), kValuesPerThread),
                         [&](std::size_t begin, std::size_t end) {
                           for (std::size_t i = begin; i < end; ++i) {
                             if (i > 0) {
                               found_next[i - 1] = occurrences_of(detections[batch[i - 1]], blocks, index);
                             } else if (first == 0) {
                               take_present();
                             } else {
                               replay(searched, found);
                             }
                           }
                         });
    searched = batch;
    std::swap(found, found_next);
    first += count;
  } while (!searched.empty());
  detections.insert(detections.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

Detection clone_detection(const Detection& detection) { return detection; }

}  // namespace vq::office
