// Persons announced by the layout of correspondence: the header labels of an
// e-mail or a letter and the attendance and role labels of minutes and forms
// with the list after them, the author of a chat line, the first name after
// a greeting, and the name that signs a message after its closing formula.
#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <string>

#include "letters.h"
#include "name_lists.h"
#include "routine_passes.h"
#include "rules.h"
#include "vq/detect/propagation.h"
#include "vq/text/errors.h"
#include "written_names.h"

namespace vq::detect::routine {
namespace {

using detail::fold_word;
using detail::is_blank_gap;
using detail::is_capitalised_word;
using detail::is_capitals_word;
using detail::is_name_word;
using detail::is_written_first_name;
using detail::next_word;
using text::ByteSpan;

constexpr std::size_t kMaxNameWords = 4;
constexpr std::size_t kMaxListLines = 40;
constexpr std::size_t kSignatureLines = 3;

text::Regex compile_or_die(std::string_view name, std::string_view pattern) {
  auto compiled = text::Regex::compile(pattern);
  if (!compiled) text::fatal_error(text::step_error("motif « " + std::string(name) + " »", compiled.error()));
  return std::move(compiled).value();
}

// A label at the start of a line, then a colon: group 1 the label as
// written, group 2 the rest of its line. "Objet" is no such label.
const text::Regex& layout_label() {
  static const text::Regex re = compile_or_die(
      "libellé de correspondance",
      R"re((?:^|\n)[ \t]*(?:[-•*][ ]*)?((?i:de|[àa]|cc|cci|exp[ée]dit(?:eur|rice)|destinataires?|pr[ée]sent(?:\(e\))?e?s?|absent(?:\(e\))?e?s?|excus[ée](?:\(e\))?e?s?|r[ée]daction|r[ée]dact(?:eur|rice)|secr[ée]taire[ ]+de[ ]+s[ée]ance|signataires?|conduct(?:eur|rice)|assur[ée]e?|t[ée]moins?|d[ée]clarante?|victimes?|mise?[ ]+en[ ]+cause|parents?|responsables?[ ]+l[ée]ga(?:l|le|ux|les)|participant(?:\(e\))?e?s?|invit[ée](?:\(e\))?e?s?|copie[ ]+[àa]))[ ]*:[ ]*([^\n]*))re");
  return re;
}

// A chat line: a time, maybe after a date, then the author and a colon:
// '[12/03/2024 14:05] Nadia Benali : …', '12/03/2024, 14:05 - Nadia : …'.
// Group 1 is the author.
const text::Regex& chat_author() {
  static const text::Regex re = compile_or_die(
      "auteur d'un message",
      R"re((?:^|\n)[ \t]*\[?(?:\d{1,2}[/.\-]\d{1,2}[/.\-]\d{2,4},?[ ]+(?:[àa][ ]+)?)?\d{1,2}[:h]\d{2}(?::\d{2})?\]?[ ]*(?:-[ ]*)?([^\n:<>\[\]()0-9]{2,60}?)[ ]*:[ ])re");
  return re;
}

// A closing formula ending its line or followed by a comma: group 1 the
// rest of its line.
const text::Regex& closing_formula() {
  static const text::Regex re = compile_or_die(
      "formule de politesse",
      R"re((?:^|\n)[ \t]*(?i:(?:bien[ ]+|tr[èe]s[ ]+)?cordialement|bien[ ]+[àa][ ]+(?:vous|toi)|bonne[ ]+(?:journ[ée]e|soir[ée]e|fin[ ]+de[ ]+journ[ée]e|semaine|continuation)|belle[ ]+journ[ée]e|(?:(?:bien[ ]+)?sinc[èe]res[ ]+|meilleures[ ]+)?salutations(?:[ ]+distingu[ée]es)?|amicalement|amiti[ée]s|[àa][ ]+bient[ôo]t|respectueusement|bises|merci(?:[ ]+d'avance|[ ]+par[ ]+avance|[ ]+beaucoup)?)[ ]*[,.!]?[ ]*([^\n]*))re");
  return re;
}

// The matches of a pattern that opens on a line start ('(?:^|\n)'), over the
// lines that `may_match` lets through: one reading of a short line instead
// of the pattern tried at every line break of a long text.
std::vector<text::RegexMatch> line_matches(const text::Regex& re, std::string_view text,
                                           bool (*may_match)(std::string_view line)) {
  std::vector<text::RegexMatch> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (may_match(line)) {
      for (const text::RegexMatch& m : re.captures_all(line)) {
        std::vector<std::optional<ByteSpan>> groups;
        for (std::size_t g = 0; g < m.group_count(); ++g) {
          const std::optional<ByteSpan> span = m.group(g);
          groups.push_back(span ? std::optional<ByteSpan>(ByteSpan{span->start + start, span->end + start})
                                : std::nullopt);
        }
        out.emplace_back(std::move(groups));
      }
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  return out;
}

// A label ends within the first few words of its line.
bool may_hold_label(std::string_view line) { return line.substr(0, 48).find(':') != std::string_view::npos; }

// A chat line opens on a date or a time, maybe in brackets.
bool may_open_chat_line(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i < line.size() && (line[i] == '[' || (line[i] >= '0' && line[i] <= '9'));
}

// A closing formula stands on a short line, with at most a name after it.
bool may_close_a_message(std::string_view line) { return line.size() <= 96; }

// Folded words that greet the person named after them.
constexpr std::array<std::string_view, 10> kGreetings = {
    "bonjour", "bonsoir", "salut", "cher", "chere", "chers", "cheres", "hello", "coucou", "merci",
};

// The name words at the start of `s` (from byte `from` of text): one to four
// words written with their capital or in capitals, particles between them;
// a civility before them is passed over. Gives the span of the name, or
// none when `s` does not open on one, or when more follows on the line than
// the end of an entry (`entry` tells what may end it).
struct NameRun {
  ByteSpan span;
  std::size_t words = 0;
};

std::optional<NameRun> leading_name(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t pos = from;
  // Blanks, then maybe a civility the civility rule reads.
  std::optional<ByteSpan> w = next_word(text, pos);
  if (!w || w->end > to) return std::nullopt;
  for (std::size_t i = from; i < w->start; ++i) {
    if (text[i] != ' ' && text[i] != '\t') return std::nullopt;
  }
  if (detail::is_civility_word(fold_word(w->in(text)))) return std::nullopt;
  NameRun run;
  run.span.start = w->start;
  std::size_t end = w->start;
  std::size_t words = 0;
  while (w && w->end <= to && words < kMaxNameWords) {
    if (words > 0 && !is_blank_gap(text, end, w->start)) break;
    const std::string_view word = w->in(text);
    if (words > 0 && detail::is_name_particle_word(word)) {
      const std::optional<ByteSpan> after = next_word(text, w->end);
      if (!after || after->end > to || !is_blank_gap(text, w->end, after->start) || !is_name_word(after->in(text))) {
        break;
      }
      w = after;
      continue;
    }
    if (!is_name_word(word)) break;
    end = w->end;
    ++words;
    w = next_word(text, end);
  }
  if (words == 0) return std::nullopt;
  run.span.end = end;
  run.words = words;
  return run;
}

// Whether text[from, to) holds nothing but blanks and what may close an
// entry of a list or a signature line: a role after a dash, a parenthesis,
// an address between angle brackets, a comma.
bool ends_entry(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t i = from;
  while (i < to && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
  if (i >= to) return true;
  const std::string_view rest = text.substr(i, to - i);
  return rest.starts_with("(") || rest.starts_with("<") || rest.starts_with("[") || rest.starts_with("-") ||
         rest.starts_with("\u2013") || rest.starts_with("\u2014") || rest.starts_with("|") || rest.starts_with(",") ||
         rest.starts_with("/") || rest.starts_with(";");
}

void add_person(std::vector<Finding>& findings, std::string_view text, ByteSpan name, std::string_view reason,
                detail::FoundSpans& found) {
  if (found.overlaps(name.start, name.end)) return;
  const std::size_t before = findings.size();
  detect_person_names(findings, text, name.start, name.in(text), reason);
  for (std::size_t i = before; i < findings.size(); ++i) found.add(findings[i].start, findings[i].end);
}

// The entries of a list on text[from, to), apart by commas, semicolons or
// 'et': each one that opens on a name gives that name.
void list_entries(std::vector<Finding>& findings, std::string_view text, std::size_t from, std::size_t to,
                  std::string_view reason, detail::FoundSpans& found) {
  std::size_t start = from;
  while (start < to) {
    std::size_t end = start;
    while (end < to && text[end] != ',' && text[end] != ';') {
      if (text.substr(end, 4) == " et " && end + 4 <= to) break;
      ++end;
    }
    if (const std::optional<NameRun> run = leading_name(text, start, end);
        run && ends_entry(text, run->span.end, end)) {
      add_person(findings, text, run->span, reason, found);
    }
    start = end + (text.substr(end, 4) == " et " ? 4 : 1);
  }
}

std::size_t line_end(std::string_view text, std::size_t from) {
  const std::size_t nl = text.find('\n', from);
  return nl == std::string_view::npos ? text.size() : nl;
}

bool blank_line(std::string_view text, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r') return false;
  }
  return true;
}

// A line of a list under its label: blanks, maybe a bullet, then the entry.
std::size_t after_bullet(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t i = from;
  while (i < to && (text[i] == ' ' || text[i] == '\t')) ++i;
  for (const std::string_view bullet : {"-", "*", "\u2022", "\u2013"}) {
    if (text.substr(i, bullet.size()) == bullet && i + bullet.size() <= to) {
      i += bullet.size();
      break;
    }
  }
  return i;
}

void layout_label_pass(std::vector<Finding>& findings, std::string_view text, detail::FoundSpans& found) {
  for (const text::RegexMatch& m : line_matches(layout_label(), text, may_hold_label)) {
    const ByteSpan label = required_group(m, 1);
    const ByteSpan rest = required_group(m, 2);
    const std::string reason = fmt::format("Nom annoncé par « {} »", label.in(text));
    if (!blank_line(text, rest.start, rest.end)) {
      list_entries(findings, text, rest.start, rest.end, reason, found);
      continue;
    }
    // The list on the lines below the label, up to a blank line or the
    // next label.
    std::size_t line = rest.end + 1;
    for (std::size_t n = 0; n < kMaxListLines && line < text.size(); ++n) {
      const std::size_t end = line_end(text, line);
      if (blank_line(text, line, end) || text.substr(line, end - line).find(':') != std::string_view::npos) break;
      list_entries(findings, text, after_bullet(text, line, end), end, reason, found);
      line = end + 1;
    }
  }
}

void chat_author_pass(std::vector<Finding>& findings, std::string_view text, detail::FoundSpans& found) {
  for (const text::RegexMatch& m : line_matches(chat_author(), text, may_open_chat_line)) {
    const ByteSpan author = required_group(m, 1);
    const std::optional<NameRun> run = leading_name(text, author.start, author.end);
    if (!run || !blank_line(text, run->span.end, author.end)) continue;
    // One word alone is a name only when it is a known first name.
    if (run->words == 1 && !is_written_first_name(run->span.in(text))) continue;
    add_person(findings, text, run->span, "Auteur d'un message", found);
  }
}

void greeting_pass(std::vector<Finding>& findings, std::string_view text, const detail::CapitalWords& words,
                   detail::FoundSpans& found) {
  for (const detail::CapitalWords::Word& entry : words.words()) {
    if (!entry.has(detail::CapitalWords::kFirstName) || !entry.before ||
        !is_blank_gap(text, entry.before->end, entry.span.start)) {
      continue;
    }
    const std::string greeting = fold_word(entry.before->in(text));
    if (std::find(kGreetings.begin(), kGreetings.end(), greeting) == kGreetings.end()) continue;
    const std::size_t to = line_end(text, entry.span.start);
    const std::optional<NameRun> run = leading_name(text, entry.span.start, to);
    if (!run) continue;
    // The name closes the greeting: a comma, an exclamation mark, a full
    // stop or the end of the line.
    std::size_t i = run->span.end;
    while (i < to && text[i] == ' ') ++i;
    if (i < to && text[i] != ',' && text[i] != '!' && text[i] != '.' && text[i] != '\r') continue;
    add_person(findings, text, run->span, "Prénom après une salutation", found);
  }
}

// A line that signs: a name, then at most a role after a dash or a comma.
bool signing_line(std::string_view text, std::size_t from, std::size_t to, NameRun& run) {
  const std::optional<NameRun> name = leading_name(text, after_bullet(text, from, to), to);
  if (!name || !ends_entry(text, name->span.end, to)) return false;
  if (name->words == 1 && !is_written_first_name(name->span.in(text))) return false;
  run = *name;
  return true;
}

void signature_pass(std::vector<Finding>& findings, std::string_view text, detail::FoundSpans& found) {
  constexpr std::string_view kReason = "Nom en signature d'un message";
  for (const text::RegexMatch& m : line_matches(closing_formula(), text, may_close_a_message)) {
    const ByteSpan rest = required_group(m, 1);
    NameRun run;
    if (!blank_line(text, rest.start, rest.end)) {
      if (signing_line(text, rest.start, rest.end, run)) add_person(findings, text, run.span, kReason, found);
      continue;
    }
    std::size_t line = rest.end + 1;
    for (std::size_t seen = 0; seen < kSignatureLines && line < text.size();) {
      const std::size_t end = line_end(text, line);
      if (!blank_line(text, line, end)) {
        ++seen;
        if (signing_line(text, line, end, run)) {
          add_person(findings, text, run.span, kReason, found);
          break;
        }
      }
      line = end + 1;
    }
  }
}

}  // namespace

void correspondence_passes(std::vector<Finding>& findings, std::string_view text, const detail::CapitalWords& words,
                           detail::FoundSpans& found) {
  layout_label_pass(findings, text, found);
  chat_author_pass(findings, text, found);
  greeting_pass(findings, text, words, found);
  signature_pass(findings, text, found);
}

}  // namespace vq::detect::routine
