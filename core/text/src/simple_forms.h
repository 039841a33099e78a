// Whether the simple form of a pattern (PCRE2's own word boundary, ASCII
// digits) finds what the exact form finds on a given subject.
//
// Our `\b` sits between a word character (Alphabetic, combining mark, Nd, Pc,
// Join_Control) and anything else; PCRE2's, under UCP, between \w (letters,
// numbers, '_') and \W. The two classes hold the same ASCII characters and
// differ only on a few others: combining marks, other numbers such as '²',
// the join controls, connector punctuation other than '_', and the rare
// letter-like symbols that are Alphabetic without being letters. On a subject
// that holds none of these, every position is a boundary under both or under
// neither. Likewise `\d` and [0-9] differ only on decimal digits outside
// ASCII. On a subject that holds none of these characters, the simple form
// finds exactly the same matches.
//
// The table of differing characters is asked of the engine's own property
// tables, one block of code points at a time when a subject first holds one
// (concurrent first callers wait for it), and only read afterwards: safe to
// call from any number of threads.
#pragma once

#include <string_view>

namespace vq::text::detail {

// True when no character of `subject` is a word character under one
// definition and not under the other, nor a decimal digit outside ASCII.
// Characters outside the Basic
// Multilingual Plane, and bytes that do not form UTF-8, count as differing:
// the answer may be false for a subject where the forms would agree, never
// true for one where they would not.
[[nodiscard]] bool simple_forms_agree(std::string_view subject);

}  // namespace vq::text::detail
