// The pieces a profile field's expression is made of around the field's own
// words, shared by the expression itself and by the one reading that tells
// which fields may match a text (routine_field_words.h): both must read the
// same text the same way.
//
// Constants only: safe from any thread.
#pragma once

#include <string_view>

namespace vq::detect::detail {

// Number words that may stand before or after a label.
inline constexpr std::string_view kLabelPrefix =
    R"re((?:n[°º]|no\.|num[ée]ro|r[ée]f\.?|r[ée]f[ée]rence|identifiant|code))re";
// Blanks, an optional colon, blanks, then at most one line break and blanks.
inline constexpr std::string_view kSeparator = R"re([ ]*:?[ ]*(?:\r?\n[ ]*)?)re";
// The end of the label words: a word boundary, or a last character that
// cannot continue a word. A bare \b would refuse every label that ends on
// punctuation when a blank follows: 'R.G. 21/01234' would read no value, and
// a user's words such as 'dossier n°' would never match.
inline constexpr std::string_view kLabelEnd =
    R"re((?:\b|(?<=[^\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}])))re";
// A weak field: between the number words and the label words.
inline constexpr std::string_view kWeakConnector = R"re([ ]+(?:de[ ]+(?:la[ ]+|l['’])?|d['’]|du[ ]+|des[ ]+)?)re";
// A weak field: between the label words and number words after them.
inline constexpr std::string_view kWeakTail = R"re([ ]*,?[ ]*)re";

}  // namespace vq::detect::detail
