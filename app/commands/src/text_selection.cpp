// A passage of one text block of the current Office or text document marked
// by hand. Runs on the command thread under `documents`. The blocks are the
// kept analysis' own, which are the document's blocks in their order: the
// document is not read again.
#include <array>
#include <variant>

#include "arguments.h"
#include "commands.h"
#include "documents.h"
#include "hand_selections.h"
#include "vq/office/csv_fields.h"
#include "vq/office/office_document.h"
#include "vq/text/unicode.h"

namespace vq::commands {
namespace {

// Brackets, blanks and punctuation around a passage go; letters, numbers and
// the signs that belong to amounts, addresses and tags stay.
bool kept(char32_t c) {
  static constexpr std::array<char32_t, 8> kSigns{U'+', U'@', U'#', U'€', U'$', U'£', U'%', U'&'};
  return text::is_alphanumeric(c) || std::ranges::find(kSigns, c) != kSigns.end();
}

}  // namespace

Answer selection_texte(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto block_index = args.u32("bloc");
  if (!block_index) return std::unexpected(block_index.error());
  auto start = args.u64("debut");
  if (!start) return std::unexpected(start.error());
  auto end = args.u64("fin");
  if (!end) return std::unexpected(end.error());
  auto doc = args.optional_u32("doc");
  if (!doc) return std::unexpected(doc.error());
  auto scope = read_analysis_scope(args);
  if (!scope) return std::unexpected(scope.error());

  auto documents = context.state.documents.lock();
  auto document = named_or_current_document(*documents, *doc);
  if (!document) return std::unexpected(document.error());
  const auto* office = std::get_if<pipeline::SourceFormat::Office>(&(*document)->loaded.source_format.value);
  if (office == nullptr) {
    return std::unexpected(std::string("Sélection de texte réservée aux documents Word, Excel, PowerPoint et texte."));
  }
  const std::vector<records::Block>& blocks = (*document)->analysis.blocks;
  if (*block_index >= blocks.size()) return std::unexpected(std::string("Bloc introuvable"));

  const std::vector<char32_t> chars = office::line_characters(blocks[*block_index].text);
  std::size_t s = std::min<std::uint64_t>(*start, chars.size());
  std::size_t e = std::min<std::uint64_t>(*end, chars.size());
  while (s < e && !kept(chars[s])) ++s;
  while (e > s && !kept(chars[e - 1])) --e;

  std::vector<records::Detection> made;
  if (s < e) {
    std::string passage = office::string_from_chars(std::span(chars).subspan(s, e - s));
    std::string key = text_selection_key(passage);
    records::Detection d =
        hand_selection(detect::Category::manuel, std::move(passage), std::string(kChosenByHand), std::move(key));
    d.block = *block_index;
    d.char_start = records::CharIndex{s};
    d.char_end = records::CharIndex{e};
    made.push_back(std::move(d));
  }
  auto added = add_manual_selections(**document, std::move(made), *scope);
  { [[maybe_unused]] auto released = std::move(documents); }
  return write_analysis_and_ids(std::move(added));
}

}  // namespace vq::commands
