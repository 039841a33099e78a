// The masked or pseudonymised copy of a Word, Excel or PowerPoint package,
// or of a text, Markdown or CSV file, written in memory from the document's
// bytes and the findings to treat.
//
// A package is read again, its text parts written back with the treated
// texts replaced, its side entries scrubbed (document properties,
// thumbnail, links, relationship targets) and a new archive written; a text
// file is rebuilt line by line. Pure functions of their arguments: nothing
// is cached, the source bytes are not changed; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/office/office_document.h"
#include "vq/records/output.h"

namespace vq::office {

// What an item receives when it has neither a generalised value nor, in
// pseudonymisation, a pseudonym: six U+2588 FULL BLOCK.
inline constexpr std::string_view kMaskText = "\u2588\u2588\u2588\u2588\u2588\u2588";

// The new document and its report: `zones`, the items taken, those that
// point nowhere included; `text_objects_rewritten`, the runs that received a
// replacement (0 for a text file); no warnings. `kind` is the pipeline's file kind (0 Word, 1 Excel,
// 2 PowerPoint, any other a text file); items read are `pseudonym`, `cell`,
// `general`, `block`, `start` and `end`. A generalised value wins over every
// overlapping item of its block that has none; an item with a cell replaces
// the whole cell. Items that point nowhere are counted and change nothing.
// `terms` are values the user asked to treat wherever a package stores
// them: each takes the replacement of the longest treated value that holds
// it as whole words ("Vintrac" in "Aurèle Vintrac"), else the mask, and is
// replaced like the items' values outside the blocks; the blocks themselves
// change only by the items, and a text file only by them.
// Fails with the reader's message, or "Archive : …" when the archive cannot
// be written. The items are taken over, as by the taking form below.
[[nodiscard]] std::expected<records::RedactionOutput, std::string> mask_office_package(
    std::span<const std::byte> bytes, std::uint8_t kind, std::vector<records::ReplacementItem> items,
    records::ExportMode mode, std::span<const std::string> terms = {});

// The same output, from `document` as open_office_document read it from
// `bytes` with `kind`, for a caller that has read them already.
[[nodiscard]] std::expected<records::RedactionOutput, std::string> mask_read_office_document(
    std::span<const std::byte> bytes, const OfficeDocument& document, std::uint8_t kind,
    std::span<const records::ReplacementItem> items, records::ExportMode mode,
    std::span<const std::string> terms = {});

// The same, from a document and items the call takes over: what the writing
// has done with (the items once sorted by place, then the document's parts)
// goes before the rest is written, which lowers its peak of memory.
[[nodiscard]] std::expected<records::RedactionOutput, std::string> mask_read_office_document(
    std::span<const std::byte> bytes, OfficeDocument&& document, std::uint8_t kind,
    std::vector<records::ReplacementItem> items, records::ExportMode mode,
    std::span<const std::string> terms = {});

// At most `count` characters (Unicode scalar values) of the text from
// character `start` on; shorter or empty where the text ends first.
// Requires: text is valid UTF-8.
[[nodiscard]] std::string char_substring(std::string_view text, std::size_t start, std::size_t count);

}  // namespace vq::office
