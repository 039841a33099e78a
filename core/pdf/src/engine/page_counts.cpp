/*
 * Sets the page count PDFium read against poppler's own: a difference becomes a warning text
 * during the analysis and an error that stops the output at export, while a poppler reading that
 * is absent raises neither.
 */
#include "engine/page_counts.h"

#include <fmt/core.h>

#include "poppler/poppler_reading.h"

namespace vq::pdf {

std::optional<std::string> page_count_warning(std::size_t pdfium_pages, const PopplerDocument* second) {
  if (second == nullptr) return std::nullopt;
  const int poppler_pages = second->page_count();
  // The sign is tested before the cast: -1 turned into std::size_t would be a huge number, unequal
  // to PDFium's count, and would raise a false warning.
  if (poppler_pages < 0 || static_cast<std::size_t>(poppler_pages) == pdfium_pages) return std::nullopt;
  return fmt::format(
      "Le moteur PDF lit {} page(s) de ce document et poppler {} : le fichier est sans doute endommagé, et une partie "
      "de son contenu pourrait échapper au traitement. L'export de ce document est refusé.",
      pdfium_pages, poppler_pages);
}

std::expected<void, std::string> refuse_disagreeing_page_counts(std::span<const std::byte> pdf, int pdfium_pages) {
  auto opened = PopplerDocument::open(pdf);
  if (!opened || *opened == nullptr) return {};
  const int poppler_pages = (*opened)->page_count();
  if (poppler_pages == pdfium_pages) return {};
  return std::unexpected(fmt::format(
      "Export refusé : le moteur PDF lit {} page(s) de ce document et poppler {} ; le fichier est sans doute endommagé.",
      pdfium_pages, poppler_pages));
}

}  // namespace vq::pdf
