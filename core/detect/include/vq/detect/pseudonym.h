// How a pseudonym is written and read back: "[" prefix "_" number "]", as in
// "[PERSONNE_1]" or "[NUM_DOSSIER_2]". The prefix is a category's pseudonym
// prefix or the code of a profile or user field, made of 'A'-'Z' and '_'; a
// code keeps its underscores, so the number follows the last '_'. The number
// is decimal and counts from 1 within its prefix.
//
// Who reads what:
// - the output builder writes exactly this form (format_pseudonym);
// - the PDF restore takes a text object for a pseudonym only when its whole
//   text has exactly this form (read_pseudonym): it reads back labels the
//   writer drew, and any other text on the page is the document's own;
// - the table restore reads the table's pseudonyms and running text more
//   loosely, on purpose, because people and tools alter them (other letter
//   case, brackets dropped, "-", a blank or nothing for the '_', accents on
//   the prefix's vowels, a "+" before the number): see vq/table/restore.h.
//   It shares the split at the last '_' (split_pseudonym).
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vq/detect/category.h"

namespace vq::detect {

// The two halves of a pseudonym, as views into the text they were read from.
struct PseudonymParts {
  std::string_view prefix;
  std::string_view number;  // the digits as written
};

// Whether `text` can be a pseudonym's prefix: not empty, only 'A'-'Z' and '_'.
[[nodiscard]] bool is_pseudonym_prefix(std::string_view text);

// "[PERSONNE_1]".
// Requires: is_pseudonym_prefix(prefix).
[[nodiscard]] std::string format_pseudonym(std::string_view prefix, std::uint64_t number);

// The prefix a finding's key numbers under: the part of the key before its
// first ':' when it is a pseudonym prefix (the code of a profile or user
// field, "NUM_DOSSIER"), otherwise the category's pseudonym prefix.
[[nodiscard]] std::string_view pseudonym_prefix(std::string_view key, Category category);

// The inside of a pseudonym, brackets taken off, split at its last '_': what
// comes before it and what comes after it, unchecked. nullopt without '_'.
[[nodiscard]] std::optional<PseudonymParts> split_pseudonym(std::string_view inside);

// The parts of a text that is exactly one pseudonym as format_pseudonym
// writes it, with any number of digits; nullopt for anything else, blanks or
// punctuation around it included.
[[nodiscard]] std::optional<PseudonymParts> read_pseudonym(std::string_view text);

}  // namespace vq::detect
