// The three read-only views: a page of any open PDF or image as a PNG data
// URL, the word boxes of a page of the current one (or of the one named),
// and a window of rows of a sheet of the current workbook or CSV file (or of
// the one named). None changes the state.
#include <algorithm>
#include <variant>

#include "arguments.h"
#include "base64.h"
#include "commands.h"
#include "documents.h"
#include "engine_access.h"
#include "out_of_memory.h"
#include "vq/image/encoding.h"
#include "vq/office/office_document.h"
#include "vq/office/sheet_grid.h"
#include "vq/pdf/page_views.h"
#include "vq/pdf/rects.h"
#include "vq/records/json.h"
#include "vq/text/errors.h"

namespace vq::commands {
namespace {

// The widths the page view asks for; a picture wider than this would only
// be scaled down by the view.
constexpr std::uint32_t kMinRenderWidth = 200;
constexpr std::uint32_t kMaxRenderWidth = 2400;

}  // namespace

Answer rendu_page(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto id = args.u32("doc");
  if (!id) return std::unexpected(id.error());
  auto page = args.u16("page");
  if (!page) return std::unexpected(page.error());
  auto requested = args.u32("largeur");
  if (!requested) return std::unexpected(requested.error());

  auto documents = context.state.documents.lock();
  const auto found = std::ranges::find(documents->list, *id, &OpenDocument::id);
  if (found == documents->list.end()) return std::unexpected(std::string("Document fermé."));
  std::vector<std::byte> png;
  {
    auto engine = take_engine(context.state);
    if (!engine) return std::unexpected(engine.error());
    const std::uint32_t width = std::clamp(*requested, kMinRenderWidth, kMaxRenderWidth);
    auto image = pdf::render_page_rgba(engine->session(), found->loaded.bytes, *page, width);
    if (!image) return std::unexpected(image.error());
    auto encoded = image::encode_png_rgba({image->pixels, image->width, image->height, std::size_t{image->width} * 4});
    if (!encoded) return std::unexpected(text::step_error("Encodage PNG", encoded.error()));
    png = std::move(*encoded);
  }
  constexpr std::string_view kPrefix = "\"data:image/png;base64,";
  std::string answer;
  answer.reserve(kPrefix.size() + (png.size() + 2) / 3 * 4 + 1);
  answer += kPrefix;
  // Base64 needs no JSON escape.
  answer += base64(png);
  answer += '"';
  { [[maybe_unused]] auto released = std::move(documents); }
  return answer;
}

Answer mots_page(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto page = args.u16("page");
  if (!page) return std::unexpected(page.error());
  auto doc = args.optional_u32("doc");
  if (!doc) return std::unexpected(doc.error());

  std::vector<records::ViewRect> words;
  {
    auto documents = context.state.documents.lock();
    auto document = named_or_current_document(*documents, *doc);
    if (!document) return std::unexpected(document.error());
    auto engine = take_engine(context.state);
    if (!engine) return std::unexpected(engine.error());
    auto found = or_out_of_memory(
        [&] { return pdf::page_word_rects(engine->session(), (*document)->loaded.bytes, *page); });
    if (!found) return std::unexpected(found.error());
    words = std::move(*found);
  }
  records::JsonWriter out;
  out.begin_array();
  for (const records::ViewRect& w : words) {
    out.begin_array();
    for (const float v : {w.x, w.y, w.w, w.h}) out.number(v);
    out.end_array();
  }
  out.end_array();
  return out.take();
}

Answer cellules_onglet(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto sheet = args.u32("onglet");
  if (!sheet) return std::unexpected(sheet.error());
  auto first = args.u32("debut");
  if (!first) return std::unexpected(first.error());
  auto last = args.u32("fin");
  if (!last) return std::unexpected(last.error());
  auto doc = args.optional_u32("doc");
  if (!doc) return std::unexpected(doc.error());

  std::vector<records::Cell> cells;
  {
    auto documents = context.state.documents.lock();
    auto document = named_or_current_document(*documents, *doc);
    if (!document) return std::unexpected(document.error());
    // A workbook by the document's kind rather than by its first bytes (a
    // CSV file may begin with "PK"); another package is no workbook; any
    // other document is read as a CSV file.
    std::uint8_t kind = office::kCsvKind;
    if (const auto* office = std::get_if<pipeline::SourceFormat::Office>(&(*document)->loaded.source_format.value)) {
      if (office->kind == office::kWordKind || office->kind == office::kPowerPointKind) {
        return std::unexpected(std::string("Classeur Excel attendu."));
      }
      if (office->kind == office::kExcelKind) kind = office::kExcelKind;
    }
    auto read = or_out_of_memory(
        [&] { return office::sheet_cells((*document)->loaded.bytes, *sheet, *first, *last, kind); });
    if (!read) return std::unexpected(read.error());
    cells = std::move(*read);
  }
  records::JsonWriter out;
  records::serialize_cells(cells, out);
  return out.take();
}

}  // namespace vq::commands
