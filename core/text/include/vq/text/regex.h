// A compiled regular expression over UTF-8 texts, with byte offsets out.
//
// The pattern dialect is Perl-style with leftmost-first alternation, lazy and
// counted repetition, inline flags and capture groups, read the Unicode way:
// `\d` is a decimal digit (Nd), `\s` a White_Space character, `\b` a boundary
// between a word character (Alphabetic, combining mark, Nd, Pc, Join_Control)
// and anything else, so that a decomposed 'E' + U+0301 stays one word; `^`
// and `$` match only at the very start and end of the subject (no multi-line
// mode); (?i) uses Unicode simple case folding.
//
// A search sees only the subject it is given: to search inside a slice of a
// text, pass the slice, and `\b`, `^`, `$` will not look past its ends. All
// offsets are byte offsets into that subject, on character boundaries.
//
// A search is bounded: an input that would make the engine backtrack for too
// long counts as "no match" from there on (see regex_limit_hits()), never as a
// hang or a crash.
//
// Speed: the look-arounds that stand for `\b` and the Unicode `\d` cost the
// engine several times what its own `\b` and [0-9] cost. A subject that holds
// no character where the two read differently (most French text: see
// simple_forms.h) is searched with that simpler compiled form, which finds the
// same matches; the others with the exact form. Choosing reads the subject;
// a RegexSubjectScope lets every search over one text share that reading.
//
// Ownership and threads: a Regex is a cheap handle on an immutable compiled
// pattern; copies share it. Every const method may be called from any number
// of threads at once; each thread gets its own scratch space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vq::text {

// Bytes [start, end) of a subject.
struct ByteSpan {
  std::size_t start = 0;
  std::size_t end = 0;

  [[nodiscard]] std::size_t size() const { return end - start; }
  [[nodiscard]] bool empty() const { return end == start; }
  [[nodiscard]] std::string_view in(std::string_view subject) const { return subject.substr(start, end - start); }
  bool operator==(const ByteSpan&) const = default;
};

// One match: group 0 is the whole match, groups 1.. the capture groups.
class RegexMatch {
 public:
  explicit RegexMatch(std::vector<std::optional<ByteSpan>> groups) : groups_(std::move(groups)) {}

  [[nodiscard]] ByteSpan span() const { return *groups_.front(); }
  // The span of group `index`, or nullopt when the group did not take part in
  // the match or does not exist.
  [[nodiscard]] std::optional<ByteSpan> group(std::size_t index) const {
    return index < groups_.size() ? groups_[index] : std::nullopt;
  }
  // Number of groups, group 0 included.
  [[nodiscard]] std::size_t group_count() const { return groups_.size(); }

 private:
  std::vector<std::optional<ByteSpan>> groups_;
};

class Regex {
 public:
  // Compiles `pattern` once; the error is the engine's message, for instance
  // when a pattern is too large for the engine.
  [[nodiscard]] static std::expected<Regex, std::string> compile(std::string_view pattern);

  // The first match that starts at or after byte `start`; `\b` and look-behind
  // still see the bytes before `start`.
  // Requires: subject is valid UTF-8; start <= subject.size() on a character
  // boundary (otherwise: no match).
  [[nodiscard]] std::optional<RegexMatch> find(std::string_view subject, std::size_t start = 0) const;

  // Whether the pattern matches anywhere in the subject.
  [[nodiscard]] bool is_match(std::string_view subject) const;

  // Every non-overlapping match, left to right: whole-match spans, or the
  // matches with their groups. An empty match right where the previous match
  // ended is not reported; after an empty match the search moves on one
  // character.
  [[nodiscard]] std::vector<ByteSpan> find_all(std::string_view subject) const;
  [[nodiscard]] std::vector<RegexMatch> captures_all(std::string_view subject) const;
  // The first `count` of those spans: the search stops there.
  [[nodiscard]] std::vector<ByteSpan> find_first(std::string_view subject, std::size_t count) const;

  // Calls `on_callout(n)` each time an attempt reaches callout `(?Cn)`, in
  // the order the engine reaches them, over a search of the whole subject. A
  // pattern that ends in `(*FAIL)` is thus tried at every start position,
  // every alternative to its end: `(?:a(?C1)|b(?C2))(*FAIL)` tells in one
  // reading which of a and b occur. False when the search ended early, on the
  // engine's limits or on a match, so that the calls made tell only part.
  // Requires: subject is valid UTF-8.
  [[nodiscard]] bool each_callout(std::string_view subject,
                                  const std::function<void(std::uint32_t)>& on_callout) const;

  // Number of capture groups, group 0 not counted.
  [[nodiscard]] std::size_t capture_count() const;

  // The pattern as given to compile().
  [[nodiscard]] const std::string& pattern() const;

  struct Compiled;

 private:
  explicit Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<const Compiled> compiled_;
};

// While it lives, the searches made on this thread over `text`, or over any
// slice of it, take the pattern form that suits the text without reading the
// text again to choose it, nor have the engine check its UTF-8 again: a
// detection runs dozens of patterns over one text.
// Scopes nest; each serves the thread that made it.
// Requires: the bytes of `text` do not change while this value lives.
struct RegexScopeAccess;

class RegexSubjectScope {
 public:
  explicit RegexSubjectScope(std::string_view text);
  RegexSubjectScope(const RegexSubjectScope&) = delete;
  RegexSubjectScope& operator=(const RegexSubjectScope&) = delete;
  ~RegexSubjectScope();

 private:
  friend struct Regex::Compiled;
  friend struct RegexScopeAccess;
  // Whether `subject` takes the simple form, as `scope` or one enclosing it
  // knows; nullopt when none does.
  [[nodiscard]] static std::optional<bool> known_simple(const RegexSubjectScope* scope, std::string_view subject);
  // Whether `subject` is known to be valid UTF-8 (PCRE2 accepted it, or a
  // slice of it between characters), so that PCRE2 need not check it again.
  [[nodiscard]] static bool known_valid(std::string_view subject);
  static void note_valid(std::string_view subject);

  const char* begin_;
  const char* end_;
  bool simple_ = false;
  mutable bool utf_valid_ = false;
  const RegexSubjectScope* outer_;
};

// `text` written so that the engine reads every character literally.
[[nodiscard]] std::string regex_escape(std::string_view text);

// How many searches, in this process, stopped early on the engine's work or
// stack limit (each counted as "no further match").
[[nodiscard]] std::uint64_t regex_limit_hits();

}  // namespace vq::text
