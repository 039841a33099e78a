// Reading one text part: its events kept in order, and its text zones
// collected as they close.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "vq/office/office_document.h"
#include "package/package_parts.h"
#include "vq/office/xml_part.h"
#include "vq/text/unicode.h"
#include "package/xml_reader.h"
#include "package/part_zones.h"

namespace vq::office {
namespace {

constexpr std::string_view kPrintLabel = "En-têtes et pieds de page d'impression";

bool is_print_element(std::string_view local) {
  static constexpr std::array<std::string_view, 6> kNames = {"oddHeader",   "oddFooter", "evenHeader",
                                                             "evenFooter", "firstHeader", "firstFooter"};
  // Every element of a sheet comes through here, most of them "c", "v" or
  // "row": their length settles it.
  if (local.size() < kNames[0].size() || local.size() > kNames[5].size()) return false;
  return std::ranges::find(kNames, local) != kNames.end();
}

// The cells another workbook's values are copied into: a lookup range
// copied from another file may be a whole client list.
bool is_external_link_part(std::uint8_t kind, std::string_view name) {
  constexpr std::string_view kFolder = "xl/externalLinks/";
  return kind == kExcelKind && name.size() >= kFolder.size() && same_entry_name(name.substr(0, kFolder.size()), kFolder);
}

bool is_zone_element(std::uint8_t kind, bool external_link, std::string_view local) {
  if (local == "p" || local == "si" || local == "is" || local == "text") return true;
  if (external_link && local == "cell") return true;
  // A phonetic run reads the item's text aloud: its own zone, not part of
  // the cell's text.
  return kind == kExcelKind && (is_print_element(local) || local == "rPh");
}

// "text" holds the text itself in workbook comments and in the older form of
// presentation comments; deleted field codes are read like field codes.
bool is_run_element(std::uint8_t kind, bool external_link, std::string_view local) {
  if (local == "t" || local == "delText" || local == "instrText" || local == "delInstrText") return true;
  if (local == "text") return kind == kExcelKind || kind == kPowerPointKind;
  if (external_link && local == "v") return true;
  return kind == kExcelKind && is_print_element(local);
}

// Text deleted under revision tracking: Word shows it struck through where it
// stood, yet it is no longer part of the words around it.
bool is_deletion_element(std::uint8_t kind, std::string_view local) {
  return kind == kWordKind && (local == "del" || local == "moveFrom");
}

// The deleted texts of one open zone. They follow the zone's own text, each
// deletion behind a line break, so that neither a deleted name nor the words
// that now stand around it are glued to each other; each run keeps its event
// and is treated where it stands.
struct Deletions {
  std::uint32_t depth = 0;
  bool new_deletion = false;
  std::vector<TextPiece> pieces;
};

// The length of the print header or footer code at `at` ("&L", "&B",
// "&\"Arial,Gras\"", "&12", "&K00FF00"), 0 when none starts there.
std::size_t header_code_length(std::string_view text, std::size_t at) {
  constexpr std::string_view kLetterCodes = "LCRPNDTGFAZBIUEXYSOH";
  if (at + 1 >= text.size() || text[at] != '&') return 0;
  const char c = text[at + 1];
  const auto is_digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  if (c == '"') {
    const std::size_t close = text.find('"', at + 2);
    return close == std::string_view::npos ? 0 : close + 1 - at;
  }
  if (is_digit(at + 1)) {
    std::size_t end = at + 1;
    while (is_digit(end)) ++end;
    return end - at;
  }
  if (c == 'K') {
    // A colour: six hexadecimal digits, or a theme colour and its tint.
    const std::string_view colour = text.substr(at + 2, 6);
    const bool hex = colour.size() == 6 && colour.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos;
    const bool theme = colour.size() == 6 && is_digit(at + 2) && is_digit(at + 3) &&
                       (colour[2] == '+' || colour[2] == '-') && is_digit(at + 5) && is_digit(at + 6) &&
                       is_digit(at + 7);
    return hex || theme ? 8 : 2;
  }
  return kLetterCodes.find(c) != std::string_view::npos ? 2 : 0;
}

// A print header or footer cut at its codes: the codes and the texts between
// them are runs of the same event, written back in order, and a line break
// the reader inserts stands between a code and a text, so that a name after
// "&B" or an address after "&R" is a whole word of its own. "&&" is an
// ampersand of the text.
void append_header_pieces(std::string_view text, std::uint32_t event, std::vector<TextPiece>& pieces) {
  bool last_code = false;
  std::size_t start = 0;
  const auto flush = [&](std::size_t end, bool code) {
    if (end == start) return;
    if (!pieces.empty() && last_code != code) pieces.push_back({TextPiece::Kind::Inserted, 0, "\n"});
    pieces.push_back({TextPiece::Kind::Run, event, std::string(text.substr(start, end - start))});
    last_code = code;
    start = end;
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "&&") == 0) {
      i += 2;
      continue;
    }
    const std::size_t code = header_code_length(text, i);
    if (code == 0) {
      ++i;
      continue;
    }
    flush(i, false);
    // Codes that follow one another make one piece.
    std::size_t end = i + code;
    while (const std::size_t next = header_code_length(text, end)) end += next;
    flush(end, true);
    i = end;
  }
  flush(text.size(), false);
}

bool has_run(const TextSegment& segment) {
  return std::ranges::any_of(segment.pieces, [](const TextPiece& p) { return p.kind == TextPiece::Kind::Run; });
}

// At most as many events as the reader hands out for these bytes, counted
// in them: every markup event starts at its own '<', and every text event
// but one at the start follows the '>' that closes the markup before it.
// Markup takes three bytes at least and a text one, between two markups, so
// half the bytes bound the count too.
std::size_t event_bound(std::string_view bytes) {
  std::size_t bound = 1;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const char c = bytes[i];
    bound += static_cast<std::size_t>(c == '<') + static_cast<std::size_t>(c == '>' && bytes[i + 1] != '<');
  }
  if (n > 0 && bytes[n - 1] == '<') ++bound;
  return std::min(bound, n / 2 + 1);
}

std::string failure(std::string_view name, std::string_view detail) {
  return std::string(name) + " : XML illisible (" + std::string(detail) + ")";
}

}  // namespace

std::expected<XmlPart, std::string> read_xml_part(std::uint8_t kind, std::string_view name, std::string_view bytes,
                                                  std::string_view label, std::uint32_t part_position,
                                                  std::vector<TextSegment>& segments) {
  // The events view the part's own copy of its bytes.
  auto copy = std::make_shared<const std::string>(bytes);
  std::size_t zone_tags = 0;
  auto part = read_part_events(kind, name, *copy, zone_tags);
  if (!part) return part;
  append_part_zones(kind, *part, label, part_position, segments);
  part->bytes = std::move(copy);
  return part;
}

std::expected<XmlPart, std::string> read_part_events(std::uint8_t kind, std::string_view name, std::string_view bytes,
                                                     std::size_t& zone_tags) {
  const bool external_link = is_external_link_part(kind, name);
  XmlPart part{std::string(name), {}, {}};
  // A zone is kept only with a text of its own: no more zones than texts.
  std::size_t tags = 0;
  std::size_t texts = 0;
  // The list is allocated once, at a bound on its size counted in the
  // part's own bytes (never a count the part declares): less than the
  // copies and the spare room of a list that grows.
  part.events.reserve(event_bound(bytes));
  XmlReader reader(bytes);
  while (true) {
    auto next = reader.next();
    if (!next) return std::unexpected(failure(name, next.error()));
    if (!*next) break;
    XmlEvent& event = **next;
    if (event.kind == XmlEventKind::Doctype) {
      return std::unexpected(failure(name, "déclaration de type de document refusée"));
    }
    if (event.kind == XmlEventKind::StartTag) {
      tags += static_cast<std::size_t>(is_zone_element(kind, external_link, event.local_name()));
    } else {
      texts += static_cast<std::size_t>(event.kind == XmlEventKind::Text || event.kind == XmlEventKind::CData);
    }
    part.events.push_back(std::move(event));
  }
  zone_tags = std::min(tags, texts);
  return part;
}

void append_part_zones(std::uint8_t kind, const XmlPart& part, std::string_view label, std::uint32_t part_position,
                       std::vector<TextSegment>& segments) {
  const bool workbook = kind == kExcelKind;
  const bool external_link = is_external_link_part(kind, part.name);
  // Whether each open element is a run element, innermost last.
  std::vector<bool> open_runs;
  // Above 0 inside a workbook's print header or footer element.
  std::uint32_t print_depth = 0;
  std::vector<TextSegment> zones;
  std::vector<Deletions> deletions;  // one per open zone
  std::uint32_t shared_count = 0;
  // The open cell's tag, if any: its reference is read only for an inline
  // string.
  constexpr std::uint32_t kNoCell = UINT32_MAX;
  std::uint32_t cell_tag = kNoCell;

  const auto close_zone = [&] {
    TextSegment& zone = zones.back();
    std::vector<TextPiece>& deleted = deletions.back().pieces;
    // A zone that is all deleted text does not start with a line break.
    const std::size_t first = zone.pieces.empty() && !deleted.empty() ? 1 : 0;
    for (std::size_t i = first; i < deleted.size(); ++i) zone.pieces.push_back(std::move(deleted[i]));
    if (has_run(zone)) segments.push_back(std::move(zone));
    zones.pop_back();
    deletions.pop_back();
  };
  const auto add_piece = [&](TextPiece piece) {
    Deletions& deleted = deletions.back();
    if (deleted.depth == 0) {
      zones.back().pieces.push_back(std::move(piece));
      return;
    }
    if (deleted.new_deletion && piece.kind == TextPiece::Kind::Run) {
      deleted.pieces.push_back({TextPiece::Kind::Inserted, 0, "\n"});
      deleted.new_deletion = false;
    }
    if (!deleted.pieces.empty()) deleted.pieces.push_back(std::move(piece));
  };

  for (std::uint32_t number = 0; number < part.events.size(); ++number) {
    const XmlEvent& event = part.events[number];
    const std::string_view local = event.local_name();
    switch (event.kind) {
      case XmlEventKind::StartTag:
        if (workbook && local == "c") cell_tag = number;
        if (is_zone_element(kind, external_link, local)) {
          TextSegment zone;
          zone.part = part_position;
          const bool print = workbook && is_print_element(local);
          zone.label = print ? std::string(kPrintLabel) : std::string(label);
          if (workbook && local == "si") zone.shared_index = shared_count++;
          if (workbook && local == "is" && cell_tag != kNoCell) zone.cell = get_attribute(part.events[cell_tag], "r");
          zones.push_back(std::move(zone));
          deletions.emplace_back();
        } else if (!zones.empty() && is_deletion_element(kind, local)) {
          if (deletions.back().depth++ == 0) deletions.back().new_deletion = true;
        }
        open_runs.push_back(is_run_element(kind, external_link, local));
        if (workbook && is_print_element(local)) ++print_depth;
        break;
      case XmlEventKind::EndTag:
        if (!open_runs.empty()) open_runs.pop_back();
        if (workbook && is_print_element(local) && print_depth > 0) --print_depth;
        if (workbook && local == "c") cell_tag = kNoCell;
        if (is_zone_element(kind, external_link, local) && !zones.empty()) {
          close_zone();
        } else if (!zones.empty() && is_deletion_element(kind, local) && deletions.back().depth > 0) {
          --deletions.back().depth;
        }
        break;
      case XmlEventKind::EmptyTag:
        if (workbook && local == "si") ++shared_count;
        if (!zones.empty()) {
          if (local == "br" || local == "cr") {
            add_piece({TextPiece::Kind::Inserted, 0, "\n"});
          } else if (local == "tab") {
            add_piece({TextPiece::Kind::Inserted, 0, "\t"});
          }
        }
        break;
      case XmlEventKind::Text:
        if (!zones.empty() && !open_runs.empty() && open_runs.back()) {
          if (print_depth > 0) {
            append_header_pieces(unescape_text(event), number, zones.back().pieces);
          } else {
            add_piece({TextPiece::Kind::Run, number, unescape_text(event)});
          }
        }
        break;
      case XmlEventKind::CData:
        // Office shows a CDATA section inside a run like any text, taken
        // literally.
        if (!zones.empty() && !open_runs.empty() && open_runs.back()) {
          add_piece({TextPiece::Kind::Run, number, text::lossy_utf8(event.content())});
        }
        break;
      default:
        break;
    }
  }
  // A part may end with elements still open; their zones are read as if
  // closed there, innermost first.
  while (!zones.empty()) close_zone();
}

}  // namespace vq::office
