// The text parts of an Office package as the reader keeps them: every XML
// event exactly as written, so that a part can be written back with only some
// texts changed, and the text zones (paragraphs, shared-string items,
// inline-string cells, comments, print headers and footers, the values a
// workbook keeps of the workbooks it links to) whose pieces name the text
// event each run came from.
//
// Values own all their bytes. Every function is a pure function of its
// arguments and may be called from any number of threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vq::office {

enum class XmlEventKind : std::uint8_t {
  StartTag,
  EndTag,
  EmptyTag,
  Text,
  CData,
  Comment,
  Declaration,
  ProcessingInstruction,
  Doctype,
};

// One event of a part, its bytes as they stand in the part:
// - StartTag: between '<' and '>' (qualified name, then the attributes as
//   written); EmptyTag the same without the final '/'; `name_length` is the
//   length of the qualified name at the front of `content()`;
// - EndTag: the qualified name;
// - Text: the character data, references unresolved;
// - the other kinds: what stands between their delimiters.
//
// An event views the bytes it was read from and owns none: a part's events
// view its bytes, the events of a text read alone view that text, which must
// outlive them. A temporary string is refused at compile time, since the
// event would outlive it. An event is 16 bytes, a part holding millions:
// its bytes are fewer than 2^32 and a name fewer than 2^24 (the reader
// refuses longer ones).
struct XmlEvent {
  static constexpr std::uint32_t kMaxNameLength = (std::uint32_t{1} << 24) - 1;

  XmlEvent() = default;
  // Requires: bytes.size() < 2^32, name_size <= kMaxNameLength.
  XmlEvent(XmlEventKind of, const char* bytes, std::uint32_t name_size = 0)
      : XmlEvent(of, std::string_view(bytes), name_size) {}
  XmlEvent(XmlEventKind of, std::string_view bytes, std::uint32_t name_size = 0)
      : data_(bytes.data()),
        size_(static_cast<std::uint32_t>(bytes.size())),
        name_length(name_size & kMaxNameLength),
        kind(of) {}
  XmlEvent(XmlEventKind of, const std::string& bytes, std::uint32_t name_size = 0)
      : XmlEvent(of, std::string_view(bytes), name_size) {}
  XmlEvent(XmlEventKind of, std::string&& bytes, std::uint32_t name_size = 0) = delete;

  [[nodiscard]] std::string_view content() const { return {data_, size_}; }
  // The qualified name of a tag; empty for the kinds that have none.
  [[nodiscard]] std::string_view qualified_name() const;
  // The qualified name after its last ':'.
  [[nodiscard]] std::string_view local_name() const;

  // Events are equal when their kinds, names and bytes are, wherever the
  // bytes stand.
  bool operator==(const XmlEvent& other) const {
    return kind == other.kind && name_length == other.name_length && content() == other.content();
  }

 private:
  const char* data_ = nullptr;
  std::uint32_t size_ = 0;

 public:
  std::uint32_t name_length : 24 = 0;
  XmlEventKind kind = XmlEventKind::Text;
};
static_assert(sizeof(XmlEvent) == 16);

// The events of one part, in document order; an event's number is its
// position here. The end of the part is not an event. A part read alone
// keeps one copy of its bytes, shared by its copies, which its events view;
// a part of a Package views its archive entry instead (`bytes` is empty).
struct XmlPart {
  std::string name;
  std::vector<XmlEvent> events;
  std::shared_ptr<const std::string> bytes = {};

  // Parts are equal when their names and events are.
  bool operator==(const XmlPart& other) const { return name == other.name && events == other.events; }
};

struct TextPiece {
  enum class Kind : std::uint8_t {
    Inserted,  // a separator the reader adds: "\n" for a break, "\t" for a tab
    Run,       // the text of one text (or CDATA) event
  };
  Kind kind = Kind::Run;
  std::uint32_t event = 0;  // the run's event; meaningless for Inserted
  std::string text;         // UTF-8, references resolved

  bool operator==(const TextPiece&) const = default;
};

// One text zone. Its text is the concatenation of its pieces' texts.
struct TextSegment {
  std::optional<std::uint32_t> shared_index;  // a workbook's "si" item: its index in the table
  std::optional<std::uint32_t> cell_event;    // set by the workbook readers only
  std::string label;
  std::vector<TextPiece> pieces;
  std::optional<std::string> cell;  // an inline-string cell's reference, as in "B7"
  std::uint32_t part = 0;           // position of the zone's part in the document's parts
  // The number a formula computes, shown as text: a replacement rewrites the
  // whole cell and drops the formula, which would otherwise compute the old
  // value again when the workbook is opened. Set by the workbook readers.
  bool replace_whole_cell = false;

  [[nodiscard]] std::string text() const;

  bool operator==(const TextSegment&) const = default;
};

// Reads a text part of a package of the given kind (0 Word, 1 Excel,
// 2 PowerPoint) and appends its zones that hold a run to `segments`, in the
// order in which they close; zones still open where the part ends close
// there, innermost first. Every zone carries `label` (a workbook's print
// headers and footers their own) and `part_position`, the part's position in
// the document's parts. Fails with "{name} : XML illisible ({detail})", and
// appends nothing, on markup the reader cannot read and on a document type
// declaration: packages never carry one, and its entities would make other
// readers show a text this one does not see.
[[nodiscard]] std::expected<XmlPart, std::string> read_xml_part(std::uint8_t kind, std::string_view name,
                                                                std::string_view bytes,
                                                                std::string_view label, std::uint32_t part_position,
                                                                std::vector<TextSegment>& segments);

// The value of the first attribute, in written order, whose qualified or
// local name is `name`, references resolved; nothing when none matches or
// its value cannot be decoded. Attributes that cannot be parsed are skipped.
// Requires: `tag` is a StartTag or EmptyTag event.
[[nodiscard]] std::optional<std::string> get_attribute(const XmlEvent& tag, std::string_view name);

// The text of a Text event: its bytes as UTF-8 with the five predefined
// entities and character references resolved; when the bytes are not UTF-8
// or hold a reference that cannot be resolved (&nbsp;), the bytes as written,
// each ill-formed UTF-8 sequence replaced by U+FFFD.
[[nodiscard]] std::string unescape_text(const XmlEvent& text);

// Appends the event's markup, as it was read, to `out`.
void append_event(std::string& out, const XmlEvent& event);

}  // namespace vq::office
