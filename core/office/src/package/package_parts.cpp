/*
 * Chooses, orders and labels the package entries that are read for text, from their names and the
 * main part's relationships. related_outside_parts finds the parts outside the kind's folder, and
 * its sorted result feeds next_text_part, which a caller steps through the archive.
 * sort_text_parts then puts the collected indices in reading order, and part_label names each part
 * for the user. The name comparisons at the base of the lookups ignore ASCII case.
 */
#include "package/package_parts.h"

#include <algorithm>
#include <array>

#include "vq/text/unicode.h"
#include "package/xml_reader.h"

namespace vq::office {
namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string_view file_name(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The empty result marks a kind that is no package. Other functions here test for it before they
// do anything else.
std::string_view kind_folder(std::uint8_t kind) {
  switch (kind) {
    case kWordKind:
      return "word/";
    case kExcelKind:
      return "xl/";
    case kPowerPointKind:
      return "ppt/";
    default:
      return {};
  }
}

// Parts that never hold text the user wrote: styles, themes, fonts and
// settings.
bool is_excluded_file(std::string_view name) {
  // Matched as prefixes so that numbered files such as "theme1.xml" are caught too.
  static constexpr std::array<std::string_view, 10> kPrefixes = {
      "styles",   "theme",     "fontTable", "settings",    "webSettings",
      "numbering", "presProps", "viewProps", "tableStyles", "calcChain",
  };
  const std::string_view file = file_name(name);
  return std::ranges::any_of(kPrefixes, [&](std::string_view prefix) { return starts_with_ci(file, prefix); });
}

bool is_xml_part_name(std::string_view name) { return ends_with_ci(name, ".xml") && !is_excluded_file(name); }

bool is_inside_folder(std::uint8_t kind, std::string_view name) {
  const std::string_view folder = kind_folder(kind);
  // An empty folder would be a prefix of every name, hence the first test.
  return !folder.empty() && starts_with_ci(name, folder);
}

// The entry name a relationship target designates: relative to the source
// part's folder, or to the package root when it starts with '/'; nothing
// when it climbs above the root.
std::optional<std::string> resolve_target(std::string_view source_folder, std::string_view target) {
  // Works as a stack of path segments: a name is pushed, ".." pops one, and "." and empty segments
  // are skipped. The views point into the arguments, so the name is joined before returning.
  std::vector<std::string_view> segments;
  const auto add_path = [&](std::string_view path) {
    while (!path.empty()) {
      const std::size_t slash = path.find('/');
      const std::string_view segment = path.substr(0, slash);
      path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
      if (segment.empty() || segment == ".") continue;
      if (segment == "..") {
        // Nothing is left to pop, so the path leaves the package and the whole target is given up.
        if (segments.empty()) return false;
        segments.pop_back();
      } else {
        segments.push_back(segment);
      }
    }
    return true;
  };
  // From "word/", the target "../extra/notes.xml" gives "extra/notes.xml". The target
  // "/extra/notes.xml" gives the same, since the source folder is not pushed for it.
  if (target.starts_with('/')) {
    if (!add_path(target)) return std::nullopt;
  } else if (!add_path(source_folder) || !add_path(target)) {
    return std::nullopt;
  }
  std::string name;
  for (const std::string_view segment : segments) {
    if (!name.empty()) name += '/';
    name += segment;
  }
  return name;
}

}  // namespace

bool same_entry_name(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return text::ascii_lower(x) == text::ascii_lower(y); });
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && same_entry_name(text.substr(0, prefix.size()), prefix);
}

bool ends_with_ci(std::string_view text, std::string_view suffix) {
  // The size test must come first: with a longer suffix the subtraction would wrap round and
  // substr would throw.
  return text.size() >= suffix.size() && same_entry_name(text.substr(text.size() - suffix.size()), suffix);
}

std::optional<std::size_t> find_entry(std::span<const PackageEntry> entries, std::string_view name) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (same_entry_name(entries[i].name, name)) return i;
  }
  return std::nullopt;
}

std::string_view main_part_name(std::uint8_t kind) {
  switch (kind) {
    case kWordKind:
      return "word/document.xml";
    case kExcelKind:
      return "xl/workbook.xml";
    case kPowerPointKind:
      return "ppt/presentation.xml";
    default:
      return {};
  }
}

std::string_view package_extension(std::uint8_t kind) {
  switch (kind) {
    case kWordKind:
      return "docx";
    case kExcelKind:
      return "xlsx";
    case kPowerPointKind:
      return "pptx";
    default:
      return {};
  }
}

std::vector<std::size_t> related_outside_parts(std::uint8_t kind, std::span<const PackageEntry> entries) {
  std::vector<std::size_t> related;
  const auto main = find_entry(entries, main_part_name(kind));
  if (!main) return related;
  const std::string_view main_name = entries[*main].name;
  const std::string_view folder = main_name.substr(0, main_name.size() - file_name(main_name).size());
  // For "word/document.xml" this looks up "word/_rels/document.xml.rels". Folder and file name are
  // taken from the entry as the archive spells it.
  const auto rels = find_entry(entries, std::string(folder) + "_rels/" + std::string(file_name(main_name)) + ".rels");
  if (!rels) return related;

  const auto& data = entries[*rels].data;
  XmlReader reader(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  // A relationship part that cannot be read adds nothing; the package is
  // judged on its text parts.
  while (true) {
    auto event = reader.next();
    // An error and the end of the part both stop the loop, and the targets found so far are kept.
    if (!event || !*event) break;
    const XmlEvent& tag = **event;
    // A document type declaration discards everything, including targets already collected.
    if (tag.kind == XmlEventKind::Doctype) return {};
    if ((tag.kind != XmlEventKind::StartTag && tag.kind != XmlEventKind::EmptyTag) ||
        tag.local_name() != "Relationship") {
      continue;
    }
    // An external target is an address outside the package, so it names no entry. Without the
    // attribute the target counts as internal.
    if (get_attribute(tag, "TargetMode") == "External") continue;
    const auto target = get_attribute(tag, "Target");
    if (!target) continue;
    const auto name = resolve_target(folder, *target);
    // Parts inside the kind's folder are left out because next_text_part finds them by name.
    if (!name || is_inside_folder(kind, *name) || !is_xml_part_name(*name)) continue;
    // Custom XML items are data stores of add-ins, not content Office shows.
    if (starts_with_ci(*name, "customXml/") || starts_with_ci(*name, "docProps/")) continue;
    // A target that matches no entry is passed over without an error.
    if (const auto index = find_entry(entries, *name)) related.push_back(*index);
  }
  // next_text_part does a binary search in this list, so it must be sorted. Two relationships may
  // name the same entry, and the duplicates then lie side by side for unique to drop.
  std::ranges::sort(related);
  const auto [first, last] = std::ranges::unique(related);
  related.erase(first, last);
  return related;
}

std::optional<std::size_t> next_text_part(std::uint8_t kind, std::span<const PackageEntry> entries,
                                          std::size_t position, std::span<const std::size_t> related) {
  if (kind_folder(kind).empty()) return std::nullopt;
  for (std::size_t i = position; i < entries.size(); ++i) {
    const std::string_view name = entries[i].name;
    // A caller resumes at the index returned plus one, so each entry is tested once and a part
    // comes out once even if both tests would accept it.
    if (is_inside_folder(kind, name) && is_xml_part_name(name)) return i;
    if (std::ranges::binary_search(related, i)) return i;
  }
  return std::nullopt;
}

std::uint32_t part_number(std::string_view name) {
  std::uint64_t value = 0;
  bool any = false;
  // Only the file name counts, not digits in the folders. "sheet12.xml" gives 12, and digits that
  // stand apart are joined: "a1b2.xml" also gives 12.
  for (const char c : file_name(name)) {
    if (c < '0' || c > '9') continue;
    any = true;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after every digit, so the 64-bit value cannot overflow before the limit is noticed.
    // 4294967295 is still returned, while 4294967296 gives 0.
    if (value > 0xFFFFFFFFu) return 0;
  }
  return any ? static_cast<std::uint32_t>(value) : 0;
}

std::tuple<std::uint32_t, std::uint32_t, std::string> part_sort_key(std::uint8_t kind, std::string_view name) {
  // The class for parts no rule below places, including those outside the kind's folder, so they
  // sort last.
  std::uint32_t part_class = 5;
  if (is_inside_folder(kind, name)) {
    switch (kind) {
      case kWordKind:
        if (same_entry_name(name, "word/document.xml")) {
          part_class = 0;
        } else if (contains(name, "header")) {
          part_class = 1;
        } else if (contains(name, "footer")) {
          part_class = 2;
        }
        break;
      case kExcelKind:
        if (ends_with_ci(name, "sharedStrings.xml")) {
          part_class = 0;
        } else if (starts_with_ci(name, "xl/worksheets/")) {
          part_class = 1;
        }
        break;
      case kPowerPointKind:
        if (starts_with_ci(name, "ppt/slides/")) {
          part_class = 0;
        } else if (starts_with_ci(name, "ppt/notesSlides/")) {
          part_class = 1;
        }
        break;
      default:
        break;
    }
  }
  // Tuples compare from left to right, so the number decides before the name: "slide2.xml" comes
  // before "slide10.xml", which plain name order would reverse.
  return {part_class, part_number(name), std::string(name)};
}

void sort_text_parts(std::uint8_t kind, std::span<const PackageEntry> entries, std::vector<std::size_t>& indices) {
  // Keys are built once for all entries, not only the text parts, so that an entry's index is also
  // its key's index. Every value in `indices` must therefore be a valid index into `entries`.
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> keys;
  keys.reserve(entries.size());
  for (const PackageEntry& entry : entries) keys.push_back(part_sort_key(kind, entry.name));
  std::ranges::stable_sort(indices, [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
}

std::string part_label(std::uint8_t kind, std::string_view name) {
  if (kind_folder(kind).empty()) return {};
  // Tested before the kind's own rules, so a part reached through a relationship gets this label
  // whatever its name says.
  if (!is_inside_folder(kind, name)) return "Autre contenu";
  const auto number = [&] { return std::to_string(part_number(name)); };
  switch (kind) {
    case kWordKind:
      if (same_entry_name(name, "word/document.xml")) return "Document";
      if (contains(name, "header")) return "En-tête";
      if (contains(name, "footer")) return "Pied de page";
      if (contains(name, "footnotes")) return "Notes de bas de page";
      if (contains(name, "endnotes")) return "Notes de fin";
      if (contains(name, "comments")) return "Commentaires";
      return "Autre contenu";
    case kExcelKind:
      if (ends_with_ci(name, "sharedStrings.xml")) return "Cellules";
      if (starts_with_ci(name, "xl/worksheets/")) return "Feuille " + number();
      // Both spellings are needed because this search respects case: "threadedComments" has a
      // capital C and does not contain "comments".
      if (contains(name, "comments") || contains(name, "threadedComments")) return "Commentaires";
      return "Autre contenu";
    default:
      // Only PowerPoint gets here, since text kinds returned at the top. The number is that of the
      // file name, so "slide3.xml" is labelled "Diapositive 3" wherever the slide stands in the
      // show.
      if (starts_with_ci(name, "ppt/slides/")) return "Diapositive " + number();
      if (starts_with_ci(name, "ppt/notesSlides/")) return "Notes de la diapositive " + number();
      if (contains(name, "comment")) return "Commentaires";
      if (contains(name, "slideMaster") || contains(name, "slideLayout")) return "Masques des diapositives";
      return "Autre contenu";
  }
}

}  // namespace vq::office
