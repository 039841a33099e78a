// The page steps of the redacted-PDF writer and the pure computations behind
// them (zones, removed characters, text runs, pixel rectangles, cover
// rectangles and label sizes), kept apart so that tests can reach them.
//
// The steps call the engine and work on one page of one document; run them on
// one thread, with the page's document open. The pure functions are safe to
// call from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/handles.h"
#include "writer/unicode_fonts.h"
#include "vq/pdf/page_char.h"
#include "vq/pdf/redacted_pdf.h"
#include "vq/records/output.h"
#include "vq/records/page_rect.h"

namespace vq::pdf {

using CharFlags = std::vector<bool>;  // one flag per character of the page
using PageItems = std::span<const records::ReplacementItem* const>;

// --- Zones and removed characters (redaction_zones.cpp) ---------------------

// The drawn characters that the page's items cover, by their character
// range or, for what OCR read, by the centre of their box inside one of the
// item's boxes; engine-inserted spaces and line breaks are never removed.
[[nodiscard]] CharFlags collect_removed_char_indexes(PageItems items, std::span<const PageChar> chars);

// Whether one of the characters is removed; an index past the flags is not.
[[nodiscard]] bool holds_removed(std::span<const std::size_t> indexes, const CharFlags& removed);

// Item by item: its line rectangles, its area, its boxes; the first zone of
// each of these three sources carries the item's pseudonym.
[[nodiscard]] std::vector<RedactionZone> page_zones(PageItems items, std::span<const PageChar> chars);

// Strict overlap: touching edges do not count.
[[nodiscard]] bool overlaps(const records::PageRect& zone, const records::PageRect& bounds);

// The zones' rectangles, in their order.
[[nodiscard]] std::vector<records::PageRect> zone_rects(std::span<const RedactionZone> zones);

// Whether one of the zones overlaps the bounds.
[[nodiscard]] bool under_a_zone(std::span<const records::PageRect> zones, const records::PageRect& bounds);

// --- The page being written (redacted_pdf_writer.cpp) -----------------------

// The characters of each text object of one text page, found in one scan.
class ObjectChars {
 public:
  ObjectChars() = default;  // no object has characters
  explicit ObjectChars(fpdf::TEXTPAGE text_page);
  // Ascending indexes; empty for an object without characters.
  [[nodiscard]] std::span<const std::size_t> of(fpdf::PAGEOBJECT text_object) const;

 private:
  std::unordered_map<fpdf::PAGEOBJECT, std::vector<std::size_t>> chars_;
};

struct WriterFonts {
  // Indexed by italic * 2 + bold.
  std::array<fpdf::FONT, 4> sans{};
  std::array<fpdf::FONT, 4> serif{};
  // For runs holding characters outside the standard fonts' encoding.
  UnicodeFonts* unicode = nullptr;
};

struct PageWork {
  fpdf::DOCUMENT document = nullptr;
  fpdf::PAGE page = nullptr;
  std::uint16_t index = 0;
  PageItems items;
  const WriterFonts* fonts = nullptr;
  records::ExportMode mode = records::ExportMode::mask;
  std::vector<PageChar> chars;
  ObjectChars object_chars;  // read with chars, from the page as it stands
  CharFlags removed;
  std::vector<RedactionZone> zones;
  std::vector<records::PageRect> zone_rects;
  // Per zone, whether it covers only text an opaque picture hides; the
  // rectangles of the other zones, which pictures are blacked under.
  std::vector<bool> hidden_zones;
  std::vector<records::PageRect> picture_zone_rects;
  records::ExportReport* report = nullptr;

  [[nodiscard]] std::size_t page_number() const { return std::size_t{index} + 1; }
  void warn(std::string text) const { report->warnings.push_back(std::move(text)); }
};

// "{label} : {detail}" for an engine step that failed without an error code.
[[nodiscard]] std::string step_error(std::string_view label);

// The page's characters as the writer reads them, and those of each of its
// text objects, through one text page closed again before returning; the
// objects stay the page's. Error: "Texte : …".
struct PageTextLayer {
  std::vector<PageChar> chars;
  ObjectChars object_chars;
};
[[nodiscard]] std::expected<PageTextLayer, std::string> read_page_text(fpdf::PAGE page);

// A character's angle as the engine gives it (degrees, clockwise), in
// radians of page space (counter-clockwise).
[[nodiscard]] float page_space_radians(float engine_degrees);

// Turns the object about the origin by a character's angle as the engine
// gives it (not below 0.01 degree), then moves it by (x, y).
void place_object(fpdf::PAGEOBJECT object, float engine_degrees, float x, float y);

// Takes out of a file the engine has just saved what it holds besides the
// drawing: the page entries that a page does not need to be drawn (its
// thumbnail, metadata, private data, actions, beads and any key of its own),
// the /Metadata of every other object, the trailer's /Info, with the objects
// that only they lead to (streams keep their dictionary and lose their data,
// other objects become null); the strings that name one of the removed
// values (folded, as removed_values gives them) are emptied, font and form
// names (/BaseFont, /FontName, /Name) naming one of them or one of their
// words are renamed to X's of the same length, and untouched JPEG images
// lose the application segments that decoding does not read.
// The file keeps its length and offsets. False when the file does not read
// as the engine's output.
[[nodiscard]] bool drop_saved_extras(std::vector<std::byte>& pdf, std::span<const std::string> removed_values = {});

// --- Nested blocks (nested_blocks.cpp) --------------------------------------

// Whether the form holds, up to nine levels deep, a text object with a
// removed character.
[[nodiscard]] bool walk_page_objects(const ObjectChars& object_chars, fpdf::PAGEOBJECT form, const CharFlags& removed,
                                     unsigned depth);

// Whether the form holds, up to nine levels deep, an image that one of the
// zones overlaps on the page. Masking such an image in place would not reach
// the file: the form keeps drawing its own copy of the pixels.
[[nodiscard]] bool holds_image_under_zones(fpdf::PAGEOBJECT form, const std::vector<records::PageRect>& zones);

// `inner` applied first, then `outer` (PDF's row-vector order).
[[nodiscard]] fpdf::Matrix concat(const fpdf::Matrix& inner, const fpdf::Matrix& outer);

// Where a matrix takes the unit square: left, bottom, right, top.
[[nodiscard]] records::PageRect unit_square_bounds(const fpdf::Matrix& m);

// Inserts at index, or appends when index is past the end. The page owns the
// object on success; on failure it is destroyed.
[[nodiscard]] bool insert_object_at(fpdf::PAGE page, std::size_t index, ObjectHandle object);

// Moves the children of the top-level form object at index onto the page, in
// its place and in their order.
[[nodiscard]] bool flatten_form_object(fpdf::PAGE page, int index);

// Up to four passes of flattening the form objects that hide a removed
// character or an image under a zone; may replace work.chars and work.removed.
[[nodiscard]] std::expected<void, std::string> flatten_nested_blocks(PageWork& work);

// --- Object selection and text rewriting (text_rewriting.cpp) ---------------

struct TextRewrite {
  std::vector<std::size_t> chars;
  std::size_t object_index = 0;
  std::array<std::uint8_t, 4> fill_colour{0, 0, 0, 255};
  std::int8_t render_mode = -1;
  // Added to every run's origin: a copy of another object drawn a little
  // aside (fake bold) is written back from that object's characters.
  std::array<float, 2> shift{0, 0};
  bool operator==(const TextRewrite&) const = default;
};

struct ObjectSelection {
  std::vector<TextRewrite> rewrites;
  std::vector<std::size_t> images;  // object indexes, increasing
};

// The upright rectangle around the four corners: left, bottom, right, top.
[[nodiscard]] records::PageRect quad_bounds(const fpdf::QuadPoints& q);

// Left, bottom, right, top; absent when the engine cannot give them.
[[nodiscard]] std::optional<records::PageRect> object_bounds(fpdf::PAGEOBJECT object);


// --- Text hidden under pictures (hidden_text.cpp) ---------------------------

// Per zone of the page: whether it is a line of characters that no reader
// can see, drawn before an opaque upright picture whose bounds hold the whole
// zone. Such characters are removed, but the picture is neither blacked nor
// covered there.
[[nodiscard]] std::vector<bool> zones_under_pictures(const PageWork& work);

// The text objects to rewrite and the images to mask; warns about removed
// characters that stay out of reach.
[[nodiscard]] ObjectSelection select_objects(PageWork& work);

// Highest object index first; stable.
void sort_text_rewrites(std::vector<TextRewrite>& rewrites);

// The runs of characters that stay in a rewritten object, blank runs dropped.
[[nodiscard]] std::vector<std::vector<std::size_t>> text_runs(std::span<const std::size_t> object_chars,
                                                              std::span<const PageChar> chars,
                                                              const CharFlags& removed);

// The advance of each character of the run after the first, along the
// baseline of the first.
[[nodiscard]] std::vector<float> run_positions(std::span<const std::size_t> run, std::span<const PageChar> chars);

[[nodiscard]] std::expected<void, std::string> rewrite_text_objects(PageWork& work, std::vector<TextRewrite> rewrites);

// The page's characters that stay, as invisible text in the writer's own
// fonts, appended to the page.
[[nodiscard]] std::expected<void, std::string> write_invisible_text(PageWork& work);

// --- Content the regeneration cannot write back (page_as_image.cpp) ---------

// Whether one of the page's objects is drawn in a way the engine's content
// regeneration loses: a shading, text in a Type 3 font, text that clips.
[[nodiscard]] bool holds_unwritable_content(fpdf::PAGE page);

// Why a page is drawn as an image: content the regeneration loses, or a
// text layer that does not say what the page shows (whose characters that
// read as nothing are not written back).
enum class PageImageCause : std::uint8_t { unwritable_content, unreadable_text };

// Replaces the page's objects by its image, zones blacked, under invisible
// text holding its remaining characters; warns. Requires: the zones are
// built.
[[nodiscard]] std::expected<void, std::string> draw_page_as_image(PageWork& work, PageImageCause cause);

// --- Text the text layer leaves out (unread_text.cpp) ---------------------

// Takes off the page the top-level text objects drawn with no width (a
// matrix that flattens them, which the text layer reads nothing of) whose own
// characters, read for a
// moment with a plain matrix, name one of the page's removed values; counts
// them in text_objects_rewritten. Errors: "Texte", "Suppression objet".
[[nodiscard]] std::expected<void, std::string> remove_unread_text_naming_values(PageWork& work);

// --- Texts of marked content (content_marks.cpp) ---------------------------

// The folded texts of the page's items, blank ones left out, each once.
[[nodiscard]] std::vector<std::string> removed_values(PageItems items, std::span<const PageChar> chars);

// Whether the text holds one of the folded values as a whole word.
[[nodiscard]] bool names_a_value(std::string_view property, std::span<const std::string> folded_values);

// The words of the folded values that hold three letters or digits or more,
// each once.
[[nodiscard]] std::vector<std::string> removed_value_words(std::span<const std::string> folded_values);

// Takes /ActualText, /Alt and /E out of every mark of the objects at the
// given indexes (those that lose characters), for every object that shares
// the mark. Returns those of the marks that had a replacement text: the
// glyphs under them are what the removed characters stood for.
[[nodiscard]] std::vector<fpdf::PAGEOBJECTMARK> drop_texts_of_marks_over_removed_glyphs(
    PageWork& work, std::span<const std::size_t> rewritten);

// Whether the object carries one of the marks.
[[nodiscard]] bool carries_any(fpdf::PAGEOBJECT object, std::span<const fpdf::PAGEOBJECTMARK> marks);

// Takes the /ActualText, /Alt, /E and /Name that name a removed value, and
// the /Alt and /E that name a word of one, out of
// the marks of the page's objects (a /Name is the title of an optional
// content group).
void drop_mark_texts_naming_values(PageWork& work);

// --- Image masking (image_masking.cpp) --------------------------------------

struct PixelRect {
  std::uint32_t col0 = 0, col1 = 0, row0 = 0, row1 = 0;  // ends excluded
  bool operator==(const PixelRect&) const = default;
};

// The pixels under a zone of an image drawn upright over its bounds; absent
// when the zone does not overlap the bounds or no pixel remains after clamping.
[[nodiscard]] std::optional<PixelRect> zone_pixel_rect(const records::PageRect& zone, const records::PageRect& bounds,
                                                       std::uint32_t width, std::uint32_t height);

// The zone as it falls on an upright copy of an image drawn mirrored across
// its bounds (negative a: right to left; negative d: bottom row on top).
[[nodiscard]] records::PageRect unmirrored_zone(const records::PageRect& zone, const records::PageRect& bounds,
                                                bool mirrored_x,
                                                bool mirrored_y);

// An engine bitmap's bytes as 8-bit RGBA rows from the top; absent for an
// unknown format or too few bytes.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> rgba_pixels(std::span<const std::uint8_t> buffer, int format,
                                                                   std::uint32_t width, std::uint32_t height,
                                                                   std::size_t stride);

[[nodiscard]] std::expected<void, std::string> mask_images(PageWork& work, std::span<const std::size_t> images);

// --- Cover rectangles and labels (cover_rects.cpp) --------------------------

// The zone grown by its margin, left <= right and bottom <= top.
[[nodiscard]] records::PageRect cover_rect(const RedactionZone& zone);

struct LabelPlacement {
  float size = 10;
  float x = 0, y = 0;   // start of the baseline
  float angle = 0;      // degrees; applied only above 0.01
  bool operator==(const LabelPlacement&) const = default;
};

[[nodiscard]] LabelPlacement label_placement(const RedactionZone& zone, std::span<const PageChar> chars);

// The size at which a label measured `width` points wide at `size` fits the zone.
[[nodiscard]] float fitted_label_size(float size, float width, const records::PageRect& zone);

[[nodiscard]] std::expected<void, std::string> draw_covers(PageWork& work);

}  // namespace vq::pdf
