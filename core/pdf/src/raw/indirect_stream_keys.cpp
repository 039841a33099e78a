#include "raw/indirect_stream_keys.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "raw/pdf_lexer.h"
#include "raw/pdf_names.h"

namespace vq::pdf {
namespace {

// Arrays longer than this are not read to their end: taken as holding one.
constexpr int kMostArrayTokens = 4096;

bool is_stream_key(std::string_view after_solidus) {
  // Most names are told apart by their first byte, before any decoding.
  if (after_solidus.empty() || std::string_view("LFD#").find(after_solidus.front()) == std::string_view::npos)
    return false;
  const std::string name = decoded_name(after_solidus);
  return name == "Length" || name == "Filter" || name == "DecodeParms";
}

// Whether the value the lexer stands before is a reference "n g R", or an
// array holding one.
bool refers(Lexer& lexer, std::string_view text) {
  const auto word = [&](const Token& token) { return text.substr(token.begin, token.end - token.begin); };
  auto first = lexer.next();
  if (!first) return true;
  if (first->kind == Kind::Number) {
    auto second = lexer.next();
    if (!second || second->kind != Kind::Number) return false;
    auto third = lexer.next();
    return third && third->kind == Kind::Keyword && word(*third) == "R";
  }
  if (first->kind != Kind::OpenArray) return false;
  int depth = 1;
  for (int read = 0; read < kMostArrayTokens; ++read) {
    auto token = lexer.next();
    if (!token) return true;
    if (token->kind == Kind::Keyword && word(*token) == "R") return true;
    if (token->kind == Kind::OpenArray || token->kind == Kind::OpenDict) ++depth;
    if ((token->kind == Kind::CloseArray || token->kind == Kind::CloseDict) && --depth == 0) return false;
  }
  return true;
}

}  // namespace

bool holds_indirect_stream_keys(std::span<const std::byte> file) {
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  Lexer lexer(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
  for (std::size_t at = text.find('/'); at != std::string_view::npos; at = text.find('/', at + 1)) {
    lexer.seek(at);
    const auto name = lexer.next();
    if (!name || name->kind != Kind::Name) continue;
    if (!is_stream_key(text.substr(name->begin + 1, name->end - name->begin - 1))) continue;
    if (refers(lexer, text)) return true;
  }
  return false;
}

}  // namespace vq::pdf
