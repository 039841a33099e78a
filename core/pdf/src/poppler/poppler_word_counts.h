// The words poppler reads on each page of a document, counted on a thread of
// its own while the analysis reads the same pages through PDFium: poppler's
// reading of a page costs about as much as PDFium's, and waiting for both in
// turn made the analysis half as fast again.
//
// The counting thread is the one user of the document until it is done; the
// owner asks for counts from one thread at a time, and uses the document
// itself again only after wait_until_done.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "poppler/poppler_reading.h"

namespace vq::pdf {

class PopplerWordCounts {
 public:
  // Starts counting pages 0 up to the document's last page.
  // Requires: `document` outlives this object.
  explicit PopplerWordCounts(const PopplerDocument& document);
  // Stops counting after the page in hand and waits for the thread.
  ~PopplerWordCounts();
  PopplerWordCounts(const PopplerWordCounts&) = delete;
  PopplerWordCounts& operator=(const PopplerWordCounts&) = delete;

  [[nodiscard]] int page_count() const { return page_count_; }

  // The word count of page `index`, waiting for it if need be. Throws
  // std::bad_alloc when counting ran out of memory, as reading the page here
  // would have. Requires: 0 <= index < page_count().
  [[nodiscard]] std::size_t words_of(int index);

  // Waits until every page is counted; the document is the caller's again.
  void wait_until_done();

 private:
  void count_pages(const std::stop_token& stop);

  const PopplerDocument& document_;
  const int page_count_;
  std::mutex mutex_;
  std::condition_variable counted_;
  std::vector<std::size_t> counts_;
  bool done_ = false;
  bool out_of_memory_ = false;
  std::jthread thread_;  // last: it starts once the rest is built
};

}  // namespace vq::pdf
