// The simple form of a pattern (PCRE2's own \b, ASCII \d) must find exactly
// what the exact form finds: checked here against the exact form compiled on
// its own, over random texts that mix the characters where the two word
// classes differ with ordinary French text.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "regex_dialect.h"
#include "simple_forms.h"
#include "vq/text/regex.h"

namespace vq::text {
namespace {

// The exact form alone, walked as Regex walks: an empty match right where
// the previous one ended is skipped, and after an empty match the search
// moves on one character.
class ExactForm {
 public:
  explicit ExactForm(std::string_view pattern) {
    const std::string text = detail::translate_dialect(pattern).text;
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                          PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr);
    data_ = pcre2_match_data_create(32, nullptr);
  }
  ExactForm(const ExactForm&) = delete;
  ExactForm& operator=(const ExactForm&) = delete;
  ~ExactForm() {
    pcre2_match_data_free(data_);
    pcre2_code_free(code_);
  }

  [[nodiscard]] bool compiled() const { return code_ != nullptr; }

  // Every match as its groups' spans, -1 for a group left out.
  [[nodiscard]] std::vector<std::vector<long>> all(std::string_view subject) const {
    std::vector<std::vector<long>> out;
    std::size_t pos = 0;
    std::size_t last_end = std::string_view::npos;
    while (pos <= subject.size()) {
      const std::vector<long> m = at(subject, pos);
      if (m.empty()) break;
      const auto start = static_cast<std::size_t>(m[0]);
      const auto end = static_cast<std::size_t>(m[1]);
      if (start == end) {
        if (start != last_end) out.push_back(m);
        if (start >= subject.size()) break;
        pos = start + 1;
        while (pos < subject.size() && (static_cast<unsigned char>(subject[pos]) & 0xC0) == 0x80) ++pos;
        continue;
      }
      out.push_back(m);
      last_end = end;
      pos = end;
    }
    return out;
  }

  // The first match from `start`, or nothing.
  [[nodiscard]] std::vector<long> at(std::string_view subject, std::size_t start) const {
    const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0,
                               data_, nullptr);
    if (rc <= 0) return {};
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_);
    std::uint32_t groups = 0;
    pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &groups);
    std::vector<long> m;
    for (std::uint32_t g = 0; g <= groups; ++g) {
      m.push_back(ov[2 * g] == PCRE2_UNSET ? -1 : static_cast<long>(ov[2 * g]));
      m.push_back(ov[2 * g + 1] == PCRE2_UNSET ? -1 : static_cast<long>(ov[2 * g + 1]));
    }
    return m;
  }

 private:
  pcre2_code* code_ = nullptr;
  pcre2_match_data* data_ = nullptr;
};

std::vector<long> spans(const RegexMatch& m) {
  std::vector<long> out;
  for (std::size_t g = 0; g < m.group_count(); ++g) {
    const auto span = m.group(g);
    out.push_back(span ? static_cast<long>(span->start) : -1);
    out.push_back(span ? static_cast<long>(span->end) : -1);
  }
  return out;
}

// Pieces of text: plain ASCII and French letters, where both forms agree,
// and the characters where they do not.
const std::vector<std::string>& pieces() {
  static const std::vector<std::string> all = {
      "a", "Z", "de", "DURAND", "7", "12", "2024", " ", "  ", "\n", ",", ".", "-", "'", "_", "(", "n\xC2\xB0",
      "\xC3\xA9",               // é, precomposed: a letter under both
      "\xC3\x89",               // É
      "\xE2\x80\x99",           // ’
      "\xC2\xA0",               // no-break space
      "\xCC\x81",               // combining acute accent: ours only
      "\xC2\xB2",               // superscript two (No): PCRE2's only
      "\xE2\x80\x8D",           // zero-width joiner: ours only
      "\xE2\x80\xBF",           // undertie (Pc): ours only
      "\xD9\xA3",               // Arabic-Indic three: a digit outside ASCII
      "\xEF\xBC\x95",           // fullwidth five
      "\xE2\x92\xB6",           // circled A: Alphabetic, not a letter
      "\xE2\x85\xAB",           // Roman numeral twelve (Nl): both
      "\xF0\x9D\x90\x80",       // mathematical bold A, beyond the plane
  };
  return all;
}

std::string random_text(std::mt19937& rng, bool differing) {
  const std::vector<std::string>& all = pieces();
  // The first 20 pieces agree under both forms.
  const std::size_t agreeing = 20;
  std::uniform_int_distribution<std::size_t> length(0, 24);
  std::uniform_int_distribution<std::size_t> pick(0, (differing ? all.size() : agreeing) - 1);
  std::string out;
  for (std::size_t n = length(rng); n > 0; --n) out += all[pick(rng)];
  return out;
}

TEST(SimpleForms, FindWhatTheExactFormFindsOnMixedText) {
  const std::vector<const char*> patterns = {
      "\\b", "\\B", "\\b\\w+\\b", "\\b[A-Z]{2,}\\b", "(?i)\\bde\\b", "\\b\\d{2,4}\\b", "\\d+", "[\\d,]+",
      "[^\\d ]+", "\\b(\\d)\\B(\\d)?", "\\bn\xC2\xB0[ ]*(\\d+)", "(?:\\b|(?<=[.]))a", "x\\b|\\B\\d",
      "\\b[\\p{L}\\p{M}]+\\b", "\\B[\\p{L}]\\b",
  };
  std::mt19937 rng(20240518);
  for (const char* pattern : patterns) {
    const Regex re = Regex::compile(pattern).value();
    const ExactForm exact(pattern);
    ASSERT_TRUE(exact.compiled()) << pattern;
    for (int i = 0; i < 3000; ++i) {
      const std::string subject = random_text(rng, i % 2 == 1);
      // Every third subject is searched inside a scope over a longer text
      // that holds it, whose form may differ from its own.
      const std::string before = random_text(rng, i % 4 == 1);
      const std::string around = before + subject + random_text(rng, false);
      const std::string_view inside = std::string_view(around).substr(before.size(), subject.size());
      std::optional<RegexSubjectScope> outer;
      std::optional<RegexSubjectScope> own;
      std::string_view searched = subject;
      if (i % 3 == 1) {
        outer.emplace(around);
        searched = inside;
      } else if (i % 3 == 2) {
        own.emplace(subject);
      }
      std::vector<std::vector<long>> got;
      for (const RegexMatch& m : re.captures_all(searched)) got.push_back(spans(m));
      ASSERT_EQ(got, exact.all(subject)) << "pattern: " << pattern << "\nsubject: " << subject;
      ASSERT_EQ(re.is_match(searched), !exact.at(subject, 0).empty()) << pattern << "\nsubject: " << subject;
      // A search from an inner offset still reads the characters before it.
      std::size_t start = subject.size() / 2;
      while (start < subject.size() && (static_cast<unsigned char>(subject[start]) & 0xC0) == 0x80) ++start;
      const auto from = re.find(searched, start);
      ASSERT_EQ(from ? spans(*from) : std::vector<long>{}, exact.at(subject, start))
          << pattern << "\nsubject: " << subject << "\nstart: " << start;
    }
  }
}

struct AgreeCase {
  const char* why;
  std::string subject;
  bool agree;
};

TEST(SimpleForms, SubjectsWhereTheFormsMayDiffer) {
  const std::vector<AgreeCase> cases = {
      {"empty", "", true},
      {"ASCII letters, digits, '_' and punctuation", "Art. 12_b, n\xC2\xB0 5 : DURAND (x)", true},
      {"precomposed French letters and typographic signs",
       "\xC3\xA9t\xC3\xA9 \xC2\xAB l\xE2\x80\x99" "acte \xC2\xBB \xE2\x80\x94 \xE2\x82\xAC", true},
      {"a combining accent is a word character of ours only", "e\xCC\x81", false},
      {"a superscript digit is a word character of PCRE2's only", "m\xC2\xB2", false},
      {"a joiner is a word character of ours only", "a\xE2\x80\x8D" "b", false},
      {"connector punctuation other than '_'", "a\xE2\x80\xBF" "b", false},
      {"a digit outside ASCII is \\d but not [0-9]", "\xD9\xA3", false},
      {"a fullwidth digit", "\xEF\xBC\x95", false},
      {"an Alphabetic symbol that is not a letter", "\xE2\x92\xB6", false},
      {"a character beyond the plane is not looked up", "\xF0\x9D\x90\x80", false},
      {"a broken sequence", std::string("a\xC3"), false},
      {"a differing character after a long ASCII run", std::string(100, 'a') + "\xCC\x81", false},
  };
  for (const AgreeCase& c : cases) {
    EXPECT_EQ(detail::simple_forms_agree(c.subject), c.agree) << c.why;
  }
}

}  // namespace
}  // namespace vq::text
