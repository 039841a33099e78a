#include "vq/office/office_document.h"

#include <string_view>

#include "package/archive_reading.h"
#include "package/part_zones.h"
#include "package/text_lines.h"
#include "package/package_parts.h"
#include "workbook/workbook.h"
#include "vq/text/errors.h"

namespace vq::office {
namespace {

constexpr std::string_view kNotAnArchive =
    "Ce fichier n'est pas un document Office valide (archive illisible). S'il est protégé par un mot de passe, "
    "retirez la protection puis réessayez.";

std::string_view as_chars(const std::vector<std::byte>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

std::expected<Package, std::string> read_package(std::span<const std::byte> bytes, std::uint8_t kind,
                                                 std::vector<SensitiveColumns>& sensitive) {
  auto entries = read_archive(bytes);
  if (!entries) {
    if (entries.error().reason == ArchiveFailure::Reason::NotAnArchive) return std::unexpected(std::string(kNotAnArchive));
    return std::unexpected(text::step_error("Archive", entries.error().detail));
  }
  Package package;
  package.entries = std::move(*entries);

  const std::string_view main = main_part_name(kind);
  if (!find_entry(package.entries, main)) {
    return std::unexpected("Document " + std::string(package_extension(kind)) + " invalide : « " + std::string(main) +
                           " » est absent. Le fichier est peut-être chiffré par un mot de passe.");
  }

  const std::vector<std::size_t> related = related_outside_parts(kind, package.entries);
  std::vector<std::size_t> text_parts;
  for (auto next = next_text_part(kind, package.entries, 0, related); next;
       next = next_text_part(kind, package.entries, *next + 1, related)) {
    text_parts.push_back(*next);
  }
  sort_text_parts(kind, package.entries, text_parts);

  // Every part's events first, and the tags that open a zone counted in
  // them: the zones are then given their room once, at most one a tag,
  // rather than in a list that doubles (and holds its old room and its new
  // while it moves) as a sheet's inline strings come.
  package.parts.reserve(text_parts.size());
  std::size_t zone_tags = 0;
  for (const std::size_t index : text_parts) {
    const PackageEntry& entry = package.entries[index];
    std::size_t tags = 0;
    auto part = read_part_events(kind, entry.name, as_chars(entry.data), tags);
    if (!part) return std::unexpected(part.error());
    zone_tags += tags;
    package.parts.push_back(std::move(*part));
  }
  package.segments.reserve(zone_tags);
  for (std::uint32_t position = 0; position < package.parts.size(); ++position) {
    const XmlPart& part = package.parts[position];
    append_part_zones(kind, part, part_label(kind, part.name), position, package.segments);
  }
  if (kind == kExcelKind) {
    // Formula texts first, then the numbers of sensitive columns, whose
    // headers are found among the segments read so far.
    package.sheets = read_workbook_sheets(package.entries, package.parts);
    read_formula_string_cells(package.parts, package.sheets, package.segments);
    sensitive = read_sensitive_number_cells(package.entries, package.parts, package.sheets, package.segments);
  }
  // The zones were added one by one: the room their list doubled into is
  // given back before the analysis and the writing. Giving it back holds the
  // old room and the new at once, which costs more than it saves when little
  // is spare (the numbers of named columns are added into room taken for
  // them).
  const std::size_t spare = package.segments.capacity() - package.segments.size();
  if (spare > package.segments.size() / 8) package.segments.shrink_to_fit();
  return package;
}

}  // namespace

std::expected<OfficeDocument, std::string> open_office_document(std::span<const std::byte> bytes,
                                                                 std::uint8_t kind) {
  std::vector<SensitiveColumns> sensitive;
  return open_office_document(bytes, kind, sensitive);
}

std::expected<OfficeDocument, std::string> open_office_document(std::span<const std::byte> bytes, std::uint8_t kind,
                                                                std::vector<SensitiveColumns>& sensitive) {
  sensitive.clear();
  if (kind > kPowerPointKind) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return OfficeDocument{kind == kCsvKind ? read_csv_records(text) : read_text_lines(text)};
  }
  auto package = read_package(bytes, kind, sensitive);
  if (!package) return std::unexpected(package.error());
  return OfficeDocument{std::move(*package)};
}

namespace {

std::size_t block_count(const OfficeDocument& document) {
  if (const TextLines* text = document.text_lines()) return text->lines.size();
  return document.package()->segments.size() + document.package()->sheets.size();
}

// The block numbered `index`: the text document's line, or the package's
// segment, then sheet name, in that order; nothing past the last.
std::optional<records::Block> block_at(const OfficeDocument& document, std::size_t index) {
  const auto number = static_cast<std::uint32_t>(index);
  if (const TextLines* text = document.text_lines()) {
    if (index < text->lines.size()) return records::Block{number, {}, text->lines[index]};
    return std::nullopt;
  }
  const Package& package = *document.package();
  if (index < package.segments.size()) {
    const TextSegment& segment = package.segments[index];
    return records::Block{number, segment.label, segment.text()};
  }
  const std::size_t sheet = index - package.segments.size();
  if (sheet < package.sheets.size()) {
    return records::Block{number, std::string(kSheetNamesLabel), package.sheets[sheet].name};
  }
  return std::nullopt;
}

}  // namespace

std::vector<records::Block> document_blocks(const OfficeDocument& document) {
  std::vector<records::Block> blocks;
  const std::size_t count = block_count(document);
  blocks.reserve(count);
  for (std::size_t index = 0; index < count; ++index) blocks.push_back(*block_at(document, index));
  return blocks;
}

std::optional<std::string> document_block_text(const OfficeDocument& document, std::size_t index) {
  std::optional<records::Block> block = block_at(document, index);
  if (!block) return std::nullopt;
  return std::move(block->text);
}

}  // namespace vq::office
