#include "export_verification.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fmt/core.h>

#include <functional>
#include <future>

#include "document_road.h"
#include "export_verification_index.h"
#include "pdf_service.h"
#include "vq/text/per_thread.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {
namespace {

// The raw search skips shorter values: three letters turn up by chance in
// the bytes of any compressed stream.
constexpr std::size_t kRawMinimumChars = 4;

bool is_separator(char32_t c) { return c == U'\t' || c == U' ' || c == U'-' || c == U'.' || c == U'\u00A0'; }

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// ASCII bytes stand for themselves: most of a PDF's raw text is ASCII, and
// Unicode predicates cost far more than a comparison.
char32_t decode(std::string_view text, std::size_t& pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    ++pos;
    return byte;
  }
  return text::next_code_point(text, pos);
}

bool is_space(char32_t c) {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  return text::is_white_space(c);
}

// The folded form of each code point of the Basic Multilingual Plane, made
// on first need. Most of a PDF's raw text is ASCII or the CJK-looking
// characters of its UTF-16 reading, a few thousand distinct ones that would
// otherwise go through the Unicode library again and again.
class FoldCache {
 public:
  struct Folded {
    std::string_view text;
    bool plain = false;  // neither a separator nor white space in it
  };

  // Requires: c <= U+FFFF.
  Folded fold(char32_t c) {
    Entry& entry = entries_[c];
    if (!entry.known) {
      std::string single;
      text::append_utf8(single, c);
      const std::string folded = text::fold_text(single);
      entry.known = true;
      entry.offset = static_cast<std::uint32_t>(pool_.size());
      entry.size = static_cast<std::uint8_t>(folded.size());
      entry.plain = true;
      for (std::size_t pos = 0; pos < folded.size();) {
        const char32_t f = decode(folded, pos);
        if (is_separator(f) || is_space(f)) entry.plain = false;
      }
      pool_ += folded;
    }
    return {std::string_view(pool_).substr(entry.offset, entry.size), entry.plain};
  }

 private:
  struct Entry {
    std::uint32_t offset = 0;
    std::uint8_t size = 0;
    bool known = false;
    bool plain = false;
  };
  std::vector<Entry> entries_ = std::vector<Entry>(0x10000);
  std::string pool_;
};

// Neither a separator nor white space: written as it is.
constexpr bool is_plain_ascii_char(char c) { return c != ' ' && c != '-' && c != '.' && (c < '\t' || c > '\r'); }

// For each byte: whether it is plain ASCII, and its lower case.
struct AsciiTables {
  std::array<bool, 256> plain;
  std::array<char, 256> lower;
};
constexpr AsciiTables kAscii = [] {
  AsciiTables tables{};
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    tables.plain[static_cast<std::size_t>(b)] = b < 0x80 && is_plain_ascii_char(c);
    tables.lower[static_cast<std::size_t>(b)] = b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : c;
  }
  return tables;
}();

// The comparison form made in one pass, folded code point by code point
// and written as it goes. fold_text works one code point at a time (a
// canonical decomposition only reorders combining marks, which folding
// drops), so ASCII is lower-cased in place and every other code point is
// folded alone, through the cache. A run of separators waits until the
// character after it says whether it stands between two digits.
class Normaliser {
 public:
  explicit Normaliser(std::string& out) : out_(out) {}

  // Requires: valid UTF-8.
  void add(std::string_view text) {
    static text::PerThread<FoldCache> caches;
    FoldCache& cache = caches.get();
    std::size_t pos = 0;
    while (pos < text.size()) {
      const auto byte = static_cast<unsigned char>(text[pos]);
      if (byte < 0x80) {
        if (run_.empty() && kAscii.plain[byte]) {
          // A stretch of plain ASCII, copied and lower-cased at once.
          std::size_t end = pos + 1;
          while (end < text.size() && kAscii.plain[static_cast<unsigned char>(text[end])]) ++end;
          const std::string_view stretch = text.substr(pos, end - pos);
          out_.resize_and_overwrite(out_.size() + stretch.size(), [&](char* data, std::size_t size) {
            char* to = data + size - stretch.size();
            for (const char c : stretch) *to++ = kAscii.lower[static_cast<unsigned char>(c)];
            return size;
          });
          pos = end;
          continue;
        }
        // A separator or white space after anything but a digit can join
        // no digits: written at once, as its run would be.
        if (run_.empty() && !last_is_digit()) {
          ++pos;
          if (byte == '-' || byte == '.')
            out_ += static_cast<char>(byte);
          else
            write_space();
          continue;
        }
        ++pos;
        const char lower = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
        if (run_.empty() && is_plain_ascii_char(lower))
          out_ += lower;
        else
          put(static_cast<unsigned char>(lower), std::string_view(&lower, 1));
        continue;
      }
      const std::size_t start = pos;
      const char32_t c = text::next_code_point(text, pos);
      if (c > 0xFFFF) {
        put_folded(text::fold_text(text.substr(start, pos - start)));
        continue;
      }
      const FoldCache::Folded folded = cache.fold(c);
      if (run_.empty() && folded.plain)
        out_ += folded.text;
      else
        put_folded(folded.text);
    }
  }

  // The run of separators that reaches the end stays.
  void finish() { write_run(); }

 private:
  void put_folded(std::string_view folded) {
    for (std::size_t pos = 0; pos < folded.size();) {
      const std::size_t begin = pos;
      const char32_t c = decode(folded, pos);
      put(c, folded.substr(begin, pos - begin));
    }
  }

  // One code point of the folded text and its bytes.
  void put(char32_t c, std::string_view bytes) {
    if (is_separator(c)) {
      if (run_.empty()) run_after_digit_ = last_is_digit();
      run_ += c == U'-' || c == U'.' ? static_cast<char>(c) : ' ';
      return;
    }
    if (!run_.empty()) {
      if (run_after_digit_ && is_ascii_digit(c))
        run_.clear();
      else
        write_run();
    }
    if (is_space(c))
      write_space();
    else
      out_ += bytes;
  }

  void write_run() {
    for (const char s : run_) {
      if (s == ' ')
        write_space();
      else
        out_ += s;
    }
    run_.clear();
  }

  void write_space() {
    if (out_.empty() || out_.back() != ' ') out_ += ' ';
  }

  bool last_is_digit() const { return !out_.empty() && out_.back() >= '0' && out_.back() <= '9'; }

  std::string& out_;
  std::string run_;  // the separators waiting, each as '-', '.' or ' '
  bool run_after_digit_ = false;
};

std::size_t alphanumeric_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();)
    if (text::is_alphanumeric(text::next_code_point(text, pos))) ++count;
  return count;
}

}  // namespace

void normalize_valid_for_match_into(std::string_view valid, std::string& out) {
  out.clear();
  out.reserve(valid.size());
  Normaliser normaliser(out);
  normaliser.add(valid);
  normaliser.finish();
}

std::string normalize_for_match(std::string_view text) {
  std::string out;
  if (text::is_valid_utf8(text))
    normalize_valid_for_match_into(text, out);
  else
    normalize_valid_for_match_into(text::lossy_utf8(text), out);
  return out;
}

std::vector<std::string> keep_significant_values(std::span<const std::string> values) {
  std::vector<std::string> kept;
  for (const std::string& value : values) {
    std::string normalised = normalize_for_match(value);
    if (alphanumeric_count(normalised) > 2) kept.push_back(std::move(normalised));
  }
  return kept;
}

bool find_whole_word(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return false;
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos;) {
    std::size_t before = at;
    std::size_t after = at + needle.size();
    const bool open = at == 0 || !text::is_alphanumeric(text::previous_code_point(haystack, before));
    const bool close = after >= haystack.size() || !text::is_alphanumeric(text::next_code_point(haystack, after));
    if (open && close) return true;
    // One character on from the occurrence's first, so overlapping ones are tried.
    std::size_t resume = at;
    (void)text::next_code_point(haystack, resume);  // only the move past it counts
    at = haystack.find(needle, resume);
  }
  return false;
}

std::vector<std::string> checked_values(std::span<const records::Detection* const> selected) {
  std::vector<std::string> values;
  values.reserve(selected.size());
  for (const records::Detection* detection : selected) {
    if (detection->area || detection->cell) continue;
    values.push_back(normalize_for_match(detection->text));
  }
  return values;
}

std::vector<std::string> significant_values(std::span<const std::string> values) {
  std::vector<std::string> kept = keep_significant_values(values);
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  return kept;
}

std::vector<std::string> DocumentService::checked_values(std::span<const records::Detection* const> selected,
                                                         std::span<const std::string>) {
  return pipeline::checked_values(selected);
}

namespace {

// Calls `blank(open, close)` with the positions of the brackets of each
// pseudonym in the text, in order: a '[' whose next bracket is a ']', with
// a prefix of lower-case letters and '_', then '_' and digits between them.
template <class Blank>
void for_each_pseudonym(std::string_view text, Blank&& blank) {
  const auto is_prefix = [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; };
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t open = text.find('[');
  while (open != std::string_view::npos) {
    // Only the characters of a pseudonym are passed over.
    std::size_t end = open + 1;
    while (end < text.size() && (is_prefix(text[end]) || is_digit(text[end]))) ++end;
    if (end == text.size()) return;
    if (text[end] == ']') {
      const std::string_view inside = text.substr(open + 1, end - open - 1);
      const std::size_t underscore = inside.rfind('_');
      if (underscore != std::string_view::npos && underscore > 0 && underscore + 1 < inside.size() &&
          std::ranges::all_of(inside.substr(0, underscore), is_prefix) &&
          std::ranges::all_of(inside.substr(underscore + 1), is_digit))
        blank(open, end);
    }
    open = text.find('[', end);
  }
}

}  // namespace

std::string without_pseudonyms(std::string_view text) {
  std::string out(text);
  for_each_pseudonym(text, [&](std::size_t open, std::size_t close) {
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(open), out.begin() + static_cast<std::ptrdiff_t>(close) + 1, ' ');
  });
  return out;
}

namespace {

// without_pseudonyms copies the text: one without a pseudonym is searched
// as it stands.
std::vector<bool> find_outside_pseudonyms(const WholeWordIndex& index, std::string_view text) {
  std::string blanked;
  std::size_t copied = 0;  // the bytes of `text` written to `blanked`
  for_each_pseudonym(text, [&](std::size_t open, std::size_t close) {
    blanked.append(text.substr(copied, open - copied));
    blanked.append(close + 1 - open, ' ');
    copied = close + 1;
  });
  if (copied == 0) return index.find_in(text);
  blanked.append(text.substr(copied));
  return index.find_in(blanked);
}

// A place searched and the values found there.
struct FoundIn {
  ShownPlace place = ShownPlace::document;
  std::uint32_t page = 0;
  std::string_view where;
  std::vector<std::uint32_t> values;  // indexes of the significant values, ascending
};

std::vector<std::uint32_t> indexes_of(const std::vector<bool>& found) {
  std::vector<std::uint32_t> indexes;
  for (std::size_t i = 0; i < found.size(); ++i)
    if (found[i]) indexes.push_back(static_cast<std::uint32_t>(i));
  return indexes;
}

// The problems of the values found, worded by place: value by value, where
// each is still readable; what OCR reads on the output comes after, page by
// page.
records::Verification verification_of(std::span<const std::string> significant, std::span<const FoundIn> found) {
  records::Verification verification;
  verification.checked_values = significant.size();
  std::vector<std::size_t> next(found.size(), 0);  // each place's first value not yet passed
  for (std::size_t i = 0; i < significant.size(); ++i) {
    bool in_document = false;
    std::string_view where;
    for (std::size_t k = 0; k < found.size(); ++k) {
      const std::vector<std::uint32_t>& values = found[k].values;
      if (next[k] >= values.size() || values[next[k]] != i) continue;
      ++next[k];
      if (where.empty()) where = found[k].where;
      switch (found[k].place) {
        case ShownPlace::page_text:
          verification.problems.push_back(fmt::format("« {} » est encore lisible dans le texte de la page {}.",
                                                      significant[i], found[k].page));
          break;
        case ShownPlace::raw_content:
          if (text::char_count(significant[i]) >= kRawMinimumChars)
            verification.problems.push_back(
                fmt::format("« {} » apparaît encore dans le contenu brut du fichier.", significant[i]));
          break;
        case ShownPlace::document:
          in_document = true;
          break;
        case ShownPlace::ocr_page:
          break;
      }
    }
    // Where the value stays in a place the export does not rewrite, the
    // message names it, so that the user knows what to remove.
    if (in_document && where.empty())
      verification.problems.push_back(
          fmt::format("« {} » est encore présent dans le document produit.", significant[i]));
    if (in_document && !where.empty())
      verification.problems.push_back(
          fmt::format("« {} » est encore présent dans le document produit, {}.", significant[i], where));
  }
  for (const FoundIn& place : found) {
    if (place.place != ShownPlace::ocr_page) continue;
    for (const std::uint32_t i : place.values)
      verification.problems.push_back(
          fmt::format("« {} » est encore lisible (OCR) sur la page {}.", significant[i], place.page));
  }
  verification.ok = verification.problems.empty();
  return verification;
}

// Searches a text read piece by piece, OR-ing what each piece holds.
std::vector<bool> find_in_pieces(const WholeWordIndex& index, std::size_t value_count,
                                 const std::function<void(const std::function<void(std::string_view)>&)>& pieces) {
  std::vector<bool> in_pieces(value_count, false);
  pieces([&](std::string_view piece) {
    const std::vector<bool> in_piece = find_outside_pseudonyms(index, piece);
    for (std::size_t i = 0; i < in_piece.size(); ++i) in_pieces[i] = in_pieces[i] || in_piece[i];
  });
  return in_pieces;
}

}  // namespace

records::Verification verify_shown_texts(std::span<const std::string> values, std::span<const ShownText> shown) {
  const std::vector<std::string> significant = significant_values(values);
  if (significant.empty()) return {};

  const WholeWordIndex index(significant);
  // A text read piece by piece (a file's raw content, decoded stream by
  // stream) costs as much as all the pages together: it is searched on a
  // thread of its own meanwhile.
  std::vector<std::future<std::vector<bool>>> in_pieces(shown.size());
  for (std::size_t k = 0; k < shown.size(); ++k)
    if (shown[k].pieces)
      in_pieces[k] = std::async(std::launch::async, find_in_pieces, std::cref(index), significant.size(),
                                std::cref(shown[k].pieces));
  std::vector<FoundIn> found(shown.size());
  for (std::size_t k = 0; k < shown.size(); ++k) {
    found[k].place = shown[k].place;
    found[k].page = shown[k].page;
    found[k].where = shown[k].where;
    if (!shown[k].pieces) found[k].values = indexes_of(find_outside_pseudonyms(index, shown[k].text));
  }
  for (std::size_t k = 0; k < shown.size(); ++k)
    if (in_pieces[k].valid()) found[k].values = indexes_of(in_pieces[k].get());
  return verification_of(significant, found);
}

std::expected<records::Verification, std::string> DocumentService::verify_output(
    const LoadedDocument& document, std::span<const std::byte> written, std::span<const std::string> values,
    std::span<const std::uint16_t> ocr_pages, std::span<const std::uint16_t> finding_pages) {
  auto shown = shown_texts(document, written, ocr_pages, finding_pages);
  if (!shown) return std::unexpected(shown.error());
  return verify_shown_texts(values, *shown);
}

records::Verification verify_searched_texts(std::span<const std::string> values,
                                            std::span<const std::string> searched) {
  std::vector<ShownText> shown;
  shown.reserve(searched.size());
  for (const std::string& text : searched) shown.push_back({ShownPlace::document, 0, text, {}});
  return verify_shown_texts(values, shown);
}

std::expected<records::Verification, std::string> verify_pdf_output(pdf::EngineSession& session,
                                                                    std::span<const std::byte> pdf,
                                                                    std::span<const std::string> values,
                                                                    std::span<const std::uint16_t> ocr_pages,
                                                                    std::span<const std::uint16_t> finding_pages) {
  const std::vector<std::string> significant = significant_values(values);
  const WholeWordIndex index(significant);
  // Each reading is searched as it is read and let go: only the values
  // found on each page are kept, never a long document's texts.
  const auto search_into = [&](std::vector<std::vector<std::uint32_t>>& found) {
    return [&index, &found](std::size_t page, std::string_view text) {
      if (found.size() <= page) found.resize(page + 1);
      const std::vector<std::uint32_t> in_text = indexes_of(find_outside_pseudonyms(index, text));
      found[page].insert(found[page].end(), in_text.begin(), in_text.end());
    };
  };
  std::vector<std::vector<std::uint32_t>> by_pdfium, by_poppler;
  auto ocr = read_pdf_output(session, pdf, ocr_pages, finding_pages, {search_into(by_pdfium), search_into(by_poppler)});
  if (!ocr) return std::unexpected(ocr.error());
  if (significant.empty()) return records::Verification{};
  const std::vector<bool> in_raw = find_in_pieces(index, significant.size(), raw_pieces(pdf));

  // A page's text is what either engine reads on it: poppler may show what
  // PDFium stopped short of, and so would a viewer built on poppler.
  std::vector<FoundIn> found;
  for (std::size_t page = 0; page < std::max(by_pdfium.size(), by_poppler.size()); ++page) {
    FoundIn on_page{ShownPlace::page_text, static_cast<std::uint32_t>(page + 1), {}, {}};
    if (page < by_pdfium.size()) on_page.values = std::move(by_pdfium[page]);
    if (page < by_poppler.size()) on_page.values.insert(on_page.values.end(), by_poppler[page].begin(), by_poppler[page].end());
    if (on_page.values.empty()) continue;
    std::ranges::sort(on_page.values);
    on_page.values.erase(std::unique(on_page.values.begin(), on_page.values.end()), on_page.values.end());
    found.push_back(std::move(on_page));
  }
  found.push_back({ShownPlace::raw_content, 0, {}, indexes_of(in_raw)});
  for (const OcrReading& read : *ocr)
    found.push_back({ShownPlace::ocr_page, std::uint32_t{read.page} + 1, {}, indexes_of(find_outside_pseudonyms(index, read.text))});
  return verification_of(significant, found);
}

}  // namespace vq::pipeline
