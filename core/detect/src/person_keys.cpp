// Person key unification over the findings of one document.
#include "vq/detect/person_keys.h"

#include <algorithm>
#include <unordered_map>

#include "letters.h"
#include "vq/detect/parallel.h"
#include "vq/detect/propagation.h"
#include "vq/text/unicode.h"

namespace vq::detect {
namespace {

// Words of a name: runs between Unicode white space.
using detail::white_space_words;

struct PersonVariant {
  std::string surname_key;
  std::vector<std::string> given_names;
  std::string_view key;
};

struct PersonGroup {
  std::string_view surname_key;  // views into the variants, which outlive the groups
  std::span<const std::string> given_names;
  std::string_view key;
  unsigned count = 1;
};

// Sources read or given their keys at a time, and how many a thread should
// have at least.
constexpr std::size_t kSourcesPerRange = 4096;
constexpr std::size_t kSourcesPerThread = 32768;

// A text with its hash, worked out once.
struct HashedText {
  std::string_view text;
  std::size_t hash = 0;
  bool operator==(const HashedText& other) const { return text == other.text; }
};
struct HashOfText {
  std::size_t operator()(const HashedText& t) const { return t.hash; }
};

// 'Jean' agrees with 'Jean Pierre', and 'Jean Pierre' with 'Jean': the
// shorter list is the beginning of the longer one.
bool given_names_agree(std::span<const std::string> a, std::span<const std::string> b) {
  const std::size_t n = std::min(a.size(), b.size());
  return std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin());
}

}  // namespace

PersonNameParts person_name_parts(std::string_view text) {
  PersonNameParts parts;
  const std::vector<std::string_view> words = white_space_words(text);
  const std::optional<std::string> surname = pick_surname(text);
  if (!surname) {
    if (!words.empty()) parts.surname_key = text::match_key(words.back());
    return parts;
  }
  for (const std::string_view word : words) {
    if (word == *surname) break;
    parts.given_names.push_back(text::fold_text(word));
  }
  parts.surname_key = text::match_key(*surname);
  return parts;
}

std::vector<std::optional<std::string>> unified_person_keys(std::span<const PersonKeySource> sources) {
  std::vector<std::optional<std::string>> out(sources.size());

  // A name written many times (a column of a large spreadsheet) is read
  // once. The texts are kept in a few parts by their hash, each part filled
  // on a thread of its own; every person source is given its reading.
  const std::size_t threads = thread_count_for(sources.size(), kSourcesPerThread);
  std::vector<std::size_t> hashes(sources.size(), 0);
  parallel_for(sources.size(), kSourcesPerRange, threads, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      if (sources[i].category == Category::personne) hashes[i] = std::hash<std::string_view>{}(sources[i].text);
    }
  });
  std::vector<std::unordered_map<HashedText, PersonNameParts, HashOfText>> read(threads);
  std::vector<const PersonNameParts*> parts_at(sources.size(), nullptr);
  parallel_for(read.size(), 1, threads, [&](std::size_t begin, std::size_t end) {
    for (std::size_t part = begin; part < end; ++part) {
      for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources[i].category != Category::personne || hashes[i] % read.size() != part) continue;
        const auto [it, fresh] = read[part].try_emplace(HashedText{sources[i].text, hashes[i]});
        if (fresh) it->second = person_name_parts(sources[i].text);
        parts_at[i] = &it->second;
      }
    }
  });

  std::vector<PersonVariant> variants;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const PersonKeySource& s = sources[i];
    if (s.category != Category::personne) continue;
    const PersonNameParts& parts = *parts_at[i];
    if (parts.given_names.empty()) continue;
    variants.push_back(PersonVariant{*parts.surname_key, parts.given_names, s.key});
  }
  // The most complete forms make the groups; the shorter ones join them.
  std::stable_sort(variants.begin(), variants.end(), [](const PersonVariant& a, const PersonVariant& b) {
    return a.given_names.size() > b.given_names.size();
  });

  // Groups in the order they are made, and by surname key the indexes of
  // theirs: a name is compared only with the groups of its surname.
  std::vector<PersonGroup> groups;
  std::unordered_map<std::string_view, std::vector<std::size_t>> groups_by_surname;
  std::unordered_map<std::string_view, std::string_view> group_key_of;
  for (const PersonVariant& v : variants) {
    std::vector<std::size_t>& same_surname = groups_by_surname[v.surname_key];
    const auto joined = std::find_if(same_surname.begin(), same_surname.end(), [&](std::size_t g) {
      return given_names_agree(groups[g].given_names, v.given_names);
    });
    if (joined != same_surname.end()) {
      PersonGroup& g = groups[*joined];
      group_key_of[v.key] = g.key;
      ++g.count;
    } else {
      group_key_of[v.key] = v.key;
      same_surname.push_back(groups.size());
      groups.push_back(PersonGroup{v.surname_key, v.given_names, v.key, 1});
    }
  }

  // Each source's key is read from the groups alone, which no longer change:
  // on a few threads for a long list, each writing its own entries. Every
  // person's text was read above.
  const auto key_of = [&](std::size_t i) {
    const PersonKeySource& s = sources[i];
    if (s.category != Category::personne) return;
    if (const auto it = group_key_of.find(s.key); it != group_key_of.end()) {
      out[i] = std::string(it->second);
      return;
    }
    // A surname written alone goes to the most frequent full name with that
    // surname; on equal counts, to the group made later.
    const PersonNameParts& parts = *parts_at[i];
    if (!parts.given_names.empty() || !parts.surname_key) return;
    const auto same_surname = groups_by_surname.find(*parts.surname_key);
    if (same_surname == groups_by_surname.end()) return;
    const PersonGroup* best = nullptr;
    for (const std::size_t g : same_surname->second) {
      if (best == nullptr || groups[g].count >= best->count) best = &groups[g];
    }
    if (best != nullptr) out[i] = std::string(best->key);
  };
  parallel_for(sources.size(), kSourcesPerRange, threads, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) key_of(i);
  });
  return out;
}

}  // namespace vq::detect
