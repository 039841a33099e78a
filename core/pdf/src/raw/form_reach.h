// How much drawing of form XObjects a page asks for (ISO 32000-1, 8.10),
// read from the file's own bytes before the engine loads the page. The engine
// builds a form anew at every place it is drawn, so a form that draws itself,
// or twelve levels of forms each drawn four times by the one above, make a
// file of a few hundred bytes grow without bound in its page loading. A page
// passes when no form it reaches draws itself, directly or through others,
// and when all the forms it reaches, counted once for every time they are
// drawn along every path, stay under a bound far above real documents.
//
// The same reading of the page tree finds the nodes that stand as pages but
// whose /Type names something else (an /Annots dictionary put among the
// kids): the engine does not take them as pages, so that its pages and
// poppler's part ways there, and it must not be asked to build one.
//
// Objects are read where the file's cross-reference sections place them
// when those hold, else where their headers stand (the last in the file), as
// the engine reads them; a key written twice keeps its last value. The
// reading is tolerant: an object that cannot be found or read draws
// nothing, and a stream in a filter other than Flate is not looked into.
//
// A FormReach reads its bytes lazily and keeps what it has read; one thread at
// a time. The bytes must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vq::pdf {

// Form instances one page may make the engine build, all paths together; a
// page needs a 1.5 KiB or so of the engine's memory for each.
inline constexpr std::uint64_t kMaxFormDraws = 500'000;

class FormReach {
 public:
  explicit FormReach(std::span<const std::byte> file);
  ~FormReach();
  FormReach(const FormReach&) = delete;
  FormReach& operator=(const FormReach&) = delete;

  // "Page {n} : structure de formulaires trop profonde ou récursive" when page
  // `index` (from 0) reaches a cycle of forms or more than kMaxFormDraws form
  // instances; the refusal of check_page_nodes when the node at its place is
  // not a page. A page this reading does not find passes.
  [[nodiscard]] std::expected<void, std::string> check_page(int index);

  // "Page {n} : le fichier est endommagé, son arbre des pages tient à cette
  // place un objet qui n'est pas une page." for the first node of the page
  // tree that stands as a page (it has no /Kids) with a /Type other than
  // /Page; a node without /Type passes, as the engine takes it.
  [[nodiscard]] std::expected<void, std::string> check_page_nodes();

  struct Reading;

 private:
  // The reading, indexed and its pages listed on first use.
  Reading& read();
  // Requires: index < the number of pages listed.
  bool is_page_node(std::size_t index);
  [[nodiscard]] std::expected<void, std::string> check_listed_page(std::size_t index);

  std::unique_ptr<Reading> reading_;
  // The pages found to pass: the file does not change, nor does the answer,
  // and a page is asked about each time it is loaded.
  std::vector<bool> passed_;
};

}  // namespace vq::pdf
