/*
 * Prepares both sides of the search for values left in an Office output: what to look for and
 * where to look. The values added here and the texts read back all go through normalize_for_match,
 * and a change to one side alone would make matches fail silently.
 */
#include "office_output.h"

#include <variant>

#include "vq/office/office_document.h"
#include "vq/office/shown_texts.h"
#include "export_verification.h"

namespace vq::pipeline {

std::vector<std::string> office_checked_values(std::span<const records::Detection* const> selected,
                                               std::span<const std::string> terms) {
  std::vector<std::string> values = checked_values(selected);
  for (const records::Detection* detection : selected) {
    if (detection->cell && !detection->area) values.push_back(normalize_for_match(detection->text));
  }
  // Added whether or not a detection is selected, so a term is searched for even when the
  // selection is empty.
  for (const std::string& term : terms) values.push_back(normalize_for_match(term));
  return values;
}

std::expected<std::vector<ShownText>, std::string> office_shown_texts(std::span<const std::byte> written,
                                                                      std::uint8_t kind) {
  auto document = office::open_office_document(written, kind);
  if (!document) return std::unexpected(document.error());
  std::vector<ShownText> shown;
  {
    // The newline keeps neighbouring blocks apart: "ab" and "cd" give "ab\ncd", not "abcd". An
    // empty text does not end the loop, only a missing one does. The scope frees the joined text
    // before the package is walked.
    std::string blocks;
    for (std::size_t index = 0;; ++index) {
      const std::optional<std::string> text = office::document_block_text(*document, index);
      if (!text) break;
      if (!blocks.empty()) blocks += '\n';
      blocks += *text;
    }
    shown.push_back({ShownPlace::document, 0, normalize_for_match(blocks), {}});
  }
  // A document whose form is not a package stops at its blocks. Assigning a new vector to
  // segments, unlike clear(), lets go of its storage.
  if (office::Package* package = std::get_if<office::Package>(&document->form)) {
    // The blocks are read: the rest needs the entries and the events only.
    package->segments = std::vector<office::TextSegment>();
    office::for_each_package_shown_text(*package, [&shown](std::string text) {
      shown.push_back({ShownPlace::document, 0, normalize_for_match(text), {}});
    });
    // These texts keep their place, so that a value found in one can be located.
    for (const office::PlacedText& place : office::package_places(*package)) {
      shown.push_back({ShownPlace::document, 0, normalize_for_match(place.text), {}, place.where});
    }
  }
  return shown;
}

}  // namespace vq::pipeline
