// Person key unification over the detections of one document: every form of
// one person's name comes to share the key of its most complete form.
//
// Works on the caller's list only: safe to call from any thread on a list
// that is not shared.
#pragma once

#include <vector>

#include "vq/records/analysis.h"

namespace vq::records {

// Rewrites the `key` of the person-name detections of one document; reads
// only their category, text and key and changes nothing else.
void group_page_items(std::vector<Detection>& detections);

}  // namespace vq::records
