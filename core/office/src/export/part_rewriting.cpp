/*
 * Writes an XML part back from its events with the edits, renames and treated terms applied; an
 * event that no rule changes is passed on as it was read. PartWriter makes one forward pass in
 * which start tags set the flags and depths that decide how the text after them is treated, and
 * end tags clear them, so the events must come in document order. add_segment_edits runs earlier
 * and fills the PartEdits that the writer only reads. A PartWriter serves a single write, whole or
 * in pieces, since its state and its output are used up by it.
 */
#include "export/part_rewriting.h"

#include <algorithm>
#include <array>
#include <functional>

#include "export/defined_names.h"
#include "export/markup_values.h"
#include "package/part_attributes.h"
#include "export/sheet_references.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

constexpr std::string_view kAuthor = "Auteur";

// Text under these elements takes the formula branch of text(), where names, sheet names and terms
// are rewritten with formula syntax in mind, not the plain substitution.
bool is_formula_element(std::string_view local) {
  static constexpr std::array<std::string_view, 7> kNames = {
      "f", "formula", "formula1", "formula2", "definedName", "calculatedColumnFormula", "totalsRowFormula"};
  return std::ranges::find(kNames, local) != kNames.end();
}

// Elements whose text Word and Office read with xml:space.
bool is_text_element(std::string_view local) {
  return local == "t" || local == "instrText" || local == "delText" || local == "delInstrText";
}

// Elements whose text is a zone's run (the reader's, the masking's own) or
// no text of the document.
bool is_zone_text_element(std::string_view local) {
  // The last branch of text() passes over these: their text changes through run_edits, or for v
  // through the cached values branch, so a term is not substituted a second time here.
  static constexpr std::array<std::string_view, 14> kNames = {
      "t",         "delText",   "instrText",  "delInstrText", "text",        "v",           "binData",
      "oddHeader", "oddFooter", "evenHeader", "evenFooter",   "firstHeader", "firstFooter", "cell"};
  return std::ranges::find(kNames, local) != kNames.end();
}

// Values of a worksheet cell (v) and of a chart cache's points: a chartEx
// point holds its text itself.
bool is_value_element(std::string_view local) { return local == "v" || local == "pt"; }

// The colon stays in the result, so "x:c" gives "x:" and a child tag is built by plain
// concatenation; an unprefixed name gives an empty prefix.
std::string_view prefix_of(std::string_view qualified) {
  const std::size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon + 1);
}

bool starts_or_ends_with_space(std::string_view text) {
  if (text.empty()) return false;
  std::size_t first = 0;
  std::size_t last = text.size();
  return text::is_white_space(text::next_code_point(text, first)) ||
         text::is_white_space(text::previous_code_point(text, last));
}

// Holds references to the part, the edits and the terms, and views into the events' names, so all
// of them must outlive the writer.
class PartWriter {
 public:
  PartWriter(const XmlPart& part, const PartEdits& edits, std::span<const SheetRename> renames,
             const TermsPattern& terms)
      : part_(part), edits_(edits), renames_(renames), terms_(terms), classes_(PartClasses::of(part.name)) {}

  std::string write() {
    walk(false);
    return std::move(out_);
  }

  void write_in_pieces(const std::function<void(std::string)>& take) {
    take_ = &take;
    walk(true);
    // The rest goes out last. When no piece was given, even an empty one is, so take is called at
    // least once for each part.
    if (!out_.empty() || given_ == 0) give(std::move(out_));
  }

 private:
  // A piece is closed between two events once it holds this many bytes.
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

  void walk(bool in_pieces) {
    // A piece closes only after the event that carries it past the limit, so a quarter more (1 MiB
    // + 256 KiB) leaves room for that event without growing the buffer.
    if (in_pieces) out_.reserve(kPieceBytes + kPieceBytes / 4);
    for (std::uint32_t i = 0; i < part_.events.size(); ++i) {
      if (in_pieces && out_.size() >= kPieceBytes) {
        give(std::move(out_));
        // A moved-from string has no specified content, so a new one takes its place before the
        // next piece.
        out_ = std::string();
        out_.reserve(kPieceBytes + kPieceBytes / 4);
      }
      const XmlEvent& event = part_.events[i];
      // The stack is kept up before the skip test, so that it stays balanced while the children of
      // a replaced element are left out. Empty tags have no end tag and are not pushed.
      if (event.kind == XmlEventKind::StartTag) {
        open_elements_.push_back(event.local_name());
      } else if (event.kind == XmlEventKind::EndTag && !open_elements_.empty()) {
        open_elements_.pop_back();
      }
      if (skip_depth_ > 0) {
        skip(event);
        continue;
      }
      switch (event.kind) {
        case XmlEventKind::StartTag:
        case XmlEventKind::EmptyTag:
          tag(event, i);
          break;
        case XmlEventKind::EndTag:
          end_tag(event);
          break;
        case XmlEventKind::Text:
        case XmlEventKind::CData:
          text(event, i);
          break;
        default:
          append_event(out_, event);
      }
    }
  }

  // The depth starts at 1 for an element whose start tag is already written. For a cell with a v
  // child it goes 1, 2 at v, 1 at the end of v, 0 at the end of the cell, and only that last end
  // tag is written.
  void skip(const XmlEvent& event) {
    if (event.kind == XmlEventKind::StartTag) {
      ++skip_depth_;
    } else if (event.kind == XmlEventKind::EndTag && --skip_depth_ == 0) {
      append_event(out_, event);
    }
  }

  void tag(const XmlEvent& tag, std::uint32_t i) {
    const std::string_view local = tag.local_name();
    const bool start = tag.kind == XmlEventKind::StartTag;
    const bool root = !root_seen_;
    root_seen_ = true;
    const bool exporting = edits_.road == RewriteRoad::export_output;
    // Tested ahead of the other rules, as the whole content of the root is dropped. Without a term
    // pattern the records are kept.
    if (exporting && root && classes_.pivot_cache && terms_.pattern && local == "pivotCacheRecords") {
      write_empty_records(tag);
      return;
    }
    // Comes before the formula and value flags are set: the children and end tag of a replaced
    // cell go through skip(), so end_tag() would not clear them. It also wins over inline_cells
    // for a cell that is in both.
    if (!edits_.cell_replacements.empty() && local == "c") {
      if (const auto reference = get_attribute(tag, "r")) {
        if (const auto found = edits_.cell_replacements.find(*reference); found != edits_.cell_replacements.end()) {
          write_replaced_cell(tag, found->second);
          return;
        }
      }
    }
    // Only start tags count; an empty tag has no end tag to bring the depth down again.
    if (start && is_formula_element(local)) ++formula_depth_;
    if (start && is_value_element(local)) in_value_ = true;
    // The v of a converted cell becomes an inline string: its start tag opens is and t here, its
    // text follows through text(), and end_tag() closes both.
    if (start && local == "v" && in_converted_cell_) {
      const std::string prefix(prefix_of(tag.qualified_name()));
      out_ += "<" + prefix + "is><" + prefix + "t xml:space=\"preserve\">";
      value_converted_ = true;
      return;
    }
    // Keyed by the event index of the cell's tag, not by its address. The old t attribute goes
    // first, so that the tag does not carry two.
    if (local == "c" && !edits_.inline_cells.empty() && edits_.inline_cells.contains(i)) {
      std::vector<OutAttribute> attributes = attributes_as_read(tag);
      std::erase_if(attributes, [](const OutAttribute& attribute) { return attribute.name == "t"; });
      attributes.push_back({"t", "inlineStr"});
      write_rebuilt_tag(out_, tag.qualified_name(), attributes, !start);
      if (start) in_converted_cell_ = true;
      return;
    }
    if (local == "author") in_author_ = start;
    if (local == "textInput" && start) in_text_input_ = true;

    TagNeeds needs;
    if (start && is_text_element(local)) {
      // The tag is written before its text, so the edit of the next event is looked up now to
      // learn whether the new text has outer spaces to keep.
      const auto edit = edits_.run_edits.find(i + 1);
      needs.preserve = edit != edits_.run_edits.end() && starts_or_ends_with_space(edit->second);
    }
    // Uses the same road, part class and pattern conditions as the emptying of the records, so
    // that emptied records go with a definition that asks for a refresh.
    needs.refresh = exporting && classes_.pivot_cache && local == "pivotCacheDefinition" && terms_.pattern;
    const TagContext context{classes_, local,   in_text_input_,     renames_,
                             terms_,   exporting, edits_.name_renames, edits_.own_columns};
    if (const auto attributes = rebuilt_attributes(tag, context, needs)) {
      write_rebuilt_tag(out_, tag.qualified_name(), *attributes, !start);
    } else {
      append_event(out_, tag);
    }
  }

  void end_tag(const XmlEvent& tag) {
    const std::string_view local = tag.local_name();
    // The test against 0 keeps an unmatched end tag from wrapping the unsigned depth, which would
    // make all later text count as formula.
    if (is_formula_element(local) && formula_depth_ > 0) --formula_depth_;
    if (is_value_element(local)) in_value_ = false;
    // Tests value_converted_, not in_converted_cell_, so that the closing tags are written only
    // for a v whose start tag was converted.
    if (local == "v" && value_converted_) {
      const std::string prefix(prefix_of(tag.qualified_name()));
      out_ += "</" + prefix + "t></" + prefix + "is>";
      value_converted_ = false;
      return;
    }
    if (local == "c") in_converted_cell_ = false;
    if (local == "author") in_author_ = false;
    if (local == "textInput") in_text_input_ = false;
    append_event(out_, tag);
  }

  // A CDATA section is read by Office as text taken literally; when a rule
  // changes it, it is written as escaped text.
  void text(const XmlEvent& event, std::uint32_t i) {
    // A run edit comes first and ends the matter: the text is not searched for terms again, even
    // inside a formula or an author element.
    if (const auto edit = edits_.run_edits.find(i); edit != edits_.run_edits.end()) {
      out_ += xml_escape(edit->second);
      return;
    }
    // The content is replaced whatever it holds, with or without a term pattern.
    if (in_author_) {
      out_ += kAuthor;
      return;
    }
    const bool formula = formula_depth_ > 0 && (!renames_.empty() || terms_.pattern || !edits_.name_renames.empty());
    const bool cached = classes_.cached_values && in_value_ && terms_.pattern;
    if (formula || cached) {
      // CDATA content is literal and must not be unescaped: "&amp;amp;" there is five characters,
      // while in ordinary text it stands for one.
      const std::string text =
          event.kind == XmlEventKind::CData ? text::lossy_utf8(event.content()) : unescape_text(event);
      if (formula) {
        // Names of the workbook, tables and columns are renamed first, and the sheet and term
        // rewriting then works on that result. If it changes nothing, the renamed text is still
        // written below.
        const std::string named =
            edits_.name_renames.empty() && edits_.table_renames.empty()
                ? text
                : rename_names_in_formula(text, edits_.name_renames, edits_.table_renames, edits_.own_columns);
        if (const auto rewritten = rewrite_formula_text(named, renames_, terms_)) {
          out_ += *rewritten;
          return;
        }
        if (named != text) {
          out_ += xml_escape(named);
          return;
        }
      } else if (const auto substituted = substitute_terms(terms_, text)) {
        out_ += xml_escape(*substituted);
        return;
      }
    } else if (terms_.pattern && !open_elements_.empty() && !is_zone_text_element(open_elements_.back())) {
      // Text outside the zones: a treated value goes wherever the part
      // repeats it.
      const std::string text =
          event.kind == XmlEventKind::CData ? text::lossy_utf8(event.content()) : unescape_text(event);
      // A plain number outside the zones stays as it is, even where a term would match it.
      if (!is_plain_number(text)) {
        if (const auto substituted = substitute_terms(terms_, text)) {
          out_ += xml_escape(*substituted);
          return;
        }
      }
    }
    append_event(out_, event);
  }

  void write_replaced_cell(const XmlEvent& tag, const CellReplacement& replacement) {
    const std::string_view name = tag.qualified_name();
    const std::string prefix(prefix_of(name));
    std::vector<OutAttribute> attributes = attributes_as_read(tag);
    // The type described the old content, so it goes; the other attributes, such as the address
    // and the style, stay. A Value is written without a type, which a worksheet reads as a number;
    // a Text gets inlineStr.
    std::erase_if(attributes, [](const OutAttribute& attribute) { return attribute.name == "t"; });
    if (replacement.kind == CellReplacement::Kind::Value) {
      write_rebuilt_tag(out_, name, attributes, false);
      out_ += "<" + prefix + "v>" + xml_escape(replacement.text) + "</" + prefix + "v>";
    } else {
      attributes.push_back({"t", "inlineStr"});
      write_rebuilt_tag(out_, name, attributes, false);
      out_ += "<" + prefix + "is><" + prefix + "t xml:space=\"preserve\">" + xml_escape(replacement.text) + "</" +
              prefix + "t></" + prefix + "is>";
    }
    // An empty tag has no end tag event to come, so the cell is closed here; otherwise skip()
    // writes the end tag.
    if (tag.kind == XmlEventKind::EmptyTag) {
      out_ += "</";
      out_ += name;
      out_ += '>';
    } else {
      // Its value, formula and inline string go: the formula would compute
      // the old value again.
      skip_depth_ = 1;
    }
  }

  // The records hold every source row, numbers and dates in stored forms no
  // shown text matches; the definition's refreshOnLoad has them rebuilt.
  void write_empty_records(const XmlEvent& tag) {
    std::vector<OutAttribute> attributes = attributes_as_read(tag);
    // The count has to agree with the records left, so it is set to 0, or added where the part had
    // none.
    const auto count = std::ranges::find(attributes, std::string_view("count"), &OutAttribute::name);
    if (count != attributes.end()) {
      count->value = "0";
    } else {
      attributes.push_back({"count", "0"});
    }
    const bool start = tag.kind == XmlEventKind::StartTag;
    write_rebuilt_tag(out_, tag.qualified_name(), attributes, !start);
    if (start) skip_depth_ = 1;
  }

  const XmlPart& part_;
  const PartEdits& edits_;
  std::span<const SheetRename> renames_;
  const TermsPattern& terms_;
  const PartClasses classes_;
  std::string out_;
  // Where closed pieces go, in order, and how many went.
  const std::function<void(std::string)>* take_ = nullptr;
  // Only whether it is 0 matters, for the last piece in write_in_pieces().
  std::size_t given_ = 0;

  void give(std::string piece) {
    ++given_;
    (*take_)(std::move(piece));
  }

  // Local names of the open elements, innermost last.
  std::vector<std::string_view> open_elements_;
  // Above 0 while the children of a replaced element are left out.
  std::uint32_t skip_depth_ = 0;
  std::uint32_t formula_depth_ = 0;
  // Plain flags, not counters: an element nested in one of its own name
  // clears its flag at the inner end tag.
  bool in_value_ = false;
  bool in_author_ = false;
  bool in_converted_cell_ = false;
  // Set between the start and end tags of one converted v, while in_converted_cell_ lasts for the
  // whole cell.
  bool value_converted_ = false;
  bool in_text_input_ = false;
  bool root_seen_ = false;
};

}  // namespace

void add_segment_edits(const TextSegment& segment, std::span<const RangeReplacement> replacements,
                       PartEdits& edits) {
  // Must run first, because the text of a whole cell is put together below from the run edits it
  // enters.
  distribute_range_edits(segment.pieces, replacements, edits.run_edits);
  if (segment.replace_whole_cell && segment.cell) {
    std::string text;
    for (const TextPiece& piece : segment.pieces) {
      // Relies on each Run piece having an entry in run_edits, even one that no range touches;
      // at() throws otherwise. Runs that end as "Mr " and "***" give the cell "Mr ***".
      if (piece.kind == TextPiece::Kind::Run) text += edits.run_edits.at(piece.event);
    }
    edits.cell_replacements.insert_or_assign(*segment.cell, CellReplacement{CellReplacement::Kind::Text, text});
  } else if (segment.cell_event) {
    // Reached only when the cell is not replaced whole: the cell keeps its edited runs and tag()
    // just changes its type.
    edits.inline_cells.insert(*segment.cell_event);
  }
}

std::string rewrite_xml_part(const XmlPart& part, const PartEdits& edits, std::span<const SheetRename> renames,
                             const TermsPattern& terms) {
  return PartWriter(part, edits, renames, terms).write();
}

void rewrite_xml_part_in_pieces(const XmlPart& part, const PartEdits& edits, std::span<const SheetRename> renames,
                                const TermsPattern& terms, const std::function<void(std::string)>& take) {
  // take is kept by address for the length of this call only. A part whose output stays under 1
  // MiB arrives as a single piece.
  PartWriter(part, edits, renames, terms).write_in_pieces(take);
}

}  // namespace vq::office
