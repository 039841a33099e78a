#include "export_verification.h"

#include <algorithm>
#include <cstdint>
#include <fmt/core.h>

#include <functional>
#include <future>

#include "document_road.h"
#include "export_verification_index.h"
#include "pdf_service.h"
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
  std::string_view fold(char32_t c) {
    if (c > 0xFFFF) return {};
    Entry& entry = entries_[c];
    if (!entry.known) {
      std::string single;
      text::append_utf8(single, c);
      const std::string folded = text::fold_text(single);
      entry.known = true;
      entry.offset = static_cast<std::uint32_t>(pool_.size());
      entry.size = static_cast<std::uint8_t>(folded.size());
      pool_ += folded;
    }
    return std::string_view(pool_).substr(entry.offset, entry.size);
  }

 private:
  struct Entry {
    std::uint32_t offset = 0;
    std::uint8_t size = 0;
    bool known = false;
  };
  std::vector<Entry> entries_ = std::vector<Entry>(0x10000);
  std::string pool_;
};

// fold_text works one code point at a time: a canonical decomposition only
// reorders combining marks, which folding drops. So ASCII is lower-cased in
// place and every other code point is folded alone, through the cache.
std::string fold_quickly(std::string_view text) {
  thread_local FoldCache cache;
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    const char32_t c = text::next_code_point(text, pos);
    if (c > 0xFFFF)
      out += text::fold_text(text.substr(start, pos - start));
    else
      out += cache.fold(c);
  }
  return out;
}

std::size_t alphanumeric_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();)
    if (text::is_alphanumeric(text::next_code_point(text, pos))) ++count;
  return count;
}

}  // namespace

std::string normalize_for_match(std::string_view text) {
  const std::string folded = text::is_valid_utf8(text) ? fold_quickly(text) : fold_quickly(text::lossy_utf8(text));
  const std::string_view in = folded;
  std::string out;
  out.reserve(in.size());
  auto last_is_space = [&] { return !out.empty() && out.back() == ' '; };
  auto last_is_digit = [&] { return !out.empty() && out.back() >= '0' && out.back() <= '9'; };
  auto write_space = [&] {
    if (!last_is_space()) out += ' ';
  };

  std::size_t pos = 0;
  while (pos < in.size()) {
    std::size_t next = pos;
    const char32_t c = decode(in, next);
    if (is_separator(c)) {
      // The whole run of separators is decided at once, so a long run costs
      // one look ahead, not one per separator.
      std::size_t run_end = next;
      char32_t after = 0;
      bool has_after = false;
      while (run_end < in.size()) {
        std::size_t probe = run_end;
        after = decode(in, probe);
        if (!is_separator(after)) {
          has_after = true;
          break;
        }
        run_end = probe;
      }
      if (last_is_digit() && has_after && is_ascii_digit(after)) {
        pos = run_end;
        continue;
      }
      for (std::size_t p = pos; p < run_end;) {
        const std::size_t begin = p;
        const char32_t s = decode(in, p);
        if (s == U'-' || s == U'.')
          out.append(in.substr(begin, p - begin));
        else
          write_space();
      }
      pos = run_end;
      continue;
    }
    if (is_space(c))
      write_space();
    else
      out.append(in.substr(pos, next - pos));
    pos = next;
  }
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

std::string without_pseudonyms(std::string_view text) {
  std::string out(text);
  std::size_t open = out.find('[');
  while (open != std::string::npos) {
    const std::size_t close = out.find_first_of("[]", open + 1);
    if (close == std::string::npos) break;
    if (out[close] == ']') {
      const std::string_view inside = std::string_view(out).substr(open + 1, close - open - 1);
      const std::size_t underscore = inside.rfind('_');
      const auto is_prefix = [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; };
      const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
      if (underscore != std::string_view::npos && underscore > 0 && underscore + 1 < inside.size() &&
          std::ranges::all_of(inside.substr(0, underscore), is_prefix) &&
          std::ranges::all_of(inside.substr(underscore + 1), is_digit)) {
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(open), out.begin() + static_cast<std::ptrdiff_t>(close) + 1,
                  ' ');
      }
    }
    open = out[close] == '[' ? close : out.find('[', close + 1);
  }
  return out;
}

records::Verification verify_shown_texts(std::span<const std::string> values, std::span<const ShownText> shown) {
  const std::vector<std::string> significant = significant_values(values);
  records::Verification verification;
  verification.checked_values = significant.size();
  if (significant.empty()) return verification;

  const WholeWordIndex index(significant);
  const auto search_pieces = [&](const ShownText& text) {
    std::vector<bool> in_pieces(significant.size(), false);
    text.pieces([&](std::string_view piece) {
      const std::vector<bool> in_piece = index.find_in(without_pseudonyms(piece));
      for (std::size_t i = 0; i < in_piece.size(); ++i) in_pieces[i] = in_pieces[i] || in_piece[i];
    });
    return in_pieces;
  };
  // A text read piece by piece (a file's raw content, decoded stream by
  // stream) costs as much as all the pages together: it is searched on a
  // thread of its own meanwhile.
  std::vector<std::future<std::vector<bool>>> in_pieces(shown.size());
  for (std::size_t k = 0; k < shown.size(); ++k)
    if (shown[k].pieces) in_pieces[k] = std::async(std::launch::async, search_pieces, std::cref(shown[k]));
  std::vector<std::vector<bool>> found(shown.size());
  for (std::size_t k = 0; k < shown.size(); ++k)
    if (!shown[k].pieces) found[k] = index.find_in(without_pseudonyms(shown[k].text));
  for (std::size_t k = 0; k < shown.size(); ++k)
    if (in_pieces[k].valid()) found[k] = in_pieces[k].get();

  // Value by value, where each is still readable; what OCR reads on the
  // output comes after, page by page.
  for (std::size_t i = 0; i < significant.size(); ++i) {
    bool in_document = false;
    std::string_view where;
    for (std::size_t k = 0; k < shown.size(); ++k) {
      if (!found[k][i]) continue;
      if (where.empty()) where = shown[k].where;
      switch (shown[k].place) {
        case ShownPlace::page_text:
          verification.problems.push_back(fmt::format("« {} » est encore lisible dans le texte de la page {}.",
                                                      significant[i], shown[k].page));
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
  for (std::size_t k = 0; k < shown.size(); ++k) {
    if (shown[k].place != ShownPlace::ocr_page) continue;
    for (std::size_t i = 0; i < significant.size(); ++i)
      if (found[k][i])
        verification.problems.push_back(
            fmt::format("« {} » est encore lisible (OCR) sur la page {}.", significant[i], shown[k].page));
  }
  verification.ok = verification.problems.empty();
  return verification;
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
  auto shown = pdf_shown_texts(session, pdf, ocr_pages, finding_pages);
  if (!shown) return std::unexpected(shown.error());
  return verify_shown_texts(values, *shown);
}

}  // namespace vq::pipeline
