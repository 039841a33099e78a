// Assembly and once-only compilation of the detection patterns.
#include "vq/detect/patterns.h"

#include <string>
#include <vector>

#include "pattern_texts.h"
#include "vq/text/errors.h"

namespace vq::detect {
namespace {

// Turns the pattern templates into compiled regexes, each set built at the first call of its
// accessor and then kept. A template goes through fill, which pastes the pieces in, then through
// compile_or_die, where a refused pattern is a fatal error. The accessors at the end return
// references to function-local statics, so they can be called in any order and from any thread.
struct Piece {
  std::string_view name;  // as written between braces in a template
  std::string text;
};

// Pastes every {NAME} of a known piece; other braces (repetition counts) stay.
std::string fill(std::string_view templ, const std::vector<Piece>& pieces) {
  std::string out;
  out.reserve(templ.size() * 2);
  std::size_t i = 0;
  while (i < templ.size()) {
    if (templ[i] == '{') {
      const std::size_t close = templ.find('}', i);
      if (close != std::string_view::npos) {
        const std::string_view name = templ.substr(i + 1, close - i - 1);
        const Piece* piece = nullptr;
        for (const Piece& p : pieces) {
          if (p.name == name) piece = &p;
        }
        if (piece != nullptr) {
          // Pasted text is not scanned again: a piece must have its own {NAME}s filled before it
          // gets here.
          out += piece->text;
          i = close + 1;
          continue;
        }
      }
    }
    // '{2,}' ends up here: '2,' names no piece, so the brace is copied as it is and the scan goes
    // on with '2'.
    out += templ[i++];
  }
  return out;
}

// The value is taken straight after the check, so this relies on fatal_error not returning.
text::Regex compile_or_die(std::string_view name, const std::string& pattern) {
  auto compiled = text::Regex::compile(pattern);
  if (!compiled) {
    text::fatal_error(text::step_error("motif de détection « " + std::string(name) + " »", compiled.error()));
  }
  return std::move(compiled).value();
}

// Names are joined unescaped: a regex metacharacter in one would be read as syntax.
std::string first_name_choice() {
  std::string out;
  for (const std::string_view name : FIRST_NAMES) {
    if (!out.empty()) out += '|';
    out += name;
  }
  return out;
}

std::vector<Piece> pattern_pieces() {
  std::vector<Piece> pieces = {
      {"UPPER", std::string(detail::kUpper)},
      {"LOWER", std::string(detail::kLower)},
      {"NAME_GAP", std::string(detail::kNameGap)},
      {"LONE_DIGIT", std::string(detail::kLoneDigit)},
      {"PERSON_LABEL", std::string(detail::kPersonLabel)},
  };
  // The order matters: NAME_WORD needs UPPER and LOWER, and NAME_RUN needs NAME_WORD already
  // filled.
  pieces.push_back({"NAME_WORD", fill(detail::kNameWordTemplate, pieces)});
  pieces.push_back({"CAPS_WORD", fill(detail::kCapsWordTemplate, pieces)});
  pieces.push_back({"NAME_RUN", fill(detail::kNameRunTemplate, pieces)});
  pieces.push_back({"FIRST_NAME_CHOICE", first_name_choice()});
  return pieces;
}

DetectionRegexes init_detection_regexes() {
  const std::vector<Piece> pieces = pattern_pieces();
  std::vector<text::Regex> r;
  r.reserve(detail::kDetectionTemplates.size());
  for (const detail::PatternTemplate& t : detail::kDetectionTemplates) {
    r.push_back(compile_or_die(t.name, fill(t.text, pieces)));
  }
  // Checks the count only. The record is filled by position, so templates and members must also
  // keep the same order.
  static_assert(detail::kDetectionTemplates.size() == kDetectionRegexCount);
  return DetectionRegexes{
      r[0],  r[1],  r[2],  r[3],  r[4],  r[5],  r[6],  r[7],  r[8],  r[9],  r[10],
      r[11], r[12], r[13], r[14], r[15], r[16], r[17], r[18], r[19], r[20], r[21],
      r[22], r[23], r[24], r[25], r[26], r[27], r[28], r[29], r[30], r[31], r[32],
  };
}

// This pattern spells out its letter ranges and holds no {NAME}, so it skips fill.
text::Regex build_court_town_regex() {
  return compile_or_die("court_town", std::string(detail::kCourtTownPattern));
}

text::Regex build_labelled_name_regex() {
  return compile_or_die("labelled_name", fill(detail::kLabelledNameTemplate, pattern_pieces()));
}

}  // namespace

const DetectionRegexes& DETECTION_REGEXES() {
  // A function-local static is built by exactly one thread; the others wait.
  static const DetectionRegexes regexes = init_detection_regexes();
  return regexes;
}

const text::Regex& COURT_TOWN_REGEX() {
  static const text::Regex regex = build_court_town_regex();
  return regex;
}

const text::Regex& LABELLED_NAME_REGEX() {
  static const text::Regex regex = build_labelled_name_regex();
  return regex;
}

}  // namespace vq::detect
