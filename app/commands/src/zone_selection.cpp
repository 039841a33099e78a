// A drag or a frame on a page of the current PDF (or image) turned into hand
// selections. Runs as a task; holds `documents` for its whole work and the
// engine inside it, the page read by OCR included, whose reading the
// engine's cache keeps for the next command on that page.
#include "arguments.h"
#include "commands.h"
#include "documents.h"
#include "engine_access.h"
#include "hand_selections.h"
#include "out_of_memory.h"
#include "vq/pdf/page_views.h"
#include "zone_gesture.h"

namespace vq::commands {

Answer selection_manuelle(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  ZoneGesture gesture;
  auto page = args.u16("page");
  if (!page) return std::unexpected(page.error());
  gesture.page = *page;
  for (auto [key, field] : {std::pair{"x", &gesture.x}, {"y", &gesture.y}, {"w", &gesture.w}, {"h", &gesture.h}}) {
    auto value = args.f32(key);
    if (!value) return std::unexpected(value.error());
    *field = *value;
  }
  for (auto [key, field] : {std::pair{"depart", &gesture.depart}, {"arrivee", &gesture.arrivee}}) {
    auto point = args.optional_point(key);
    if (!point) return std::unexpected(point.error());
    if (*point) *field = pdf::Point{(*point)->first, (*point)->second};
  }
  auto doc = args.optional_u32("doc");
  if (!doc) return std::unexpected(doc.error());
  auto scope = read_analysis_scope(args);
  if (!scope) return std::unexpected(scope.error());

  auto documents = context.state.documents.lock();
  auto document = named_or_current_document(*documents, *doc);
  if (!document) return std::unexpected(document.error());
  std::vector<records::Detection> made;
  {
    auto engine = take_engine(context.state);
    if (!engine) return std::unexpected(engine.error());
    // No format check: a document that is not a PDF gets the PDF reader's
    // own answer.
    auto found = or_out_of_memory([&]() -> std::expected<std::vector<records::Detection>, std::string> {
      auto reading = pdf::read_page_chars(engine->session(), (*document)->loaded.bytes, gesture.page);
      if (!reading) return std::unexpected(reading.error());
      return gesture_selections(GesturePage{reading->chars, reading->height, reading->from_ocr}, gesture);
    });
    if (!found) return std::unexpected(found.error());
    made = std::move(*found);
  }
  auto added = add_manual_selections(**document, std::move(made), *scope);
  { [[maybe_unused]] auto released = std::move(documents); }
  return write_analysis_and_ids(std::move(added));
}

}  // namespace vq::commands
