// PCRE2 behind vq::text::Regex: UTF + UCP, JIT when the machine allows it,
// scratch space per thread, bounded work per search. A pattern with word
// boundaries or digits is compiled twice: with the exact look-arounds and
// Unicode digits, and in a simple form with PCRE2's own \b and ASCII digits,
// which each search uses when its subject allows it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <atomic>
#include <memory>
#include <cassert>

#include "simple_forms.h"
#include "regex_dialect.h"
#include "vq/text/errors.h"
#include "vq/text/per_thread.h"
#include "vq/text/regex.h"
#include "vq/text/unicode.h"

namespace vq::text {

// One compiled form of a pattern.
struct Program {
  pcre2_code* code = nullptr;
  bool jit = false;
};

struct Regex::Compiled {
  Program exact;
  // With PCRE2's own \b and ASCII \d; code is nullptr when the pattern has
  // neither (or this form failed to compile): the exact form serves every
  // subject.
  Program simple;
  std::string pattern;
  std::uint32_t captures = 0;

  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() {
    pcre2_code_free(exact.code);
    pcre2_code_free(simple.code);
  }

  // The form to search `subject` with. Unless a scope already read it, the
  // test reads the whole subject, so callers make it once per subject, not
  // once per start position; with `read_limit`, a longer subject is not read
  // and takes the exact form.
  [[nodiscard]] const Program& program_for(std::string_view subject,
                                           std::size_t read_limit = std::string_view::npos) const;
};

namespace {

thread_local const RegexSubjectScope* t_scope = nullptr;

// The subject this thread last saw PCRE2 accept as UTF-8. Callers walk one
// long text with find(text, pos) in a loop; letting PCRE2 check the whole text
// again on every call would make that walk quadratic.
struct CheckedSubject {
  const char* data = nullptr;
  std::size_t size = 0;
};
thread_local CheckedSubject t_checked_subject;

bool starts_character(std::string_view text, std::size_t at) {
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

}  // namespace

bool RegexSubjectScope::known_valid(std::string_view subject) {
  if (subject.data() == nullptr) return false;
  if (subject.data() == t_checked_subject.data && subject.size() == t_checked_subject.size) return true;
  const char* begin = subject.data();
  const char* end = begin + subject.size();
  for (const RegexSubjectScope* scope = t_scope; scope != nullptr; scope = scope->outer_) {
    if (!scope->utf_valid_ || begin < scope->begin_ || end > scope->end_) continue;
    // A slice of valid UTF-8 that starts and ends between characters is
    // valid UTF-8.
    const std::string_view text(scope->begin_, static_cast<std::size_t>(scope->end_ - scope->begin_));
    return starts_character(text, static_cast<std::size_t>(begin - scope->begin_)) &&
           starts_character(text, static_cast<std::size_t>(end - scope->begin_));
  }
  return false;
}

// The searches' way to what the scopes of this thread know.
struct RegexScopeAccess {
  static bool known_valid(std::string_view subject) { return RegexSubjectScope::known_valid(subject); }
  static void note_valid(std::string_view subject) { RegexSubjectScope::note_valid(subject); }
};

void RegexSubjectScope::note_valid(std::string_view subject) {
  t_checked_subject = CheckedSubject{subject.data(), subject.size()};
  for (const RegexSubjectScope* scope = t_scope; scope != nullptr; scope = scope->outer_) {
    if (subject.data() == scope->begin_ && subject.data() + subject.size() == scope->end_) scope->utf_valid_ = true;
  }
}

std::optional<bool> RegexSubjectScope::known_simple(const RegexSubjectScope* scope, std::string_view subject) {
  const char* begin = subject.data();
  const char* end = subject.data() + subject.size();
  if (begin == nullptr) return std::nullopt;
  for (; scope != nullptr; scope = scope->outer_) {
    if (begin < scope->begin_ || end > scope->end_) continue;
    // A slice holds only characters of the text: where the text agrees, so
    // does the slice. Where it does not, the slice may still.
    if (scope->simple_) return true;
    if (begin == scope->begin_ && end == scope->end_) return false;
    return std::nullopt;
  }
  return std::nullopt;
}

RegexSubjectScope::RegexSubjectScope(std::string_view text)
    : begin_(text.data()), end_(text.data() + text.size()), outer_(t_scope) {
  const std::optional<bool> known = known_simple(outer_, text);
  simple_ = known ? *known : detail::simple_forms_agree(text);
  t_scope = this;
}

RegexSubjectScope::~RegexSubjectScope() { t_scope = outer_; }

const Program& Regex::Compiled::program_for(std::string_view subject, std::size_t read_limit) const {
  if (simple.code == nullptr) return exact;
  if (const std::optional<bool> known = RegexSubjectScope::known_simple(t_scope, subject)) {
    return *known ? simple : exact;
  }
  if (subject.size() > read_limit) return exact;
  return detail::simple_forms_agree(subject) ? simple : exact;
}

namespace {

// Bounds on one pcre2_match call. Both engines apply the match limit to each
// start position, not to the whole call, so it must stop a single attempt
// that walks a long run of words (a few thousand first names with no name in
// capitals after them would otherwise cost seconds, each start re-reading the
// rest of the run). The JIT counts far fewer steps than the interpreter for
// the same work: 1,000 JIT steps still let the first-name rule walk about 120
// first names, the name lists about 140 names, far beyond real text.
constexpr std::uint32_t kJitMatchLimit = 1'000;
constexpr std::uint32_t kInterpreterMatchLimit = 100'000;
constexpr std::uint32_t kDepthLimit = 100'000;
constexpr std::uint32_t kHeapLimitKib = 64 * 1024;
constexpr std::size_t kJitStackStart = 64 * 1024;
constexpr std::size_t kJitStackMax = 16 * 1024 * 1024;

std::atomic<std::uint64_t> g_limit_hits{0};

// Per-thread match contexts (limits, JIT stack), one for JIT-compiled
// patterns and one for the interpreter, and match data, grown to the largest
// group count seen on this thread.
class Scratch {
 public:
  Scratch() {
    stack_ = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
    context_ = make_context(kJitMatchLimit);
    interpreter_context_ = make_context(kInterpreterMatchLimit);
    if (context_ != nullptr && stack_ != nullptr) pcre2_jit_stack_assign(context_, nullptr, stack_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    pcre2_match_data_free(data_);
    pcre2_jit_stack_free(stack_);
    pcre2_match_context_free(context_);
    pcre2_match_context_free(interpreter_context_);
  }

  pcre2_match_context* context(bool jit) const { return jit ? context_ : interpreter_context_; }
  pcre2_jit_stack* jit_stack() const { return stack_; }

  pcre2_match_data* data(std::uint32_t captures) {
    const std::uint32_t pairs = captures + 1;
    if (data_ == nullptr || pairs > pairs_) {
      pcre2_match_data_free(data_);
      pairs_ = pairs < 16 ? 16 : pairs;
      data_ = pcre2_match_data_create(pairs_, nullptr);
    }
    return data_;
  }

 private:
  static pcre2_match_context* make_context(std::uint32_t match_limit) {
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    if (context != nullptr) {
      pcre2_set_match_limit(context, match_limit);
      pcre2_set_depth_limit(context, kDepthLimit);
      pcre2_set_heap_limit(context, kHeapLimitKib);
    }
    return context;
  }

  pcre2_match_context* context_ = nullptr;
  pcre2_match_context* interpreter_context_ = nullptr;
  pcre2_jit_stack* stack_ = nullptr;
  pcre2_match_data* data_ = nullptr;
  std::uint32_t pairs_ = 0;
};

Scratch& scratch() {
  static PerThread<Scratch> scratches;
  return scratches.get();
}

std::string engine_message(int code) {
  PCRE2_UCHAR buffer[256];
  const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (n < 0) return "erreur " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

bool is_limit_error(int rc) {
  return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
         rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT ||
         rc == PCRE2_ERROR_NOMEMORY;
}

// One pcre2_match call. Returns the ovector on a match, nullptr otherwise.
// `checked` says the subject was already found valid, so PCRE2 need not scan
// it again (which would make a left-to-right iteration quadratic).
// `valid`, when given, says afterwards whether PCRE2 accepted the subject.
const PCRE2_SIZE* run(const Program& program, std::string_view subject, std::size_t start, bool checked,
                      pcre2_match_data* data, Scratch& scratch, bool* valid = nullptr) {
  if (valid != nullptr) *valid = true;
  const std::uint32_t options = checked ? PCRE2_NO_UTF_CHECK : 0;
  const int rc = pcre2_match(program.code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                             start, options, data, scratch.context(program.jit));
  if (rc > 0) return pcre2_get_ovector_pointer(data);
  if (rc == PCRE2_ERROR_NOMATCH) return nullptr;
  if (is_limit_error(rc)) {
    g_limit_hits.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  // A UTF error or a bad offset: callers promise valid UTF-8 on boundaries.
  if (valid != nullptr) *valid = false;
  assert(false && "invalid UTF-8 subject or offset given to Regex");
  return nullptr;
}

RegexMatch to_match(const PCRE2_SIZE* ov, std::uint32_t captures) {
  std::vector<std::optional<ByteSpan>> groups(captures + 1);
  for (std::uint32_t g = 0; g <= captures; ++g) {
    if (ov[2 * g] != PCRE2_UNSET) groups[g] = ByteSpan{ov[2 * g], ov[2 * g + 1]};
  }
  return RegexMatch(std::move(groups));
}

// Calls `on_match(ovector)` for every non-overlapping match, left to right,
// until it returns false.
template <typename OnMatch>
void each_match(const Regex::Compiled& c, std::string_view subject, OnMatch on_match) {
  Scratch& s = scratch();
  pcre2_match_data* data = s.data(c.captures);
  if (data == nullptr) return;
  const Program& program = c.program_for(subject);
  std::size_t pos = 0;
  std::size_t last_end = std::string_view::npos;
  bool checked = RegexScopeAccess::known_valid(subject);
  while (pos <= subject.size()) {
    bool valid = false;
    const PCRE2_SIZE* ov = run(program, subject, pos, checked, data, s, &valid);
    if (!checked && valid) RegexScopeAccess::note_valid(subject);
    if (ov == nullptr) return;
    checked = true;
    const std::size_t start = ov[0];
    const std::size_t end = ov[1];
    if (start == end) {
      if (start != last_end && !on_match(ov)) return;
      if (start >= subject.size()) return;
      pos = char_boundary_at_or_after(subject, start + 1);
      continue;
    }
    if (!on_match(ov)) return;
    last_end = end;
    pos = end;
  }
}

}  // namespace

namespace {

// Compiles one translated form; on failure, `error` holds the engine's code.
pcre2_code* compile_form(const std::string& translated, int& error) {
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  if (context == nullptr) return nullptr;
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                                   PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C,
                                   &error, &offset, context);
  pcre2_compile_context_free(context);
  return code;
}

// Without JIT (no executable memory, unsupported CPU) the interpreter does
// the same work, only slower.
Program with_jit(pcre2_code* code) { return Program{code, pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0}; }

// Past this size find() searches with the exact form without reading the
// subject first, unless a scope did: callers that walk a long text with
// find(text, pos) would otherwise pay for the whole text at every step.
constexpr std::size_t kFindBoundaryTestLimit = 64 * 1024;

}  // namespace

std::expected<Regex, std::string> Regex::compile(std::string_view pattern) {
  const detail::TranslatedPattern exact = detail::translate_dialect(pattern);
  int error = 0;
  pcre2_code* code = compile_form(exact.text, error);
  if (code == nullptr) {
    if (error == 0) return std::unexpected("Expression régulière impossible à compiler : mémoire insuffisante");
    return std::unexpected(step_error("Expression régulière impossible à compiler", engine_message(error)));
  }
  auto compiled = std::make_shared<Compiled>();
  compiled->exact = with_jit(code);
  if (exact.has_simple_form) {
    // Only a speed-up: without it every subject takes the exact form.
    int ignored = 0;
    const detail::TranslatedPattern simple = detail::translate_dialect(pattern, detail::DialectForm::simple);
    if (pcre2_code* fast = compile_form(simple.text, ignored)) compiled->simple = with_jit(fast);
  }
  compiled->pattern = std::string(pattern);
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &compiled->captures);
  return Regex(std::move(compiled));
}


std::optional<RegexMatch> Regex::find(std::string_view subject, std::size_t start) const {
  if (start > subject.size()) return std::nullopt;
  Scratch& s = scratch();
  pcre2_match_data* data = s.data(compiled_->captures);
  if (data == nullptr) return std::nullopt;
  bool checked = RegexScopeAccess::known_valid(subject);
  // Without PCRE2's check the offset must still start a character.
  if (checked && start < subject.size() && (static_cast<unsigned char>(subject[start]) & 0xC0) == 0x80) {
    checked = false;
  }
  const Program& program = compiled_->program_for(subject, kFindBoundaryTestLimit);
  bool valid = false;
  const PCRE2_SIZE* ov = run(program, subject, start, checked, data, s, &valid);
  if (!checked && valid) RegexScopeAccess::note_valid(subject);
  if (ov == nullptr) return std::nullopt;
  return to_match(ov, compiled_->captures);
}

bool Regex::is_match(std::string_view subject) const {
  Scratch& s = scratch();
  pcre2_match_data* data = s.data(compiled_->captures);
  if (data == nullptr) return false;
  // The same subject asked about by many patterns is checked once.
  const bool checked = RegexScopeAccess::known_valid(subject);
  bool valid = false;
  const PCRE2_SIZE* ov = run(compiled_->program_for(subject), subject, 0, checked, data, s, &valid);
  if (!checked && valid) RegexScopeAccess::note_valid(subject);
  return ov != nullptr;
}

std::vector<ByteSpan> Regex::find_all(std::string_view subject) const {
  std::vector<ByteSpan> out;
  each_match(*compiled_, subject, [&](const PCRE2_SIZE* ov) {
    out.push_back(ByteSpan{ov[0], ov[1]});
    return true;
  });
  return out;
}

std::vector<ByteSpan> Regex::find_first(std::string_view subject, std::size_t count) const {
  std::vector<ByteSpan> out;
  if (count == 0) return out;
  each_match(*compiled_, subject, [&](const PCRE2_SIZE* ov) {
    out.push_back(ByteSpan{ov[0], ov[1]});
    return out.size() < count;
  });
  return out;
}

std::vector<RegexMatch> Regex::captures_all(std::string_view subject) const {
  std::vector<RegexMatch> out;
  const std::uint32_t captures = compiled_->captures;
  each_match(*compiled_, subject, [&](const PCRE2_SIZE* ov) {
    out.push_back(to_match(ov, captures));
    return true;
  });
  return out;
}

namespace {

int pass_callout(pcre2_callout_block* block, void* on_callout) {
  (*static_cast<const std::function<void(std::uint32_t)>*>(on_callout))(block->callout_number);
  return 0;  // go on matching
}

}  // namespace

bool Regex::each_callout(std::string_view subject, const std::function<void(std::uint32_t)>& on_callout) const {
  Scratch& s = scratch();
  pcre2_match_data* data = s.data(compiled_->captures);
  if (data == nullptr) return false;
  // A context of its own: the callout is set for this search only, and the
  // limits stay the engine's usual ones for the tries at each position.
  std::unique_ptr<pcre2_match_context, void (*)(pcre2_match_context*)> context(
      pcre2_match_context_create(nullptr), pcre2_match_context_free);
  if (!context) return false;
  const Program& program = compiled_->program_for(subject);
  pcre2_set_callout(context.get(), pass_callout, const_cast<std::function<void(std::uint32_t)>*>(&on_callout));
  if (s.jit_stack() != nullptr) pcre2_jit_stack_assign(context.get(), nullptr, s.jit_stack());
  pcre2_set_depth_limit(context.get(), kDepthLimit);
  pcre2_set_heap_limit(context.get(), kHeapLimitKib);
  const bool checked = RegexScopeAccess::known_valid(subject);
  const int rc = pcre2_match(program.code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                             checked ? PCRE2_NO_UTF_CHECK : 0, data, context.get());
  if (rc != PCRE2_ERROR_NOMATCH) {
    // A match ends the search before the rest of the subject was tried.
    if (is_limit_error(rc)) g_limit_hits.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  return true;
}

std::size_t Regex::capture_count() const { return compiled_->captures; }

const std::string& Regex::pattern() const { return compiled_->pattern; }

std::string regex_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // A backslash before any ASCII character that is not a letter or digit
    // makes it literal; letters, digits and non-ASCII bytes are literal as is.
    const bool alnum = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    if (u < 0x80 && !alnum) out += '\\';
    out += c;
  }
  return out;
}

std::uint64_t regex_limit_hits() { return g_limit_hits.load(std::memory_order_relaxed); }

}  // namespace vq::text
