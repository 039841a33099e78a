#include "vq/text/regex.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace vq::text {
namespace {

Regex compiled(std::string_view pattern) {
  auto r = Regex::compile(pattern);
  EXPECT_TRUE(r.has_value()) << pattern << ": " << (r ? "" : r.error());
  return std::move(r).value();
}

std::vector<std::string> all_texts(const Regex& re, std::string_view subject) {
  std::vector<std::string> out;
  for (const ByteSpan& s : re.find_all(subject)) out.emplace_back(s.in(subject));
  return out;
}

struct DialectCase {
  const char* why;
  const char* pattern;
  const char* subject;
  std::vector<std::string> expected;
};

TEST(RegexDialect, MatchesAsTheDetectionPatternsExpect) {
  const std::vector<DialectCase> cases = {
      {"combining marks are word characters, so a decomposed word is not cut",
       "\\b[A-Z]{2,}\\b", "HE\xCC\x81LE\xCC\x80NE DURAND", {"DURAND"}},
      {"precomposed accents are word characters too", "\\bE\\b", "\xC3\x89" "E E", {"E"}},
      {"digits are word characters", "\\b12\\b", "a12 12 x12", {"12"}},
      {"connector punctuation is a word character", "\\bab\\b", "ab_c ab", {"ab"}},
      {"a zero-width joiner is a word character", "\\bab\\b", "ab\xE2\x80\x8D" "c ab", {"ab"}},
      {"\\B is the opposite boundary", "\\Bb\\B", "abc b", {"b"}},
      {"$ matches only at the very end, not before a final line feed", "a$", "a\n", {}},
      {"$ at the very end", "a$", "ba", {"a"}},
      {"^ only at the start: no multi-line mode", "^b", "a\nb", {}},
      {"\\s is White_Space: no-break space", "a\\sb", "a\xC2\xA0" "b", {"a\xC2\xA0" "b"}},
      {"\\s is White_Space: next line U+0085", "a\\sb", "a\xC2\x85" "b", {"a\xC2\x85" "b"}},
      {"\\s inside a negated class", "[^\\s&]+", "ab\xC2\xA0" "cd&e", {"ab", "cd", "e"}},
      {"\\d is any decimal digit", "\\d+", "x\xD9\xA3" "4", {"\xD9\xA3" "4"}},
      {"(?i) folds accented letters", "(?i)\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", {"\xC3\x89T\xC3\x89"}},
      {"an escaped backslash before b is not a boundary", "a\\\\b", "a\\b", {"a\\b"}},
      {"\\b inside a class is not rewritten", "[\\b]", "\b", {"\b"}},
      {"a ']' first in a class is a member", "[]a]+", "]a]", {"]a]"}},
      {"dot does not cross a line feed", "a.b", "a\nb axb", {"axb"}},
      {"leftmost-first alternation", "ab|abc", "abc", {"ab"}},
      {"lazy repetition", "a.*?b", "aXbXb", {"aXb"}},
  };
  for (const DialectCase& c : cases) {
    const Regex re = compiled(c.pattern);
    EXPECT_EQ(all_texts(re, c.subject), c.expected) << c.why << "\npattern: " << c.pattern << "\nsubject: " << c.subject;
  }
}

TEST(Regex, GroupsAreByteSpansAndUnsetGroupsAreEmpty) {
  const Regex re = compiled("(?i)\\[\\s*\\b(NOM)[ _\\-]?(\\d+)\\s*\\]|\\b(NOM)[ _\\-]?(\\d+)\\b");
  const std::string text = "« Voir [nom_12] et NOM 3. »";
  const auto m = re.find(text);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->span().in(text), "[nom_12]");
  EXPECT_EQ(m->group(1)->in(text), "nom");
  EXPECT_EQ(m->group(2)->in(text), "12");
  EXPECT_FALSE(m->group(3));
  EXPECT_FALSE(m->group(9));
  EXPECT_EQ(m->group_count(), 5u);
  EXPECT_EQ(re.capture_count(), 4u);

  const auto next = re.find(text, m->span().end);
  ASSERT_TRUE(next);
  EXPECT_FALSE(next->group(1));
  EXPECT_EQ(next->group(3)->in(text), "NOM");
  EXPECT_EQ(next->group(4)->in(text), "3");

  const auto all = re.captures_all(text);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].span(), next->span());
}

TEST(Regex, SearchFromAnOffsetStillSeesTheBytesBefore) {
  const Regex re = compiled("\\bde\\b");
  // Starting inside 'code', the boundary before 'de' is not there.
  EXPECT_FALSE(re.find("code", 2));
  // A slice passed as the subject has nothing before it.
  EXPECT_TRUE(re.find(std::string_view("code").substr(2)));
  EXPECT_FALSE(re.find("de", 3));
}

// Walking a long text with find(text, pos) used to let PCRE2 check the UTF-8
// of the rest of the text on every call: 20,000 matches over 1 MB took
// seconds. The walk must find what find_all finds, in about linear time.
TEST(Regex, WalkingALongTextWithFindIsNotQuadratic) {
  const Regex re = Regex::compile(R"(\bZorbec\b)").value();
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "Mme Zorbec, née à Évreux, demeurant là-bas ";
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<ByteSpan> walked;
  for (std::size_t pos = 0; auto m = re.find(text, pos);) {
    walked.push_back(m->span());
    pos = m->span().end;
  }
  const auto elapsed = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(walked, re.find_all(text));
  EXPECT_EQ(walked.size(), 20000u);
  EXPECT_LT(elapsed, std::chrono::milliseconds(1000));
}

TEST(Regex, EmptyMatchesMoveOnByOneCharacter) {
  const Regex re = compiled("x*");
  const std::string text = "\xC3\xA9xx\xC3\xA9";
  const std::vector<ByteSpan> expected = {{0, 0}, {2, 4}, {6, 6}};
  EXPECT_EQ(re.find_all(text), expected);
}

TEST(Regex, CompileErrorsAreReportedInFrench) {
  const auto r = Regex::compile("(abc");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Expression régulière impossible à compiler : ")) << r.error();
}

TEST(Regex, TooLargePatternIsAnErrorNotAnAbort) {
  std::string words;
  for (int i = 0; words.size() < 200'000; ++i) words += "mot" + std::to_string(i) + "|";
  words += "fin";
  EXPECT_FALSE(Regex::compile("\\b(?:" + words + ")\\b"));
}

TEST(Regex, EscapedTextIsReadLiterally) {
  const std::vector<std::string> texts = {"a.b", "(x)|[y]", "N° 1+2*3?", "\\b$^{2}", "l’été", "a b\tc"};
  for (const std::string& t : texts) {
    const Regex re = compiled(regex_escape(t));
    const std::string subject = "<" + t + ">";
    const auto m = re.find(subject);
    ASSERT_TRUE(m) << t;
    EXPECT_EQ(m->span().in(subject), t);
  }
}

TEST(Regex, RunawayBacktrackingStopsAtTheLimit) {
  // Exponential backtracking; no required literal lets PCRE2 reject it early.
  const Regex re = compiled("^(?:a|aa)*(?:a|aa)*(?:a|aa)*(?:a|aa)*\\d");
  const std::string text(200, 'a');
  const std::uint64_t before = regex_limit_hits();
  EXPECT_FALSE(re.is_match(text));
  EXPECT_GT(regex_limit_hits(), before);
}

TEST(Regex, SharedAcrossThreads) {
  const Regex re = compiled("\\b(\\d{2})/(\\d{2})\\b");
  std::vector<std::thread> threads;
  std::vector<int> found(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::string text;
      for (int i = 0; i < 500; ++i) text += "le 12/03 puis ";
      found[static_cast<std::size_t>(t)] = static_cast<int>(re.captures_all(text).size());
    });
  }
  for (auto& th : threads) th.join();
  for (int n : found) EXPECT_EQ(n, 500);
}

// The address space this process has mapped, in bytes.
std::size_t mapped_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmSize:")) return std::stoul(line.substr(7)) * 1024;
  return 0;
}

// Exits 0 when a thread that searches for the first time once memory has run
// out gets std::bad_alloc; 1 when memory could not be made to run out; 2 when
// the search went through all the same.
[[noreturn]] void first_search_after_memory_ran_out() {
  const Regex re = compiled("Dupont");
  std::mutex mutex;
  std::condition_variable changed;
  bool go = false;
  int outcome = -1;
  std::thread searcher([&] {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return go; });
    try {
      (void)re.find("Maître Dupont");
      outcome = 2;
    } catch (const std::bad_alloc&) {
      outcome = 0;
    }
    changed.notify_all();
  });
  const rlimit limit{mapped_bytes() + (1u << 20), RLIM_INFINITY};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(1);
  // Kept in a volatile, so that the compiler keeps every call.
  void* volatile taken = nullptr;
  const auto take = [&taken](std::size_t size) {
    void* block = std::malloc(size);
    taken = block;
    return block != nullptr;
  };
  for (const std::size_t size : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{256}, std::size_t{16}})
    while (take(size)) {
    }
  if (take(16)) std::_Exit(1);
  std::unique_lock lock(mutex);
  go = true;
  changed.notify_all();
  changed.wait(lock, [&] { return outcome >= 0; });
  std::_Exit(outcome);
}

// A search thread's scratch space is made on its first search. Once memory
// has run out, the C library aborted the whole process (and every document
// open in it) when it could not record that space's destructor; the search
// now fails with std::bad_alloc, which the commands answer in French.
TEST(RegexDeathTest, AThreadsFirstSearchAfterMemoryRanOutThrowsBadAllocInsteadOfAborting) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(first_search_after_memory_ran_out(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vq::text
